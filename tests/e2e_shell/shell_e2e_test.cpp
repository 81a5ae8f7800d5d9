// The program end to end on a private X display: qtx-k27, unchanged, runs inside k27-sim with
// simulated mice that are plugged and unplugged through k27-sim's control channel. The test reads
// the program's log (status display, tray state), looks at its window through the X server and
// saves a screenshot of every state in <build>/e2e-shell/.
#include "formats/k27/profile_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

QString buildDir() { return QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")); }

constexpr char kWindowTitle[] = "QTX K27 Gaming Software Semaphore";

// Runs an X tool and returns its trimmed output.
QString xtool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The program in a folder of its own (skins and icons beside it, config/ created there), run
// inside k27-sim.
class ProgramRun {
public:
    explicit ProgramRun(const QString& name) : name(name)
    {
        const QString bin = buildDir() + QStringLiteral("/bin/");
        folder = dir.path() + QStringLiteral("/prog/");
        QDir().mkpath(folder + QStringLiteral("config"));
        QFile::copy(bin + QStringLiteral("qtx-k27"), folder + QStringLiteral("qtx-k27"));
        QFile::link(bin + QStringLiteral("skins"), folder + QStringLiteral("skins"));
        for (const char* icon : {"Icon.ico", "IconUnplug.ico"})
            QFile::copy(bin + QLatin1String(icon), folder + QLatin1String(icon));
        control = dir.path() + QStringLiteral("/control");
    }

    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            send("quit");
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }

    QString configFolder() const { return folder + QStringLiteral("config/"); }

    void start(int mice, const QStringList& simOptions = {}, const QStringList& programArgs = {})
    {
        QStringList args{QStringLiteral("--no-stdin"), QStringLiteral("--quiet"),
                         QStringLiteral("--control"), control, QStringLiteral("-n"), QString::number(mice)};
        args << simOptions << QStringLiteral("--") << folder + QStringLiteral("qtx-k27") << programArgs;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qtx.shell.debug=true"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        // A runtime folder of its own: another instance on the machine must not be taken for this
        // program's first start.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(buildDir() + QStringLiteral("/bin/k27-sim"), args);
        ASSERT_TRUE(process.waitForStarted(5000));
        ASSERT_TRUE(waitForLog(QStringLiteral("device change:"))) << log.toStdString();
    }

    void send(const QString& line)
    {
        std::ofstream(control.toStdString()) << line.toStdString() << '\n';
    }

    // Waits until the log, from `from` on, has a line matching pattern; returns its position + 1.
    qsizetype waitForLog(const QString& pattern, qsizetype from = 0, int ms = 10000)
    {
        const QRegularExpression re(pattern);
        qsizetype found = -1;
        (void)QTest::qWaitFor([&] {
            log += QString::fromLocal8Bit(process.readAll());
            const QRegularExpressionMatch m = re.match(log, from);
            if (m.hasMatch())
                found = m.capturedEnd();
            return found >= 0;
        }, ms);
        return found < 0 ? 0 : found;
    }
    // The last status line of the log.
    QString lastStatus()
    {
        log += QString::fromLocal8Bit(process.readAll());
        const qsizetype at = log.lastIndexOf(QStringLiteral("status: "));
        return at < 0 ? QString() : log.mid(at + 8, log.indexOf(QLatin1Char('\n'), at) - at - 8);
    }
    qsizetype logSize()
    {
        log += QString::fromLocal8Bit(process.readAll());
        return log.size();
    }

    // The program's main window, when it is mapped.
    QString visibleWindow()
    {
        return xtool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^%1$").arg(QLatin1String(kWindowTitle))})
            .section(QLatin1Char('\n'), 0, 0);
    }
    bool windowShownAndFocused()
    {
        const QString window = visibleWindow();
        return !window.isEmpty() && xtool({QStringLiteral("getwindowfocus")}) == window;
    }

    void screenshot(const QString& state)
    {
        QTest::qWait(300);  // let the window draw
        const QString out = buildDir() + QStringLiteral("/e2e-shell/");
        QDir().mkpath(out);
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + name + QLatin1Char('-') + state +
                                                             QStringLiteral(".png"));
    }

    QString name;
    QTemporaryDir dir;
    QString folder;
    QString control;
    QProcess process;
    QString log;
};

// The window state after a change, once the program has had time to settle.
bool staysHidden(ProgramRun& run, int ms = 1500)
{
    QTest::qWait(ms);
    return run.visibleWindow().isEmpty();
}

// Clicks a point of the main window (window coordinates), as the user would.
void clickWindow(ProgramRun& run, int x, int y)
{
    const QString window = run.visibleWindow();
    ASSERT_FALSE(window.isEmpty());
    xtool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
           QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

// A second start of the program: it asks the running one to show its window.
void startSecondInstance(ProgramRun& run)
{
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.dir.path());
    second.setProcessEnvironment(env);
    second.start(run.folder + QStringLiteral("qtx-k27"), {});
    ASSERT_TRUE(second.waitForFinished(10000));
}

}  // namespace

