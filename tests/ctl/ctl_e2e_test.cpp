// qtx-k27ctl, unchanged, inside k27-sim: its commands reach the simulated mouse's memory (read
// back from k27-sim's memory file), flashing takes an old mouse to the built-in firmware, a node
// without access is reported, and the tool never talks to the mouse while the program runs.
#include "formats/k27/profile_files.h"
#include "formats/macro/macro_library.h"
#include "sim_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

QString buildDir() { return QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")); }

const char kBuiltInHex[] = "PX20517-QTX-K27-231026-1.00-0012-A0EA.hex";

struct CtlRun {
    int exitCode = -1;
    QString out;  // standard output
    QString err;  // standard error
};

// A program folder of its own (qtx-k27ctl and qtx-k27 with the skins beside them, so both keep
// their files in its config/), a private runtime folder, and k27-sim's memory file.
class CtlSandbox {
public:
    CtlSandbox()
    {
        bin = dir.path() + QStringLiteral("/bin/");
        QDir().mkpath(bin);
        for (const char* program : {"qtx-k27ctl", "qtx-k27"})
            QFile::copy(buildDir() + QStringLiteral("/bin/") + QLatin1String(program), bin + QLatin1String(program));
        QFile::link(buildDir() + QStringLiteral("/bin/skins"), bin + QStringLiteral("skins"));
        runtime = dir.path() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        memoryFile = dir.path() + QStringLiteral("/mouse.mem");
    }

    // Runs `script` (sh) inside k27-sim with `simOptions`; $CTL and $PROGRAM name the two programs.
    CtlRun inSim(const QStringList& simOptions, const QString& script, int timeoutMs = 60000)
    {
        QStringList args{QStringLiteral("--no-stdin"), QStringLiteral("--quiet"), QStringLiteral("--memory-file"),
                         memoryFile, QStringLiteral("--reenumerate-delay"), QStringLiteral("100")};
        args << simOptions << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c") << script;
        return run(buildDir() + QStringLiteral("/bin/k27-sim"), args, timeoutMs);
    }

    // Runs qtx-k27ctl outside any testbed.
    CtlRun ctl(const QStringList& args) { return run(bin + QStringLiteral("qtx-k27ctl"), args, 20000); }

    qtxsim::SimMemory memory() const
    {
        // k27-sim writes the file at the first change; until then the mouse has its factory memory.
        qtxsim::SimMemory m;
        if (QFile::exists(memoryFile)) {
            EXPECT_TRUE(m.load(memoryFile.toStdString()));
        }
        return m;
    }

    ProfileRecord storedProfile(int index) const
    {
        ProfileRecord record;
        EXPECT_TRUE(ReadProfileFile(ProfileFilePath((bin + QStringLiteral("config")).toStdString(), index), record));
        return record;
    }

    QTemporaryDir dir;
    QString bin;
    QString runtime;
    QString memoryFile;

private:
    CtlRun run(const QString& program, const QStringList& args, int timeoutMs)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/xdg"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CTL"), bin + QStringLiteral("qtx-k27ctl"));
        env.insert(QStringLiteral("PROGRAM"), bin + QStringLiteral("qtx-k27"));
        env.insert(QStringLiteral("HEX"), buildDir() + QStringLiteral("/generated/firmware/") + QLatin1String(kBuiltInHex));
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForStarted(5000));
        EXPECT_TRUE(p.waitForFinished(timeoutMs)) << program.toStdString();
        CtlRun r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
};

std::string describe(const CtlRun& r)
{
    return ("exit " + QString::number(r.exitCode) + "\nout: " + r.out + "\nerr: " + r.err).toStdString();
}

}  // namespace

