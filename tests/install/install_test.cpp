// The installed tree, file by file; the desktop entry and the AppStream metadata through their
// validators; the udev rule's match; and the installed program, started from the prefix in Demo,
// shows its window and keeps its user files in $XDG_CONFIG_HOME.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An unset variable gives an empty string rather than a crash, because QString accepts the null
// pointer that getenv then returns.
QString env(const char* name) { return QString::fromLocal8Bit(std::getenv(name)); }

// The exit code stays at -1 unless the program started and ended normally, so a check for 0 also
// catches a missing program and a crash.
struct Result {
    int exitCode = -1;
    QString output;
};

// Blocks until the program ends or `ms` runs out. A program that can't be started comes back as -1
// with its name in the output, so the caller's failure message says what was missing.
Result run(const QString& program, const QStringList& args, const QProcessEnvironment& environment =
               QProcessEnvironment::systemEnvironment(), int ms = 60000)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    // Standard error joins the output, so messages a tool prints there reach the checks and the
    // failure texts too.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return {-1, program + QStringLiteral(" did not start")};
    p.waitForFinished(ms);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

class InstallTest : public ::testing::Test {
protected:
    // Installs once for the whole suite and only records the outcome; SetUp turns a failure into a
    // failed test with the install log. The tests therefore share one tree, and a file that one of
    // them leaves there is seen by the next.
    static void SetUpTestSuite()
    {
        prefixDir = new QTemporaryDir;
        const Result r = run(env("CMAKE_COMMAND"), {QStringLiteral("--install"), env("QTX_BUILD_DIR"),
                                                    QStringLiteral("--prefix"), prefixDir->path()});
        installed = r.exitCode == 0;
        installLog = r.output;
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the installed tree from the disk.
        delete prefixDir;
        prefixDir = nullptr;
    }
    // A fatal failure here keeps the test body from running against an incomplete tree.
    void SetUp() override { ASSERT_TRUE(installed) << installLog.toStdString(); }

    static QString prefix() { return prefixDir->path(); }

    static inline QTemporaryDir* prefixDir = nullptr;
    static inline bool installed = false;
    static inline QString installLog;
};

}  // namespace

TEST_F(InstallTest, TreeFileByFile)
{
    QStringList files;
    QDirIterator it(prefix(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // Cuts the prefix and its slash: with the prefix /tmp/x, /tmp/x/bin/qtx-k27 becomes
        // bin/qtx-k27.
        const QString path = it.next().mid(prefix().size() + 1);
        if (!path.startsWith(QLatin1String("share/qtx-k27/skins/")))
            files << path;
    }
    // The directory iterator promises no order, so both lists are sorted before they are compared.
    files.sort();
    QStringList expected{
        QStringLiteral("bin/qtx-k27"),
        QStringLiteral("bin/qtx-k27ctl"),
        QStringLiteral("lib/udev/rules.d/70-qtx-k27.rules"),
        QStringLiteral("share/applications/org.qtxk27.Configurator.desktop"),
        QStringLiteral("share/metainfo/org.qtxk27.Configurator.metainfo.xml"),
        QStringLiteral("share/qtx-k27/Icon.ico"),
        QStringLiteral("share/qtx-k27/IconUnplug.ico"),
    };
    // Both %1 take the same number: 16 gives share/icons/hicolor/16x16/apps/qtx-k27.png.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/qtx-k27.png").arg(size);
    expected.sort();
    EXPECT_EQ(files, expected);

    for (const char* program : {"bin/qtx-k27", "bin/qtx-k27ctl"})
        EXPECT_TRUE(QFileInfo(prefix() + QLatin1Char('/') + QLatin1String(program)).isExecutable()) << program;
    // The default skin, as the program folder of the build has it.
    EXPECT_TRUE(QFile::exists(prefix() + QStringLiteral("/share/qtx-k27/skins/skin_main.ini")));
    // An image that is missing or can't be decoded has size 0x0, so the size check covers that as
    // well.
    const QImage icon(prefix() + QStringLiteral("/share/icons/hicolor/48x48/apps/qtx-k27.png"));
    EXPECT_EQ(icon.size(), QSize(48, 48));
}

TEST_F(InstallTest, DesktopEntryAndMetadataPassTheirValidators)
{
    const QString desktop = prefix() + QStringLiteral("/share/applications/org.qtxk27.Configurator.desktop");
    Result r = run(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.trimmed().isEmpty()) << r.output.toStdString();  // not even a hint

    r = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                            prefix() + QStringLiteral("/share/metainfo/org.qtxk27.Configurator.metainfo.xml")});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();

    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The newlines on both sides pin the whole line: a path before the name or an argument after
    // it would fail.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=qtx-k27\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=qtx-k27\n")));
}

