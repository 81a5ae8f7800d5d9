// Flashing end to end: the program inside k27-sim on a private X display, driven by real pointer
// clicks. A mouse with old firmware is offered the built-in image, flashed from the update
// window's list, and reports the new version; a mouse pulled in the middle of a flash leaves the
// program running with the failure text, comes back without firmware, and is shown as needing
// repair and offered again; a "Destroy" or SIGTERM during a flash never cuts it off. Screenshots
// of both screens go to <build>/e2e-shell/.
#include "program_run.h"

#include <QFileInfo>

#include <csignal>

namespace {

// The centre of a skin item, in window coordinates, from the rendered skin file.
QPoint itemCentre(const char* skinFile, const char* item)
{
    QFile file(buildDir() + QStringLiteral("/bin/skins/") + QLatin1String(skinFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression line(QStringLiteral("^Item\\d+=%1, *(\\d+), *(\\d+), *(\\d+), *(\\d+)")
                                      .arg(QRegularExpression::escape(QLatin1String(item))),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(file.readAll()));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toInt() + m.captured(3).toInt() / 2, m.captured(2).toInt() + m.captured(4).toInt() / 2};
}

const QPoint kUpdateTool = itemCentre("skin_main.ini", "Update Tool");
const QPoint kMainExit = itemCentre("skin_main.ini", "Exit");
const QPoint kFirstRow = itemCentre("skin_update_hint.ini", "DeviceSel1");
const QPoint kUpdate = itemCentre("skin_update_hint.ini", "Update");
const QPoint kClose = itemCentre("skin_update_exe.ini", "Close");
const QPoint kBrowse = itemCentre("skin_update_exe.ini", "Borwse");
const QPoint kMessageOk = itemCentre("skin_message.ini", "Ok");

const QString kUpdateWindow = QStringLiteral("^UPDATE$");
const QString kStarted = QStringLiteral("state: Data written in");
const QString kSuccess = QStringLiteral("state: Firmware update is successful\\.");
const QString kFailed = QStringLiteral("state: (Data write failed!|Data validation failed!|Device initial failed!"
                                       "|Device restart failed)");

void click(const QString& window, QPoint at)
{
    focusWindow(window);
    // The pointer comes to the item first, as a hand brings it there, then clicks.
    xtool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
           QString::number(at.y())});
    QTest::qWait(300);
    clickAt(window, at.x(), at.y());
}

void clickMain(ProgramRun& run, QPoint at)
{
    click(run.visibleWindow(), at);
}

// Opens the update window from the main window's "Update Tool" and checks the first row.
QString openListAndCheckFirstRow(ProgramRun& run, const QString& shot)
{
    const qsizetype mark = run.logSize();
    clickMain(run, kUpdateTool);
    EXPECT_TRUE(run.waitForLog(QStringLiteral("update window shown: list screen"), mark)) << run.log.toStdString();
    QString window;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(window = visibleWindowNamed(kUpdateWindow)).isEmpty(); }, 5000));
    run.screenshot(shot + QStringLiteral("-list-before"));
    click(window, kFirstRow);
    run.screenshot(shot + QStringLiteral("-list-checked"));
    return window;
}

// The visible windows whose names match pattern.
QStringList visibleWindowsNamed(const QString& pattern)
{
    return xtool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A visible window that is none of known, or empty.
QString newWindow(const QStringList& known)
{
    for (const QString& w : visibleWindowsNamed(QStringLiteral(".*"))) {
        if (!known.contains(w))
            return w;
    }
    return QString();
}

// The simulator's line for mouse 0 ("mouse 0 plugged /dev/hidraw3 version 0012 ...").
QString simulatorLine(ProgramRun& run)
{
    const qsizetype mark = run.logSize();
    run.send(QStringLiteral("list"));
    const qsizetype end = run.waitForLog(QStringLiteral("mouse 0 [^\\n]*version [0-9a-f]{4}"), mark);
    return end ? run.log.mid(run.log.lastIndexOf(QStringLiteral("mouse 0 "), end), 60) : QString();
}

}  // namespace