TEST(CtlE2eTest, SettingsReachTheMouseAndTheStoredProfile)
{
    CtlSandbox box;
    const CtlRun r = box.inSim({}, QStringLiteral(
        "$CTL list && $CTL set rate 1000 && $CTL set stage 4 && $CTL set light off && $CTL --json get"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("^0\tQTX-K27\t0\\.12\t/dev/hidraw\\d+\tok\n"))))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\"rate\": 1000"))) << r.out.toStdString();

    const qtxsim::SimMemory memory = box.memory();
    const auto settings = memory.settingsBlock();
    EXPECT_EQ(settings[qtxsim::settings::kReportRate], 1);  // 1000 Hz
    EXPECT_EQ(settings[qtxsim::settings::kActiveStage], 3);
    EXPECT_EQ(settings[qtxsim::settings::kLightOn], 0);
    EXPECT_TRUE(memory.checksumsValid());

    const ProfileRecord stored = box.storedProfile(0);
    EXPECT_EQ(stored.settings.reportRateCode, 1);
    EXPECT_EQ(stored.settings.activeDpiStage, 3);
    EXPECT_EQ(stored.settings.lightOn, 0);
}

TEST(CtlE2eTest, ProfilesExportImportActivate)
{
    CtlSandbox box;
    const QString file = box.dir.path() + QStringLiteral("/p1.QTX-K27");
    const QString junk = box.dir.path() + QStringLiteral("/junk.QTX-K27");
    QFile(junk).open(QIODevice::WriteOnly);
    // Profile 1 (500 Hz) exported; the mouse's profile set to 125 Hz; the export imported as
    // profile 3 (stored only: it is not the active one) and then made active: the mouse is at
    // 500 Hz again and profile 3 is the active one.
    const CtlRun r = box.inSim({}, QStringLiteral(
        "$CTL profile export 1 %1 && $CTL set rate 125 && $CTL profile import 3 %1 && $CTL profile activate 3 "
        "&& $CTL profile list; $CTL profile import 2 %2; echo \"junk: $?\"").arg(file, junk));
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("profile 3 active\n"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral(" 1\tPROFILE1\t\n 2\tPROFILE2\t\n*3\tPROFILE1\t\n"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("junk: 1"))) << describe(r);
    EXPECT_EQ(box.memory().settingsBlock()[qtxsim::settings::kReportRate], 2);
    EXPECT_EQ(box.storedProfile(0).settings.reportRateCode, 8);  // profile 1 keeps its 125 Hz
    EXPECT_EQ(box.storedProfile(2).settings.reportRateCode, 2);
}

TEST(CtlE2eTest, ExportNeverReplacesTheProgramsOwnFiles)
{
    CtlSandbox box;
    // The stored profiles exist once the mouse was read.
    const CtlRun first = box.inSim({}, QStringLiteral("$CTL get"));
    ASSERT_EQ(first.exitCode, 0) << describe(first);
    const QString config = box.bin + QStringLiteral("config/");
    for (const QString& target : {config + QStringLiteral("Default1.QTX-K27"),
                                  config + QStringLiteral("../config/./Default1.QTX-K27"),
                                  config + QStringLiteral("new.QTX-K27")}) {
        const CtlRun r = box.ctl({QStringLiteral("profile"), QStringLiteral("export"), QStringLiteral("2"), target});
        EXPECT_EQ(r.exitCode, 1) << target.toStdString() << "\n" << describe(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("configuration folder"))) << describe(r);
    }
    EXPECT_EQ(QString::fromStdU16String(std::u16string(box.storedProfile(0).profileName.text())), QStringLiteral("PROFILE1"));
    EXPECT_FALSE(QFile::exists(config + QStringLiteral("new.QTX-K27")));
    // Beside it, the export is written.
    const QString outside = box.dir.path() + QStringLiteral("/p2.QTX-K27");
    const CtlRun r = box.ctl({QStringLiteral("profile"), QStringLiteral("export"), QStringLiteral("2"), outside});
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    ProfileRecord exported;
    EXPECT_TRUE(ReadProfileFile(outside.toStdString(), exported));
}

