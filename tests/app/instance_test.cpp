// The program's command-line words and its single-instance protocol, with real processes: each
// test has its own copy of the program folder and its own runtime folder.
#include "app_sandbox.h"

#include "platform/files/atomic_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QStringList kShellFiles = {"config_main.ini", "lightSyncData.bin", "customDefineColor.txt",
                                 "macro.qel"};
const QStringList kModelFiles = {"Config_QTX-K27.ini", "Default1.QTX-K27", "Default2.QTX-K27",
                                 "Default3.QTX-K27",   "Default4.QTX-K27", "Default5.QTX-K27"};

// Sorted the same way as configEntries(), because comparing two QStringLists depends on their
// order. The comparison also fails on an extra file, not just on a missing one.
QStringList userFiles()
{
    QStringList all = kShellFiles + kModelFiles;
    all.sort();
    return all;
}

// Exit within this time counts as "at once" (the process start itself takes a moment).
constexpr int kPromptMs = 5000;

TEST(InstanceTest, DemoKeepsRunningAndASecondStartAsksItToShowAndEnds)
{
    AppSandbox box;
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();
    EXPECT_TRUE(first.log().contains("qtx.app: started in demo mode"));
    EXPECT_TRUE(QFileInfo(box.config()).isDir());  // created beside the executable

    // The second start has no words: it must hand over to the first and exit with 0, without
    // logging a start of its own.
    QString secondLog;
    EXPECT_EQ(box.run({}, kPromptMs, &secondLog), 0) << secondLog.toStdString();
    EXPECT_FALSE(secondLog.contains("qtx.app: started"));
    EXPECT_TRUE(WaitForLog(first, "qtx.shell: UM_SHOW_MAIN")) << first.log().toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(first.running());
}

// The words are case-sensitive: "demo" is passed over and the program makes a normal start.
TEST(InstanceTest, LowerCaseDemoIsNoWord)
{
    AppSandbox box;
    auto& first = box.start({"demo"});
    ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();
    EXPECT_FALSE(first.log().contains("demo mode")) << first.log().toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(first.running());
}

TEST(InstanceTest, DestroyEndsTheRunningInstanceAndKeepsUserData)
{
    AppSandbox box;
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first));
    // Written only once the instance listens, so its start does not meet these dummy contents.
    box.writeConfigFiles(kShellFiles + kModelFiles);

    QString log;
    // 15 seconds leaves room for the ten seconds that "Destroy" waits for an instance before
    // ending it by force.
    EXPECT_EQ(box.run({"Destroy"}, 15000, &log), 0);
    EXPECT_TRUE(log.contains("QelWindow_IsProcessExist---return WAIT_OBJECT_0")) << log.toStdString();
    ASSERT_TRUE(first.process->waitForFinished(1000));  // ended before the second returned
    EXPECT_EQ(first.process->exitCode(), 0);
    EXPECT_EQ(box.configEntries(), userFiles());
    // An orderly end removes the socket file; a killed process leaves it, as the test with the
    // dead instance relies on.
    EXPECT_FALSE(QFileInfo::exists(box.socketPath()));
}

TEST(InstanceTest, StandardErrorKeepsQuietUnlessAskedFor)
{
    AppSandbox box;
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first));
    // Without QT_LOGGING_RULES the closing start prints nothing: the wait's outcome is a debug
    // line (shown above when the rules ask for it).
    box.logRules.clear();
    QString log;
    EXPECT_EQ(box.run({"Destroy"}, 15000, &log), 0);
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();
    ASSERT_TRUE(first.process->waitForFinished(5000));
}