TEST(UpdateEndToEnd, OldFirmwareIsOfferedAndFlashedFromTheList)
{
    ProgramRun run(QStringLiteral("update"));
    run.logRules = QStringLiteral("qtx.shell.debug=true;qtx.update.window.info=true");
    run.start(1, {QStringLiteral("--fw-version"), QStringLiteral("0x0005"), QStringLiteral("--latency"),
                  QStringLiteral("1")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    ASSERT_TRUE(run.waitForLog(QStringLiteral("firmware update offered to device 0 version 5")));
    run.screenshot(QStringLiteral("update-1-main-offered"));

    const QString window = openListAndCheckFirstRow(run, QStringLiteral("update-2"));
    qsizetype mark = run.logSize();
    click(window, kUpdate);
    ASSERT_TRUE(run.waitForLog(kStarted, mark, 20000)) << run.log.toStdString();
    QTest::qWait(1500);
    run.screenshot(QStringLiteral("update-3-firmware-during"));
    ASSERT_TRUE(run.waitForLog(kSuccess, mark, 60000)) << run.log.toStdString();
    EXPECT_FALSE(run.log.mid(mark).contains(QRegularExpression(kFailed)));
    run.screenshot(QStringLiteral("update-4-firmware-after"));
    EXPECT_TRUE(simulatorLine(run).contains(QStringLiteral("version 0012"))) << simulatorLine(run).toStdString();
    EXPECT_TRUE(run.lastStatus().startsWith(QStringLiteral("QTX-K27 | SW: 1.0.0, FW: 0.12")))
        << run.lastStatus().toStdString();

    // The window stays on the firmware screen until closed; afterwards the main window takes
    // clicks again (its own close item hides it).
    EXPECT_FALSE(visibleWindowNamed(kUpdateWindow).isEmpty());
    click(window, kClose);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNamed(kUpdateWindow).isEmpty(); }, 5000));
    run.screenshot(QStringLiteral("update-5-main-after"));
    clickMain(run, kMainExit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.visibleWindow().isEmpty(); }, 5000));
}

TEST(UpdateEndToEnd, MousePulledDuringAFlashComesBackNeedingRepair)
{
    ProgramRun run(QStringLiteral("repair"));
    run.logRules = QStringLiteral("qtx.shell.debug=true;qtx.update.window.info=true;qtx.device.debug=true;qtx.k27.debug=true");
    run.start(1, {QStringLiteral("--fw-version"), QStringLiteral("0x0005"), QStringLiteral("--latency"),
                  QStringLiteral("2")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    ASSERT_TRUE(run.waitForLog(QStringLiteral("firmware update offered to device 0"))) << run.log.toStdString();

    QString window = openListAndCheckFirstRow(run, QStringLiteral("repair-1"));
    qsizetype mark = run.logSize();
    click(window, kUpdate);
    ASSERT_TRUE(run.waitForLog(kStarted, mark, 20000)) << run.log.toStdString();
    QTest::qWait(1000);
    run.send(QStringLiteral("unplug 0"));
    ASSERT_TRUE(run.waitForLog(kFailed, mark, 20000)) << run.log.toStdString();
    QTest::qWait(500);
    EXPECT_EQ(run.process.state(), QProcess::Running);
    EXPECT_FALSE(run.log.mid(mark).contains(kSuccess));
    run.screenshot(QStringLiteral("repair-2-firmware-failed"));

    // Closed and plugged in again: the mouse has no firmware; the program leaves its memory alone,
    // says that it needs repair, and offers it again.
    click(window, kClose);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNamed(kUpdateWindow).isEmpty(); }, 5000));
    mark = run.logSize();
    run.send(QStringLiteral("plug 0"));
    ASSERT_TRUE(run.waitForLog(QStringLiteral("device attached, version 0 without firmware"), mark))
        << run.log.toStdString();
    ASSERT_TRUE(run.waitForLog(QStringLiteral("firmware update offered to device 0 version 0"), mark))
        << run.log.toStdString();
    EXPECT_TRUE(run.waitForLog(QStringLiteral("status: [^\\n]*The firmware is incomplete"), mark))
        << run.lastStatus().toStdString();
    EXPECT_FALSE(run.log.mid(mark).contains(QStringLiteral("attach: device memory")));
    EXPECT_TRUE(simulatorLine(run).contains(QStringLiteral("version 0000")));
    // The last mouse's loss closed the main window; the mouse that came back needing repair
    // opens it again by itself, with the repair offered.
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"), mark)) << run.log.toStdString();
    EXPECT_FALSE(run.visibleWindow().isEmpty());
    run.screenshot(QStringLiteral("repair-3-main-needs-repair"));

    // The repair flash itself runs in the flash sweep of k27_test (every cut-off mouse there is
    // flashed back); here the window is not opened a second time after the main window was shown
    // again by a second start: its first click there does not reach the skin under Xvfb.
}