TEST(CtlE2eTest, MouseUnpluggedDuringSet)
{
    // Unplugged while it is read at attach, and while the change is written: a failure that says
    // so. After the first nothing changed; after the second the change stays stored as it was
    // saved, and the next run writes it into the mouse instead of taking over what the mouse held
    // half-way.
    const struct {
        int transfers;
        const char* rate;
        int code;
    } cases[] = {{11, "\"rate\": 500", 2}, {29, "\"rate\": 1000", 1}};
    for (const auto& c : cases) {
        CtlSandbox box;
        const CtlRun r = box.inSim({QStringLiteral("--fault"), QStringLiteral("unplug-after=%1").arg(c.transfers)},
                                   QStringLiteral("$CTL set rate 1000"));
        EXPECT_EQ(r.exitCode, 1) << c.transfers << "\n" << describe(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("(unplugged or not answering)"))) << describe(r);
        EXPECT_FALSE(r.err.contains(QStringLiteral(": \n"))) << describe(r);
        const CtlRun again = box.inSim({}, QStringLiteral("$CTL --json get"));
        EXPECT_EQ(again.exitCode, 0) << describe(again);
        EXPECT_TRUE(again.out.contains(QLatin1String(c.rate))) << describe(again);
        EXPECT_EQ(box.storedProfile(0).settings.reportRateCode, c.code);
    }
}

TEST(CtlE2eTest, ImportIntoTheActiveProfileNeedsTheMouse)
{
    // Without the mouse, the active profile would take the file only until the mouse's memory
    // replaces it at the next attach: refused; another profile takes it.
    CtlSandbox box;
    const QString file = box.dir.path() + QStringLiteral("/p2.QTX-K27");
    ASSERT_EQ(box.ctl({QStringLiteral("profile"), QStringLiteral("export"), QStringLiteral("2"), file}).exitCode, 0);
    const CtlRun refused = box.ctl({QStringLiteral("profile"), QStringLiteral("import"), QStringLiteral("1"), file});
    EXPECT_EQ(refused.exitCode, 1) << describe(refused);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("plug the mouse in"))) << describe(refused);
    EXPECT_FALSE(QFile::exists(box.bin + QStringLiteral("config/Default1.QTX-K27")));
    const CtlRun taken = box.ctl({QStringLiteral("profile"), QStringLiteral("import"), QStringLiteral("3"), file});
    EXPECT_EQ(taken.exitCode, 0) << describe(taken);
    EXPECT_EQ(QString::fromStdU16String(std::u16string(box.storedProfile(2).profileName.text())), QStringLiteral("PROFILE2"));
}

TEST(CtlE2eTest, ExitCodesOfUsageAndFailure)
{
    CtlSandbox box;
    struct Case {
        QString script;
        int exitCode;
    } cases[] = {
        {QStringLiteral("$CTL set rate 300"), 2},
        {QStringLiteral("$CTL set stage 9"), 2},
        {QStringLiteral("$CTL frobnicate"), 2},
        {QStringLiteral("$CTL set --help"), 0},
        {QStringLiteral("$CTL -d 1 get"), 1},  // one mouse only
        // Output that cannot be written (a full disk) is a failure.
        {QStringLiteral("$CTL values --json > /dev/full"), 1},
        {QStringLiteral("$CTL --version > /dev/full"), 1},
    };
    for (const Case& c : cases) {
        const CtlRun r = box.inSim({}, c.script);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script.toStdString() << "\n" << describe(r);
    }
    // Nothing was written by the refused commands.
    EXPECT_EQ(box.memory().settingsBlock()[qtxsim::settings::kReportRate], 2);
}