TEST(InstanceTest, HelpAndVersionNeitherStartNorTouchTheRunningInstance)
{
    AppSandbox box;
    // No instance runs: they answer and end without making the instance socket.
    for (const char* word : {"--help", "--version"}) {
        QString log;
        EXPECT_EQ(box.run({"Demo", word}, 5000, &log), 0) << word;
        EXPECT_TRUE(log.contains(word == QLatin1String("--help") ? "Usage: qtx-k27 " : "qtx-k27 ")) << log.toStdString();
        EXPECT_FALSE(log.contains("qtx.app")) << log.toStdString();
        EXPECT_FALSE(QFileInfo::exists(box.socketPath()));
    }
    // With one running, it is not asked to show its window nor to end.
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first));
    for (const char* words : {"--help", "Destroy --version"}) {
        QString log;
        EXPECT_EQ(box.run(QString::fromLatin1(words).split(' '), 5000, &log), 0) << words;
    }
    QThread::msleep(300);
    EXPECT_TRUE(first.running());
    EXPECT_FALSE(first.log().contains("UM_SHOW_MAIN")) << first.log().toStdString();
    EXPECT_FALSE(first.log().contains("UM_CLOSE_INSTANCE")) << first.log().toStdString();
}

// The second case shows that the order of the words does not matter, that another word may stand
// between them, and that the purge goes by file name and spares foreign files.
TEST(InstanceTest, DestroyWithDestroyDeletePurgesTheUserFiles)
{
    struct Case {
        QStringList words;
        QStringList extra;  // files that are not the program's
        QStringList left;
    } cases[] = {
        {{"Destroy", "DestroyDelete"}, {}, {}},
        {{"DestroyDelete", "Hide", "Destroy"}, {"notes.txt"}, {"notes.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        AppSandbox box;
        auto& first = box.start({"Demo"});
        ASSERT_TRUE(box.waitListening(first));
        box.writeConfigFiles(kShellFiles + kModelFiles + c.extra);

        EXPECT_EQ(box.run(c.words, 15000), 0);
        ASSERT_TRUE(first.process->waitForFinished(1000));
        EXPECT_EQ(box.configEntries(), c.left);
        // The config folder goes too once the purge has emptied it; with notes.txt left inside, it
        // stays.
        EXPECT_EQ(QFileInfo::exists(box.config()), !c.left.isEmpty());
    }
}

// "DestroyDelete" purges only together with "Destroy". The check compares names, not contents, so
// a start that replaces the dummy lightSyncData.bin does not disturb it.
TEST(InstanceTest, DestroyDeleteAloneStartsNormally)
{
    AppSandbox box;
    box.writeConfigFiles(kShellFiles + kModelFiles);
    auto& first = box.start({"DestroyDelete"});
    ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();
    QThread::msleep(300);
    EXPECT_TRUE(first.running());
    EXPECT_EQ(box.configEntries(), userFiles());
}

TEST(InstanceTest, DamagedLightSyncFileIsReplacedByTheDefaultsAtStart)
{
    AppSandbox box;
    box.writeConfigFiles({"lightSyncData.bin"});  // nine bytes: not a record
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();

    QFile file(box.config() + "lightSyncData.bin");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 48 bytes of data, then a two-byte checksum, low byte first.
    ASSERT_EQ(bytes.size(), 50);
    // The default record (effect 1, brightness 3, speed 3) with its checksum seeded 0x5678.
    EXPECT_EQ(bytes.at(0), 1);
    EXPECT_EQ(bytes.at(2), 3);
    EXPECT_EQ(bytes.at(3), 3);
    // The sum of bytes 0 to 47 on top of the seed. If 1, 3 and 3 were the only bytes not zero, it
    // would be 0x5678 + 7 = 0x567F, stored as 7F 56. The casts matter because char may be signed,
    // and bytes from 0x80 up would then be subtracted.
    unsigned sum = 0x5678;
    for (int i = 0; i < 48; ++i)
        sum += static_cast<unsigned char>(bytes.at(i));
    // The sum is at most 0x5678 + 48 * 255 = 34376, so it fits in the two stored bytes and the
    // mask cuts nothing off.
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(48)) | static_cast<unsigned char>(bytes.at(49)) << 8,
              sum & 0xFFFF);
}

