// The program end to end on a private X display: qtx-k27, unchanged, runs inside k27-sim with
// simulated mice that are plugged and unplugged through k27-sim's control channel. The test reads
// the program's log (status display, tray state), looks at its window through the X server and
// saves a screenshot of every state in <build>/e2e-shell/.
#include "program_run.h"

#include "formats/k27/profile_files.h"

#include <QLineEdit>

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

// Asked for the window with no mouse, the program says so in its message window (named by its
// caption), which Esc closes.
TEST(ShellEndToEnd, SecondStartWithoutAMouseSaysNoneIsFound)
{
    ProgramRun run(QStringLiteral("nomouse"));
    run.start(0);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("tray: no device \"unplugged\""))) << run.log.toStdString();
    const qsizetype mark = run.logSize();
    startSecondInstance(run);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("no mouse to show"), mark)) << run.log.toStdString();
    const auto notice = [] {
        return xtool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^Warning!")});
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice().isEmpty(); }, 5000));
    run.screenshot(QStringLiteral("no-mouse-notice"));
    xtool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice().isEmpty(); }, 5000));
    EXPECT_TRUE(run.visibleWindow().isEmpty());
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
    // The script creates the file before it writes the line: wait for the line.
    QByteArray started;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QFile f(marker);
        started = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        return started.endsWith('\n');
    }, 10000)) << run.log.toStdString();
    EXPECT_EQ(started.trimmed(), QByteArray("0"));  // no arguments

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