TEST(CtlE2eTest, FlashTakesAnOldMouseToTheBuiltInFirmware)
{
    CtlSandbox box;
    // Without a terminal to ask on, nothing happens without --yes.
    const CtlRun r = box.inSim({QStringLiteral("--fw-version"), QStringLiteral("0x0005")}, QStringLiteral(
        "$CTL flash < /dev/null; echo \"refused: $?\"; $CTL list; $CTL flash --yes && $CTL list"));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("refused: 1\n0\tQTX-K27\t0.05\t"))) << describe(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("give --yes"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("firmware 0.05 -> 0.12"))) << describe(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Data Verification ... 100%"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("0\tQTX-K27\t0.12\t"))) << describe(r);
    EXPECT_EQ(box.memory().version(), 0x0012);
}

TEST(CtlE2eTest, MouseUnpluggedDuringFlash)
{
    // Lost while the boot loader takes the image and while it is verified: a failure with the
    // reason, never a crash or a success.
    for (int transfers : {200, 1000}) {
        CtlSandbox box;
        const CtlRun r = box.inSim({QStringLiteral("--fw-version"), QStringLiteral("0x0005"), QStringLiteral("--fault"),
                                    QStringLiteral("unplug-after=%1").arg(transfers)},
                                   QStringLiteral("$CTL flash --yes"));
        EXPECT_EQ(r.exitCode, 1) << transfers << "\n" << describe(r);
        EXPECT_TRUE(r.err.contains(QStringLiteral("the firmware update failed"))) << describe(r);
    }
}

TEST(CtlE2eTest, CheckRefusesTruncatedAndRenamedFiles)
{
    CtlSandbox box;
    QFile good(buildDir() + QStringLiteral("/generated/firmware/") + QLatin1String(kBuiltInHex));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray text = good.readAll();

    const QString truncated = box.dir.path() + QStringLiteral("/t/") + QLatin1String(kBuiltInHex);
    const QString renamed = box.dir.path() + QStringLiteral("/PX20517-QTX-K27-231026-1.00-0012-A0EB.hex");
    QDir().mkpath(box.dir.path() + QStringLiteral("/t"));
    for (const auto& [path, bytes] : {std::pair{truncated, text.left(text.size() / 2)}, std::pair{renamed, text}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    CtlRun r = box.ctl({QStringLiteral("check"), good.fileName()});
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("good, firmware 0.12"))) << describe(r);
    r = box.ctl({QStringLiteral("check"), truncated});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    r = box.ctl({QStringLiteral("check"), renamed});
    EXPECT_EQ(r.exitCode, 1) << describe(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("total in the file name"))) << describe(r);
}

TEST(CtlE2eTest, NodeWithoutAccessIsReported)
{
    CtlSandbox box;
    const CtlRun r = box.inSim({QStringLiteral("--deny-open")}, QStringLiteral("$CTL list; $CTL get"));
    EXPECT_EQ(r.exitCode, 1) << describe(r);  // get fails
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("/dev/hidraw\\d+\tdenied\n")))) << describe(r);
    EXPECT_TRUE(r.err.contains(QRegularExpression(QStringLiteral("cannot open /dev/hidraw\\d+: Permission denied; install the udev rule 70-qtx-k27.rules"))))
        << describe(r);
}