TEST(ShellEndToEnd, MiceArriveAndLeave)
{
    ProgramRun run(QStringLiteral("mice"));
    run.start(0);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("tray: no device \"unplugged\""))) << run.log.toStdString();
    EXPECT_TRUE(staysHidden(run));
    run.screenshot(QStringLiteral("1-no-mouse"));

    // The first mouse opens the window once, in front, with the device's name, versions and pages.
    qsizetype mark = run.logSize();
    run.send(QStringLiteral("add"));
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened, in front: true"), mark)) << run.log.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.windowShownAndFocused(); }, 3000));
    EXPECT_TRUE(run.lastStatus().startsWith(QStringLiteral("QTX-K27 | SW: 1.0.0, FW: 0.12 | FW: 0.12 |")))
        << run.lastStatus().toStdString();
    EXPECT_TRUE(run.waitForLog(QStringLiteral("page buttons: 4"), mark));
    run.screenshot(QStringLiteral("2-first-mouse"));

    // The window's own close item hides it; a second mouse does not open it again.
    clickWindow(run, 928, 24);
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.visibleWindow().isEmpty(); }, 3000));
    mark = run.logSize();
    run.send(QStringLiteral("add"));
    ASSERT_TRUE(run.waitForLog(QStringLiteral("device change"), mark));
    EXPECT_TRUE(staysHidden(run));

    // Unplugging the current mouse: the other one becomes current; the window stays closed.
    mark = run.logSize();
    run.send(QStringLiteral("unplug 0"));
    ASSERT_TRUE(run.waitForLog(QStringLiteral("device change: arrived true"), mark)) << run.log.toStdString();
    EXPECT_TRUE(staysHidden(run, 500));
    startSecondInstance(run);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"), mark)) << run.log.toStdString();
    EXPECT_TRUE(run.lastStatus().startsWith(QStringLiteral("QTX-K27 | SW: 1.0.0, FW: 0.12")));
    run.screenshot(QStringLiteral("3-other-mouse-current"));

    // The last mouse gone: window closed, unplugged tray state.
    mark = run.logSize();
    run.send(QStringLiteral("unplug 1"));
    ASSERT_TRUE(run.waitForLog(QStringLiteral("tray: no device \"unplugged\""), mark)) << run.log.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.visibleWindow().isEmpty(); }, 3000));
    EXPECT_EQ(run.log.count(QStringLiteral("main window opened")), 2);  // the first mouse, the second start
    run.screenshot(QStringLiteral("4-last-mouse-gone"));
}

TEST(ShellEndToEnd, HideKeepsTheWindowClosed)
{
    ProgramRun run(QStringLiteral("hide"));
    run.start(1, {}, {QStringLiteral("Hide")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("tray: device \"plugged\""))) << run.log.toStdString();
    EXPECT_TRUE(staysHidden(run));
    EXPECT_FALSE(run.log.contains(QStringLiteral("main window opened")));
}

TEST(ShellEndToEnd, UnsupportedFirmwareIsShownInRed)
{
    ProgramRun run(QStringLiteral("unsupported"));
    run.start(1, {QStringLiteral("--fw-version"), QStringLiteral("0x0200")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    EXPECT_EQ(run.lastStatus(),
              QStringLiteral("QTX-K27 | SW: 1.0.0, FW: 2.00 | FW: 2.00 (red) | "
                             "Device firmware does not support this app!"));
    run.screenshot(QStringLiteral("unsupported-firmware"));
}

TEST(ShellEndToEnd, DemoWithoutAMouseShowsAVirtualDevice)
{
    ProgramRun run(QStringLiteral("demo"));
    run.start(0, {}, {QStringLiteral("Demo")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    EXPECT_TRUE(run.lastStatus().startsWith(
        QStringLiteral("QTX-K27 | DEMO-SW: 1.0.0, FW: (Virtual Device) | FW: (Virtual Device) |")))
        << run.lastStatus().toStdString();
    run.screenshot(QStringLiteral("demo"));
}

TEST(ShellEndToEnd, MouseKeysTypeTextAndStartPrograms)
{
    ProgramRun run(QStringLiteral("keys"));
    // Text 3 and program 5 in every stored profile; the program writes a marker file.
    const QString marker = run.dir.path() + QStringLiteral("/started");
    const QString script = run.dir.path() + QStringLiteral("/run me.sh");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toLocal8Bit());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const std::u16string text = u"Hello, Wörld ✓ 42";
    ProfileStore store(run.configFolder().toStdString());
    store.ResetProfileRecord(-1);
    for (ProfileRecord& profile : store.profiles()) {
        profile.texts[3].setText(text);
        profile.launchPaths[5].setText(script.toStdU16String());
    }
    ASSERT_TRUE(store.SaveProfiles(-1));

    run.start(1);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();

    // A small X client that records what it receives, with the keyboard focus.
    QLineEdit probe;
    probe.setWindowTitle(QStringLiteral("typing probe"));
    probe.resize(400, 40);
    probe.show();
    probe.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&probe));
    probe.setFocus();

    run.send(QStringLiteral("key 0 0xC3"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.text() == QString::fromStdU16String(text); }, 10000))
        << probe.text().toStdString() << "\n" << run.log.toStdString();
    run.screenshot(QStringLiteral("typed-text"));

    run.send(QStringLiteral("key 0 0x85"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000)) << run.log.toStdString();
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QByteArray("0"));  // no arguments

    // 0xF1 (a device function) does nothing.
    const qsizetype mark = run.logSize();
    probe.clear();
    run.send(QStringLiteral("key 0 0xF1"));
    run.send(QStringLiteral("key 0 0xC3"));  // a later text still arrives: 0xF1 was taken and ignored
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.text() == QString::fromStdU16String(text); }, 10000));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("typing text"), mark));
    EXPECT_EQ(run.log.mid(mark).count(QStringLiteral("launching program")), 0);
    EXPECT_EQ(run.log.mid(mark).count(QStringLiteral("typing text")), 1);
}