TEST_F(InstallTest, UdevRuleGivesTheSeatTheMousesNodes)
{
    QFile rule(prefix() + QStringLiteral("/lib/udev/rules.d/70-qtx-k27.rules"));
    ASSERT_TRUE(rule.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(rule.readAll()).split(QLatin1Char('\n')))
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    // Fatal, because the loop below reads lines[0].
    ASSERT_EQ(lines.size(), 1);  // the boot loader has the mouse's IDs in this build
    // Each key is looked for on its own, so their order in the rule is free. ATTRS also matches
    // attributes of parent devices, which is where a hidraw node finds its USB IDs.
    for (const char* key : {"KERNEL==\"hidraw*\"", "SUBSYSTEM==\"hidraw\"", "ATTRS{idVendor}==\"1209\"",
                            "ATTRS{idProduct}==\"0001\"", "TAG+=\"uaccess\""})
        EXPECT_TRUE(lines[0].contains(QLatin1String(key))) << key << "\n" << lines[0].toStdString();
}

TEST_F(InstallTest, InstalledProgramRunsFromThePrefix)
{
    QTemporaryDir home;
    const QString xdg = home.path() + QStringLiteral("/xdg");
    const QString runtime = home.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg);
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString program = prefix() + QStringLiteral("/bin/qtx-k27");

    QProcess p;
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {QStringLiteral("Demo")});
    ASSERT_TRUE(p.waitForStarted(5000));
    QString window;
    const bool shown = QTest::qWaitFor([&] {
        window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                 QStringLiteral("^K27 Gaming Mouse( .+ QTX-K27)?$")}).output.trimmed();
        return !window.isEmpty();
    }, 15000);
    EXPECT_TRUE(shown) << QString::fromLocal8Bit(p.readAll()).toStdString();
    // Its skin from the prefix: the main window has the size of the installed main picture.
    const QSize skin = QImage(prefix() + QStringLiteral("/share/qtx-k27/skins/Main_Normal.bmp")).size();
    ASSERT_FALSE(skin.isEmpty());
    const QString geometry = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window.section(QLatin1Char('\n'), 0, 0)}).output;
    EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: %1x%2").arg(skin.width()).arg(skin.height())))
        << geometry.toStdString();

    // User files in $XDG_CONFIG_HOME/qtx-k27, nothing beside the installed executable.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(xdg + QStringLiteral("/qtx-k27/lightSyncData.bin")); }, 5000));
    EXPECT_FALSE(QFile::exists(prefix() + QStringLiteral("/bin/config")));

    // The command-line tool from the same prefix uses the same folder.
    const Result list = run(prefix() + QStringLiteral("/bin/qtx-k27ctl"), {QStringLiteral("profile"), QStringLiteral("list")}, e);
    EXPECT_EQ(list.exitCode, 0) << list.output.toStdString();
    EXPECT_TRUE(list.output.contains(QStringLiteral("PROFILE5"))) << list.output.toStdString();

    run(program, {QStringLiteral("Destroy")}, e);
    EXPECT_TRUE(p.waitForFinished(15000));
}