TEST(CtlE2eTest, NeverTalksToTheMouseWhileTheProgramRuns)
{
    CtlSandbox box;
    // The program holds the mouse: the tool refuses and the mouse stays untouched; the program's
    // own transfers are the only ones (it takes the rate of 500 Hz from the mouse).
    const CtlRun r = box.inSim({}, QStringLiteral(
        "$PROGRAM Hide & "
        "while [ ! -S \"$XDG_RUNTIME_DIR/QTX K27 Gaming Software Semaphore\" ]; do sleep 0.1; done; "
        "$CTL set rate 1000; echo \"set: $?\"; $CTL list; "
        "$PROGRAM Destroy; wait"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("set: 1"))) << describe(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("qtx-k27 (pid "))) << describe(r);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is running and owns the mouse"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("\tQTX-K27\t0.12\t"))) << describe(r);  // list works meanwhile
    EXPECT_EQ(box.memory().settingsBlock()[qtxsim::settings::kReportRate], 2);

    // The other way round: while the tool talks to the mouse, the program does not start. The
    // tool is held still in the middle of its work (a start slowed down by a busy machine would
    // otherwise come after it and run for good), and goes on afterwards.
    const CtlRun back = box.inSim({QStringLiteral("--latency"), QStringLiteral("3")}, QStringLiteral(
        "$CTL set rate 250 & ctl=$!; "
        "until grep -q qtx-k27ctl \"$XDG_RUNTIME_DIR/QTX K27 Gaming Software Semaphore.lock\" 2>/dev/null; do sleep 0.02; done; "
        "kill -STOP $ctl; timeout 20 $PROGRAM; echo \"program: $?\"; kill -CONT $ctl; wait"));
    EXPECT_TRUE(back.out.contains(QStringLiteral("program: 1"))) << describe(back);
    EXPECT_TRUE(back.err.contains(QStringLiteral("qtx-k27ctl (pid "))) << describe(back);
    EXPECT_TRUE(back.out.contains(QStringLiteral("rate set to 250 Hz"))) << describe(back);
    EXPECT_EQ(box.memory().settingsBlock()[qtxsim::settings::kReportRate], 4);
}

namespace {

// The function code and first event word that key `key` (0-7) holds in `layer` of the mouse.
std::pair<int, int> mouseKey(const qtxsim::SimMemory& memory, int key, int layer)
{
    const auto block = memory.keyBlock(static_cast<std::size_t>(key));
    const std::size_t at = static_cast<std::size_t>(layer) * sizeof(ActionBlock);
    return {block[at + 1], block[at + 4] | block[at + 5] << 8};
}

QJsonObject jsonObject(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return document.object();
}

}  // namespace