TEST(InstanceTest, AStartRemovesWhatSavesOfADeadProcessLeftAndNothingElse)
{
    AppSandbox box;
    box.writeConfigFiles(kModelFiles + QStringList{"notes.txt"});
    // A save of the model's INI file that ended in the middle: its process was stopped by the file
    // size limit while it wrote the temporary file, as a kill would stop it.
    const pid_t saver = fork();
    if (saver == 0) {
        const rlimit limit{512, 512};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<std::uint8_t> bytes(4096, 'x');
        WriteFileAtomically((box.config() + "Config_QTX-K27.ini").toStdString(), bytes);
        _exit(0);
    }
    int status = 0;
    waitpid(saver, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList before = box.configEntries();
    ASSERT_EQ(before.size(), kModelFiles.size() + 2) << before.join(' ').toStdString();
    // Not the program's, or of a live process.
    const QStringList others = {".notes.txt.tmp", ".Config_QTX-K27.ini.tmp-1-abcdefgh"};
    box.writeConfigFiles(others);

    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();
    QStringList expected = kModelFiles + others + QStringList{"notes.txt", "lightSyncData.bin"};
    expected.sort();
    EXPECT_EQ(box.configEntries(), expected);
    EXPECT_TRUE(first.log().contains("removed 1 temporary files left by an interrupted save"))
        << first.log().toStdString();
}

// The purge depends on finding a running instance: without one, even both words together leave the
// files alone. The missing log text shows that no wait was begun, and the missing socket that this
// start did not listen itself.
TEST(InstanceTest, DestroyWithNothingRunningEndsAtOnceAndDeletesNothing)
{
    AppSandbox box;
    box.writeConfigFiles(kShellFiles + kModelFiles);
    QString log;
    EXPECT_EQ(box.run({"Destroy", "DestroyDelete"}, kPromptMs, &log), 0);
    EXPECT_FALSE(log.contains("QelWindow_IsProcessExist"));
    EXPECT_EQ(box.configEntries(), userFiles());
    EXPECT_FALSE(QFileInfo::exists(box.socketPath()));
}

TEST(InstanceTest, SocketLeftByADeadInstanceDoesNotStopANewStart)
{
    AppSandbox box;
    auto& crashed = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(crashed));
    crashed.process->kill();  // no chance to clean up
    ASSERT_TRUE(crashed.process->waitForFinished(5000));
    // Guards the premise: without the leftover file the rest would be just an ordinary start.
    ASSERT_TRUE(QFileInfo::exists(box.socketPath()));

    auto& next = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(next)) << next.log().toStdString();
    // The old file satisfies the socket half of waitListening(), so a further start must show that
    // the new instance really answers there.
    EXPECT_EQ(box.run({}, kPromptMs), 0);
    EXPECT_TRUE(WaitForLog(next, "qtx.shell: UM_SHOW_MAIN"));
}

// SIGSTOP keeps the process alive and its listening socket in place while it handles nothing, so
// the close request goes unanswered and the full wait runs out.
TEST(InstanceTest, InstanceThatDoesNotEndIsTerminatedAfterTenSeconds)
{
    AppSandbox box;
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first));
    ::kill(static_cast<pid_t>(first.process->processId()), SIGSTOP);  // takes no messages

    QElapsedTimer timer;
    timer.start();
    QString log;
    EXPECT_EQ(box.run({"Destroy"}, 20000, &log), 0);
    // Slightly under ten seconds, to allow for timer tolerance; a much earlier end would mean the
    // wait was cut short.
    EXPECT_GE(timer.elapsed(), 9900);
    EXPECT_TRUE(log.contains("QelWindow_IsProcessExist---return WAIT_TIMEOUT")) << log.toStdString();
    ASSERT_TRUE(first.process->waitForFinished(2000));
    // QProcess reports an end by a signal as CrashExit, which tells the forced end from an orderly
    // one.
    EXPECT_EQ(first.process->exitStatus(), QProcess::CrashExit);
}