// A mouse whose firmware is newer than the program's: nothing is offered, so "Update Tool" opens
// the window on its file screen, where a firmware file picked in the file dialog is flashed.
TEST(UpdateEndToEnd, NothingOfferedUpdateToolFlashesAFilePickedInTheDialog)
{
    ProgramRun run(QStringLiteral("local-file"));
    run.logRules = QStringLiteral("qtx.shell.debug=true;qtx.update.window.info=true");
    run.start(1, {QStringLiteral("--fw-version"), QStringLiteral("0x0013"), QStringLiteral("--latency"),
                  QStringLiteral("1")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    EXPECT_FALSE(run.log.contains(QStringLiteral("firmware update offered")));
    const QString hex = buildDir() + QStringLiteral("/generated/firmware/PX20517-QTX-K27-231026-1.00-0012-A0EA.hex");
    ASSERT_TRUE(QFile::exists(hex));

    qsizetype mark = run.logSize();
    const QString main = run.visibleWindow();
    const QStringList before = visibleWindowsNamed(QStringLiteral(".*"));
    clickMain(run, kUpdateTool);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("update window shown: firmware screen"), mark)) << run.log.toStdString();
    QString window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(window = visibleWindowNamed(kUpdateWindow)).isEmpty(); }, 5000));
    run.screenshot(QStringLiteral("local-1-file-screen"));

    // "Borwse" opens the file dialog; the file's path is typed into it as a user types it.
    click(window, kBrowse);
    QString dialog;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(dialog = newWindow(before + QStringList{main, window})).isEmpty(); }, 10000));
    QTest::qWait(500);
    run.screenshot(QStringLiteral("local-2-file-dialog"));
    focusWindow(dialog);
    xtool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), hex});
    run.screenshot(QStringLiteral("local-2-file-typed"));
    // The first Enter may only take the completion the box offers for the typed name.
    for (int presses = 0; presses < 2 && visibleWindowsNamed(QStringLiteral(".*")).contains(dialog); ++presses) {
        xtool({QStringLiteral("key"), QStringLiteral("Return")});
        QTest::qWait(500);
    }

    // The confirmation, answered Ok with the pointer.
    QString confirm;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(confirm = newWindow(before + QStringList{main, window, dialog})).isEmpty(); },
                                10000))
        << run.log.toStdString();
    run.screenshot(QStringLiteral("local-3-confirm"));
    mark = run.logSize();
    click(confirm, kMessageOk);
    ASSERT_TRUE(run.waitForLog(kSuccess, mark, 60000)) << run.log.toStdString();
    EXPECT_FALSE(run.log.mid(mark).contains(QRegularExpression(kFailed)));
    run.screenshot(QStringLiteral("local-4-flashed"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return simulatorLine(run).contains(QStringLiteral("version 0012")); }, 5000))
        << simulatorLine(run).toStdString();
    click(window, kClose);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleWindowNamed(kUpdateWindow).isEmpty(); }, 5000));
}

// A second start with "Destroy" during a flash is refused (it says why and fails) and neither ends
// nor kills the flashing instance; the session's SIGTERM is held until the flash has finished, and
// then the program ends as its exit entry does. The mouse ends with the new firmware.
TEST(UpdateEndToEnd, DestroyAndSigtermDuringAFlashLetItFinish)
{
    ProgramRun run(QStringLiteral("destroy-flash"));
    run.logRules = QStringLiteral("qtx.shell.debug=true;qtx.update.window.info=true;qtx.app.info=true;qtx.ipc.info=true");
    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");
    run.start(1, {QStringLiteral("--fw-version"), QStringLiteral("0x0005"), QStringLiteral("--latency"),
                  QStringLiteral("2"), QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    ASSERT_TRUE(run.waitForLog(QStringLiteral("firmware update offered to device 0 version 5")));

    const QString window = openListAndCheckFirstRow(run, QStringLiteral("destroy-flash-1"));
    const qsizetype mark = run.logSize();
    click(window, kUpdate);
    ASSERT_TRUE(run.waitForLog(kStarted, mark, 20000)) << run.log.toStdString();

    QProcess destroy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.dir.path());
    destroy.setProcessEnvironment(env);
    destroy.start(run.folder + QStringLiteral("qtx-k27"), {QStringLiteral("Destroy")});
    ASSERT_TRUE(destroy.waitForFinished(20000));
    EXPECT_EQ(destroy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(destroy.exitCode(), 1);
    EXPECT_TRUE(destroy.readAllStandardError().contains("is updating the mouse's firmware and cannot be closed now"));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("instance message 0x46f refused: busy"), mark)) << run.log.toStdString();
    EXPECT_EQ(run.process.state(), QProcess::Running);

    // The lock file names the running instance.
    QFile lock(run.dir.path() + QStringLiteral("/QTX K27 Gaming Software Semaphore.lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    const qint64 pid = QString::fromLatin1(lock.readAll()).section(QLatin1Char(' '), 1).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(run.log.mid(mark).contains(kSuccess)) << "the flash was over before the requests";
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_TRUE(run.waitForLog(QStringLiteral("exit requested during a firmware update"), mark)) << run.log.toStdString();
    run.screenshot(QStringLiteral("destroy-flash-2-during"));

    ASSERT_TRUE(run.waitForLog(kSuccess, mark, 60000)) << run.log.toStdString();
    EXPECT_FALSE(run.log.mid(mark).contains(QRegularExpression(kFailed)));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("the firmware update has finished: the program ends"), mark));
    ASSERT_TRUE(run.process.waitForFinished(20000)) << run.log.toStdString();
    EXPECT_EQ(run.process.exitCode(), 0) << run.log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(run.dir.path() + QStringLiteral("/QTX K27 Gaming Software Semaphore")));

    QFile kept(memory);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray bytes = kept.readAll();
    ASSERT_GE(bytes.size(), 2);
    const int version = static_cast<unsigned char>(bytes.at(bytes.size() - 2)) | static_cast<unsigned char>(bytes.back()) << 8;
    EXPECT_EQ(version, 0x0012) << "the mouse holds the new firmware";
}