TEST(CtlE2eTest, SetButtonReachesTheMouseWithTheAssignmentPagesRules)
{
    CtlSandbox box;
    // A library macro to assign, as the macro manager saves it.
    QDir().mkpath(box.bin + QStringLiteral("config"));
    MacroLibrary library((box.bin + QStringLiteral("config/macro.qel")).toStdString());
    library.LoadMacroLibrary();
    ASSERT_EQ(library.AddMacro(u"Attack"), 0);
    MacroRecord& attack = library.record(0);
    attack.action.eventCount = 2;
    attack.action.setEvent(0, 0x0004);  // A pressed
    attack.action.setEvent(1, 0x4004);  // and released
    ASSERT_TRUE(library.SaveMacroLibrary());

    const CtlRun r = box.inSim({}, QStringLiteral(
        "$CTL set button 2 volume-up && $CTL set button 6 fn && $CTL set --fn button 2 mute"
        " && $CTL set button 3 text 'Grüße 1' && $CTL set button 4 launch $PROGRAM && $CTL set button 5 macro Attack"
        " && $CTL set dpi 2 1700 && $CTL --json get; "
        "$CTL set button 1 right-click; echo \"last left click: $?\"; "
        "$CTL set --fn button 6 copy; echo \"fn key: $?\"; $CTL set --fn button 3 fn; echo \"fn in fn: $?\"; "
        "$CTL set stage 6; echo \"stage 6: $?\"; $CTL set button 9 copy; echo \"key 9: $?\"; "
        "$CTL set button 3 launch /nonexistent/qtx-k27-tool; echo \"not a program: $?\"; $CTL set button 3 macro Nope; echo \"no macro: $?\""));
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("stage 2 set to 1800 DPI (1700 is not a step of the mouse: stored 1800)")))
        << describe(r);
    for (const char* line : {"last left click: 1", "fn key: 1", "fn in fn: 1", "stage 6: 1", "key 9: 2",
                             "not a program: 1", "no macro: 1"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << "\n" << describe(r);

    // The mouse holds the functions: Volume + (28), FN (56) with Mute (27) in key 2's FN layer,
    // "Assign a string" (101) typing text 2, "Launch Program" (76) starting program 3, the macro.
    const qtxsim::SimMemory memory = box.memory();
    EXPECT_EQ(mouseKey(memory, 1, 0), std::make_pair(28, 0x10E9));
    EXPECT_EQ(mouseKey(memory, 5, 0), std::make_pair(56, 0x3007));
    EXPECT_EQ(mouseKey(memory, 1, 1), std::make_pair(27, 0x10E2));
    EXPECT_EQ(mouseKey(memory, 2, 0), std::make_pair(101, 0x30C2));
    EXPECT_EQ(mouseKey(memory, 3, 0), std::make_pair(76, 0x3083));
    EXPECT_EQ(mouseKey(memory, 4, 0), std::make_pair(7, 0x0004));
    EXPECT_EQ(mouseKey(memory, 0, 0), std::make_pair(13, 0x2001));  // Left Click stayed
    EXPECT_TRUE(memory.checksumsValid());

    // --json get parses and names them.
    const QJsonObject get = jsonObject(r.out.mid(r.out.indexOf(QLatin1Char('{')), r.out.lastIndexOf(QLatin1Char('}')) -
                                                   r.out.indexOf(QLatin1Char('{')) + 1));
    const QJsonArray buttons = get[QStringLiteral("buttons")].toArray();
    ASSERT_EQ(buttons.size(), 16);
    EXPECT_EQ(buttons[1].toObject()[QStringLiteral("function")].toString(), QStringLiteral("volume-up"));
    EXPECT_EQ(buttons[2].toObject()[QStringLiteral("argument")].toString(), QStringLiteral("Grüße 1"));
    EXPECT_EQ(buttons[4].toObject()[QStringLiteral("argument")].toString(), QStringLiteral("Attack"));
    EXPECT_EQ(buttons[9].toObject()[QStringLiteral("function")].toString(), QStringLiteral("mute"));
    EXPECT_EQ(get[QStringLiteral("stages")].toArray()[1].toObject()[QStringLiteral("dpi")].toInt(), 1800);

    // The stored profile took the text and the program path too.
    const ProfileRecord stored = box.storedProfile(0);
    EXPECT_EQ(QString::fromStdU16String(std::u16string(stored.texts[2].text())), QStringLiteral("Grüße 1"));
    EXPECT_EQ(QString::fromStdU16String(std::u16string(stored.launchPaths[3].text())),
              QFileInfo(box.bin + QStringLiteral("qtx-k27")).absoluteFilePath());
}

TEST(CtlE2eTest, ProfileNameBindExportAndImportWithItsMacros)
{
    CtlSandbox box;
    QDir().mkpath(box.bin + QStringLiteral("config"));
    const QString library = box.bin + QStringLiteral("config/macro.qel");
    auto saveLibrary = [&](MacroEvent key) {
        MacroLibrary l(library.toStdString());
        l.LoadMacroLibrary();
        while (l.count() > 0)
            l.DeleteMacro(0, -1);
        EXPECT_EQ(l.AddMacro(u"Attack"), 0);
        l.record(0).action.eventCount = 1;
        l.record(0).action.setEvent(0, key);
        EXPECT_TRUE(l.SaveMacroLibrary());
    };
    saveLibrary(0x0004);
    const QString file = box.dir.path() + QStringLiteral("/p1.QTX-K27");
    const CtlRun r = box.inSim({}, QStringLiteral(
        "$CTL set button 5 macro Attack && $CTL profile name 1 'Shooter with a long name' && $CTL profile bind 1 $PROGRAM"
        " && $CTL profile export 1 %1 && $CTL profile bind 1 '' && $CTL --json profile list").arg(file));
    ASSERT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("profile 1 named \"Shooter with a long \"\n"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("profile 1 (\"Shooter with a long \") written to %1\n").arg(file)))
        << describe(r);
    const QJsonArray list = QJsonDocument::fromJson(r.out.mid(r.out.indexOf(QLatin1Char('[')), -1).toUtf8()).array();
    ASSERT_EQ(list.size(), 5) << describe(r);
    EXPECT_EQ(list[0].toObject()[QStringLiteral("program")].toString(), QString());  // unbound again
    ProfileRecord exported;
    ASSERT_TRUE(ReadProfileFile(file.toStdString(), exported));
    EXPECT_EQ(QString::fromStdU16String(std::u16string(exported.programPath.text())),
              QFileInfo(box.bin + QStringLiteral("qtx-k27")).canonicalFilePath());

    // The library's "Attack" has other events now: the import keeps the profile's as "Attack#1",
    // and the imported key refers to that name.
    saveLibrary(0x0005);
    const CtlRun imported = box.ctl({QStringLiteral("profile"), QStringLiteral("import"), QStringLiteral("3"), file});
    EXPECT_EQ(imported.exitCode, 0) << describe(imported);
    EXPECT_TRUE(imported.out.contains(QStringLiteral("macros in the library: \"Attack#1\""))) << describe(imported);
    MacroLibrary after(library.toStdString());
    after.LoadMacroLibrary();
    ASSERT_EQ(after.count(), 2);
    EXPECT_EQ(after.record(1).displayName(), u"Attack#1");
    EXPECT_EQ(after.record(1).action.event(0), 0x0004);
    EXPECT_EQ(box.storedProfile(2).keyRecord(4, 0).displayName(), u"Attack#1");

    // A refused bind, and flashing what is no file.
    const QString fifo = box.dir.path() + QStringLiteral("/pipe.hex");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    struct Case {
        QStringList args;
        const char* said;
    } cases[] = {
        {{QStringLiteral("profile"), QStringLiteral("bind"), QStringLiteral("2"), QStringLiteral("/etc/passwd")}, "not an executable file"},
        {{QStringLiteral("flash"), QStringLiteral("--yes"), box.dir.path()}, "is a directory"},
        {{QStringLiteral("flash"), QStringLiteral("--yes"), fifo}, "is a FIFO"},
        {{QStringLiteral("flash"), QStringLiteral("--yes"), QStringLiteral("/dev/null")}, "is a device file"},
    };
    for (const Case& c : cases) {
        const CtlRun refused = box.ctl(c.args);
        EXPECT_EQ(refused.exitCode, 1) << describe(refused);
        EXPECT_TRUE(refused.err.contains(QLatin1String(c.said))) << c.said << "\n" << describe(refused);
    }

    // A program named as the shell finds it in PATH is bound by its file.
    const CtlRun bound = box.ctl({QStringLiteral("profile"), QStringLiteral("bind"), QStringLiteral("2"), QStringLiteral("sh")});
    EXPECT_EQ(bound.exitCode, 0) << describe(bound);
    const QString sh = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sh"))).canonicalFilePath();
    ASSERT_FALSE(sh.isEmpty());
    EXPECT_EQ(QString::fromStdU16String(std::u16string(box.storedProfile(1).programPath.text())), sh) << describe(bound);
}