// The session's SIGTERM and a terminal's SIGINT end the program the way its exit entry does: a
// normal end, the socket file removed, the user files kept.
TEST(InstanceTest, EndingSignalsEndTheProgramAsItsExitDoes)
{
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number == SIGTERM ? "SIGTERM" : "SIGINT");
        AppSandbox box;
        auto& first = box.start({"Demo"});
        ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();
        box.writeConfigFiles(kShellFiles);
        ::kill(static_cast<pid_t>(first.process->processId()), number);
        ASSERT_TRUE(first.process->waitForFinished(10000));
        EXPECT_EQ(first.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.process->exitCode(), 0);
        EXPECT_TRUE(first.log().contains("received: the program ends")) << first.log().toStdString();
        EXPECT_TRUE(first.log().contains("main window closed; the program ends"));
        EXPECT_FALSE(QFileInfo::exists(box.socketPath()));
        for (const QString& name : kShellFiles)
            EXPECT_TRUE(box.configEntries().contains(name)) << name.toStdString();
        // A new start finds no instance and runs.
        auto& next = box.start({"Demo"});
        EXPECT_TRUE(box.waitListening(next)) << next.log().toStdString();
    }
}

// What stands at a path: its type, inode and (for a file) bytes.
QString FingerprintOf(const QString& path)
{
    struct stat info {};
    if (::lstat(path.toLocal8Bit().constData(), &info) != 0)
        return QStringLiteral("none");
    QString print = QStringLiteral("%1 %2").arg(info.st_mode, 0, 8).arg(info.st_ino);
    if (S_ISREG(info.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            print += QString::fromLatin1(file.readAll().toHex());
    }
    return print;
}

// User files that are there but cannot be read are left exactly as they are, and the user is told
// once; the program runs on defaults and ends normally.
TEST(InstanceTest, UserFilesThatCannotBeReadAreLeftAloneAndToldOnce)
{
    AppSandbox box;
    ASSERT_TRUE(QDir().mkpath(box.config() + "Default1.QTX-K27"));  // a folder in place of a profile
    ASSERT_EQ(::mkfifo((box.config() + "Default2.QTX-K27").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/proc/self/mem", box.config() + "lightSyncData.bin"));  // reading it fails (EIO)
    const QStringList hostile = {"Default1.QTX-K27", "Default2.QTX-K27", "lightSyncData.bin"};
    QStringList before;
    for (const QString& name : hostile)
        before << FingerprintOf(box.config() + name);

    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();
    ASSERT_TRUE(WaitForLog(first, "qtx.app: notice: Cannot read these files: left unchanged, defaults are used. "))
        << first.log().toStdString();
    QThread::msleep(1500);
    EXPECT_EQ(first.log().count("qtx.app: notice:"), 1) << first.log().toStdString();
    for (const QString& name : hostile)
        EXPECT_TRUE(first.log().contains(box.config() + name)) << name.toStdString();

    QString log;
    EXPECT_EQ(box.run({"Destroy"}, 15000, &log), 0) << log.toStdString();
    ASSERT_TRUE(first.process->waitForFinished(5000));
    EXPECT_EQ(first.process->exitCode(), 0);
    for (int i = 0; i < hostile.size(); ++i)
        EXPECT_EQ(FingerprintOf(box.config() + hostile[i]), before[i]) << hostile[i].toStdString();
    // The readable ones were made as usual.
    EXPECT_TRUE(box.configEntries().contains("Default3.QTX-K27"));
}

// A config/ beside the program that cannot be written (a file or FIFO in its place) is passed
// over for the XDG folder, and the user is told once where the settings go; when that one cannot
// be written either, the user is told that nothing is saved. What stands there is left alone.
TEST(InstanceTest, AConfigFolderThatCannotBeWrittenIsToldOnce)
{
    const auto makeFile = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write("mine") == 4;
    };
    const auto makeFifo = [](const QString& p) { return ::mkfifo(p.toLocal8Bit().constData(), 0600) == 0; };
    const struct {
        const char* name;
        std::function<bool(const QString& path)> makePortable, makeXdg;
    } cases[] = {
        {"file in place of config/", makeFile, nullptr},
        {"FIFO in place of config/", makeFifo, nullptr},
        {"file in place of config/ and of the XDG folder", makeFile, makeFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppSandbox box;
        const QString portable = box.bin() + "config", xdg = box.root() + "/xdg/qtx-k27";
        ASSERT_TRUE(c.makePortable(portable));
        if (c.makeXdg)
            ASSERT_TRUE(c.makeXdg(xdg));
        const QString before = FingerprintOf(portable), xdgBefore = FingerprintOf(xdg);
        auto& first = box.start({"Demo"});
        ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();
        const QString notice = c.makeXdg
            ? "qtx.app: notice: The settings folder cannot be written: changes are not saved. " + xdg + "/\n"
            : "qtx.app: notice: The settings folder beside the program cannot be written. Settings are kept in: " + xdg
                + "/\n";
        ASSERT_TRUE(WaitForLog(first, notice)) << first.log().toStdString();
        EXPECT_TRUE(first.log().contains("cannot write into " + (c.makeXdg ? xdg : portable) + "/"));
        QThread::msleep(1000);
        EXPECT_EQ(first.log().count("qtx.app: notice: The settings folder"), 1);
        EXPECT_TRUE(first.running());
        QString log;
        EXPECT_EQ(box.run({"Destroy"}, 15000, &log), 0) << log.toStdString();
        ASSERT_TRUE(first.process->waitForFinished(5000));
        EXPECT_EQ(FingerprintOf(portable), before);
        if (c.makeXdg)
            EXPECT_EQ(FingerprintOf(xdg), xdgBefore);
        else
            EXPECT_TRUE(QFileInfo::exists(xdg + "/Default1.QTX-K27")) << "the settings went to the XDG folder";
    }
}

// Sends raw bytes to the running instance with the test helper.
int send(const AppSandbox& box, const QStringList& arguments, const QStringList& prefix = {})
{
    QProcess sender;
    QStringList command = prefix;
    command << BuildPath("tests/instance_sender") << box.socketPath() << arguments;
    // Without a prefix the helper itself is the program. start() takes the list by reference, so
    // it sees it after takeFirst() whichever argument is evaluated first.
    sender.start(command.takeFirst(), command);
    sender.waitForFinished(5000);
    return sender.exitCode();
}

// Kept as text because they go on the helper's command line, where strtoul with base 0 reads the
// 0x form. A message is sent in the order message, key, magic.
const QString kClose = "0x046F", kShow = "0x0471", kKey = "0x6B27", kPurgeKey = "0x6BD7",
              kMagic = "0x51E1C0DE";

TEST(InstanceTest, MessagesWithWrongKeyOrMagicChangeNothing)
{
    AppSandbox box;
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first));
    box.writeConfigFiles(kShellFiles);

    const QStringList bad[] = {
        {kClose, "0x1234", kMagic},         // wrong key
        {kClose, kPurgeKey, "0x51E1C0DF"},  // wrong magic
        {kShow, kPurgeKey, kMagic},         // the purge key is no key for showing
        {"0x0472", "0x00C3", kMagic},       // not an instance message
        {"--short"},                        // incomplete
    };
    // Exit code 0 says only that the bytes were handed to the socket; whether the instance obeyed
    // shows in its log.
    for (const QStringList& message : bad)
        EXPECT_EQ(send(box, message), 0) << message.join(' ').toStdString();
    EXPECT_TRUE(WaitForLog(first, "incomplete instance message dropped"));
    QThread::msleep(300);
    EXPECT_TRUE(first.running());
    // One dropped line for each of the five messages above, so none was passed over silently.
    EXPECT_EQ(first.log().count(" dropped"), 5) << first.log().toStdString();
    EXPECT_FALSE(first.log().contains("UM_CLOSE_INSTANCE"));
    EXPECT_FALSE(first.log().contains("UM_SHOW_MAIN"));

    // The right words still work.
    EXPECT_EQ(send(box, {kClose, kPurgeKey, kMagic}), 0);
    ASSERT_TRUE(first.process->waitForFinished(10000));
    EXPECT_TRUE(box.configEntries().isEmpty());
}

// Changing the user id needs root. The message itself is valid and would close and purge, so the
// sender's user is the only reason left to drop it.
TEST(InstanceTest, MessageFromAnotherUserIsDropped)
{
    if (geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
        GTEST_SKIP() << "needs root and setpriv to send as another user";
    AppSandbox box;
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first));
    box.writeConfigFiles(kShellFiles);

    // Open the way to the socket for everyone, so that only the receiver's own check stands.
    const QString helper = box.root() + "/instance_sender";
    // Copied into the sandbox because the other user may have no access to the build folder.
    ASSERT_TRUE(QFile::copy(BuildPath("tests/instance_sender"), helper));
    chmod(box.root().toLocal8Bit().constData(), 0755);
    chmod(box.runtime().toLocal8Bit().constData(), 0755);
    chmod(box.socketPath().toLocal8Bit().constData(), 0777);
    chmod(helper.toLocal8Bit().constData(), 0755);

    QProcess sender;
    sender.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", helper,
                             box.socketPath(), kClose, kPurgeKey, kMagic});
    ASSERT_TRUE(sender.waitForFinished(5000));
    if (sender.exitCode() == 3)
        GTEST_SKIP() << "the other user could not reach the socket";
    ASSERT_EQ(sender.exitStatus(), QProcess::NormalExit);
    // Both codes fit a refusal: the bytes may reach the socket buffer before the receiver closes
    // (0) or come too late (4). The log decides.
    EXPECT_TRUE(sender.exitCode() == 0 || sender.exitCode() == 4)
        << sender.readAllStandardError().toStdString();

    EXPECT_TRUE(WaitForLog(first, "instance message from user 65534"));
    QThread::msleep(300);
    EXPECT_TRUE(first.running());
    EXPECT_FALSE(first.log().contains("UM_CLOSE_INSTANCE"));
    for (const QString& name : kShellFiles)
        EXPECT_TRUE(box.configEntries().contains(name)) << name.toStdString();
}