TEST(CtlE2eTest, InfoSaysWhenTheMouseHasNoFirmwareAndValuesParse)
{
    CtlSandbox box;
    const CtlRun r = box.inSim({QStringLiteral("--fw-version"), QStringLiteral("0x0000")},
                               QStringLiteral("$CTL info; $CTL --json info"));
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("firmwareMissing +yes\nfirmwareSupported +no\n"))))
        << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("the mouse has no firmware"))) << describe(r);
    EXPECT_TRUE(jsonObject(r.out.mid(r.out.indexOf(QLatin1Char('{'))))[QStringLiteral("firmwareMissing")].toBool());

    const CtlRun values = box.inSim({}, QStringLiteral("$CTL --json values"));
    EXPECT_EQ(values.exitCode, 0) << describe(values);
    const QJsonObject o = jsonObject(values.out);
    EXPECT_EQ(o[QStringLiteral("dpi")].toObject()[QStringLiteral("stages")].toInt(), 5);
    EXPECT_TRUE(o[QStringLiteral("dpi")].toObject()[QStringLiteral("fromMouse")].toBool());
    EXPECT_EQ(o[QStringLiteral("rates")].toArray().size(), 4);
    EXPECT_EQ(o[QStringLiteral("functions")].toArray().size(), 67);  // every catalogue row
    // An eight-stage mouse that named no maximum takes the five values it reported, nothing else.
    const CtlRun eight = box.inSim({QStringLiteral("--stages"), QStringLiteral("8")},
                                   QStringLiteral("$CTL --json values; $CTL set dpi 2 1700; echo \"1700: $?\""));
    const QJsonObject dpi = jsonObject(eight.out.left(eight.out.lastIndexOf(QLatin1Char('}')) + 1))[QStringLiteral("dpi")].toObject();
    EXPECT_EQ(dpi[QStringLiteral("values")].toArray().size(), 5) << describe(eight);
    EXPECT_FALSE(dpi.contains(QStringLiteral("step"))) << describe(eight);
    EXPECT_TRUE(eight.out.contains(QStringLiteral("1700: 1"))) << describe(eight);
    EXPECT_TRUE(eight.err.contains(QStringLiteral("takes 400, 800, 1600, 3200, 6400 DPI"))) << describe(eight);

    const CtlRun version = box.ctl({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("qtx-k27ctl "))) << describe(version);
}