// Runs the program as a user id of its own (not in the password file, so no one else's folder can
// be the one under test) without XDG_RUNTIME_DIR: the runtime folder is /tmp/qtx-k27-<uid>.
class FallbackFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
            GTEST_SKIP() << "needs root and setpriv to run as another user";
        uid = 200000 + static_cast<unsigned>(getpid()) % 100000;
        folder = QStringLiteral("/tmp/qtx-k27-%1").arg(uid);
        removeFolder();
        box.runAs(uid);
    }
    void TearDown() override { removeFolder(); }
    // The entry at the folder's name, never what a link there points at.
    void removeFolder()
    {
        if (QFileInfo(folder).isSymLink())
            QFile::remove(folder);
        else if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }

    AppSandbox box;
    unsigned uid = 0;
    QString folder;
};

TEST_F(FallbackFolderTest, IsMadePrivateAndHoldsTheLockAndSocket)
{
    auto& first = box.start({"Demo"});
    ASSERT_TRUE(box.waitListening(first)) << first.log().toStdString();
    struct stat st {};
    ASSERT_EQ(lstat(folder.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(QFileInfo::exists(folder + "/QTX K27 Gaming Software Semaphore.lock"));

    QString log;
    EXPECT_EQ(box.run({"Destroy"}, 15000, &log), 0) << log.toStdString();
    EXPECT_TRUE(first.process->waitForFinished(1000));
}

TEST_F(FallbackFolderTest, ALinkOrAFolderThatIsNotPrivateIsRefused)
{
    // A folder of the user's that another one would like the lock and socket to land in.
    const QString victim = box.root() + "/victim";
    ASSERT_TRUE(QDir().mkdir(victim));
    chown(victim.toLocal8Bit().constData(), uid, uid);
    chmod(victim.toLocal8Bit().constData(), 0700);
    const QByteArray path = folder.toLocal8Bit();

    // What the user can do about it: remove what is there, unless someone else owns it (in /tmp
    // only the owner can); the link stands for one another user planted (root's here).
    const QString removeIt = "Remove it, or set XDG_RUNTIME_DIR to a folder of yours with mode 0700";
    auto notTheirs = [](unsigned owner) {
        return QStringLiteral("Only its owner (user %1) or an administrator can remove it; until then, set "
                              "XDG_RUNTIME_DIR to a folder of yours with mode 0700").arg(owner);
    };
    struct Case {
        const char* planted;
        QString reason;
        QString remedy;
        std::function<void()> plant;
    } cases[] = {
        {"a link to a private folder of the user", "is a symbolic link", notTheirs(0),
         [&] { ASSERT_EQ(symlink(victim.toLocal8Bit().constData(), path.constData()), 0); }},
        {"a folder of another user", QStringLiteral("belongs to user %1").arg(uid + 1), notTheirs(uid + 1),
         [&] {
             ASSERT_EQ(mkdir(path.constData(), 0700), 0);
             ASSERT_EQ(chown(path.constData(), uid + 1, uid + 1), 0);
             chmod(path.constData(), 0777);
         }},
        {"the user's own folder open to others", "has mode 0755, not 0700", removeIt,
         [&] {
             ASSERT_EQ(mkdir(path.constData(), 0700), 0);
             ASSERT_EQ(chown(path.constData(), uid, uid), 0);
             chmod(path.constData(), 0755);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planted);
        removeFolder();
        c.plant();
        QString log;
        EXPECT_EQ(box.run({"Demo"}, kPromptMs, &log), 1) << log.toStdString();
        const QString told = "folder: " + folder + " " + c.reason + ". " + c.remedy + ".";
        EXPECT_TRUE(log.contains("No private runtime " + told)) << log.toStdString();
        // qtx-k27ctl refuses the mouse for the same reason, before it looks for one.
        QProcess ctl;
        ctl.setProcessEnvironment(box.environment());
        ctl.start("setpriv", {"--reuid=" + QString::number(uid), "--regid=" + QString::number(uid), "--clear-groups",
                              BuildPath("bin/qtx-k27ctl"), "profile", "activate", "1"});
        ASSERT_TRUE(ctl.waitForFinished(kPromptMs));
        const QString ctlLog = QString::fromLocal8Bit(ctl.readAllStandardError());
        EXPECT_EQ(ctl.exitCode(), 1) << ctlLog.toStdString();
        EXPECT_TRUE(ctlLog.contains("qtx-k27ctl: no private runtime " + told)) << ctlLog.toStdString();
        EXPECT_TRUE(QDir(victim).isEmpty()) << QDir(victim).entryList().join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + "/QTX K27 Gaming Software Semaphore"));
    }
}

}  // namespace

TEST(InstanceTest, AStartThatFailsEndsWithAFailureStatus)
{
    AppSandbox box;
    // An empty skins folder: the main window cannot be built.
    QFile::remove(box.bin() + "skins");
    ASSERT_TRUE(QDir().mkpath(box.bin() + "skins"));
    QString log;
    // 1 is the program's own exit code; run() would give -1 for a timeout and -2 for a crash.
    EXPECT_EQ(box.run({"Demo"}, 15000, &log), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("Application Init Fail!!")) << log.toStdString();
}