TEST(CtlE2eTest, FunctionsOfTheMacroWindowFromTheCommandLine)
{
    CtlSandbox box;
    const CtlRun r = box.inSim({}, QStringLiteral(
        "$CTL set button 2 combo ctrl+shift+F5 && $CTL set button 3 key-repeat a 20 0"
        " && $CTL set button 4 click-repeat right 30 3 && $CTL set button 5 combo \"$($CTL --json get |"
        " sed -n 's/.*\"argument\": \"\\(Ctrl[^\"]*\\)\".*/\\1/p' | head -1)\" && $CTL get; "
        "$CTL set button 6 combo ctrl+nokey; echo \"bad key: $?\"; $CTL set button 6 key-repeat a 0 1; echo \"speed 0: $?\""));
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("button 2    combo \"Ctrl+Shift+F5\"\n"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("button 3    key-repeat \"A 20 0\"\n"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("button 4    click-repeat \"right 30 3\"\n"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("bad key: 2"))) << describe(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("speed 0: 2"))) << describe(r);

    // In the mouse: the combination's modifier markers and F5 (kind 3), the key repeat's press,
    // delay, release, delay (kind 4, until released), the right-button repeat three times (kind 2).
    const qtxsim::SimMemory memory = box.memory();
    struct Case {
        int key;
        std::vector<int> bytes;  // kind, function code, repeat, count, then event words
    } cases[] = {
        {1, {3, 19, 0, 5, 0x0100, 0x0200, 0, 0, 0x003E}},
        {2, {4, 17, 0, 4, 0x0004, 0xC014, 0x4004, 0xC014}},
        {3, {2, 18, 3, 4, 0x2002, 0xC01E, 0x6002, 0xC01E}},
        {4, {3, 19, 0, 5, 0x0100, 0x0200, 0, 0, 0x003E}},  // the argument of `get`, taken back
    };
    for (const Case& c : cases) {
        const auto block = memory.keyBlock(static_cast<std::size_t>(c.key));
        std::vector<int> got{block[0], block[1], block[2], block[3]};
        for (std::size_t i = 4; i < c.bytes.size(); ++i)
            got.push_back(block[4 + 2 * (i - 4)] | block[5 + 2 * (i - 4)] << 8);
        EXPECT_EQ(got, c.bytes) << "key " << c.key + 1;
    }
}
