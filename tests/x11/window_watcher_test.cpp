// The window watcher on a private X server without a window manager: new top-level windows are
// reported with their process, found through the X-Resource extension (xeyes never sets
// _NET_WM_PID); menus and tooltips (override-redirect) are not; nothing is reported while off.
#include "platform/x11/window_watcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(WindowWatcher, ReportsTheProcessOfANewTopLevelWindow)
{
    WindowWatcher watcher;
    ASSERT_TRUE(watcher.IsAvailable());
    std::vector<std::int64_t> pids;
    QObject::connect(&watcher, &WindowWatcher::windowCreated, &watcher,
                     [&pids](std::uint32_t, std::int64_t pid) { pids.push_back(pid); });

    // Off: nothing.
    QProcess eyes;
    eyes.start(QStringLiteral("xeyes"), {});
    ASSERT_TRUE(eyes.waitForStarted());
    QTest::qWait(500);
    EXPECT_TRUE(pids.empty());
    eyes.kill();
    eyes.waitForFinished();

    // On: xeyes's own process, and its program.
    watcher.SetActive(true);
    eyes.start(QStringLiteral("xeyes"), {});
    ASSERT_TRUE(eyes.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pids.empty(); }, 5000));
    for (std::int64_t pid : pids)
        EXPECT_EQ(pid, eyes.processId());
    EXPECT_EQ(ProgramOfProcess(eyes.processId()), QStringLiteral("/usr/bin/xeyes"));
    eyes.kill();
    eyes.waitForFinished();

    // Our own windows come with our own process (the program's handler skips them); a popup
    // that bypasses the window manager is not reported at all.
    pids.clear();
    QWidget window;
    window.resize(50, 50);
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pids.empty(); }, 3000));
    for (std::int64_t pid : pids)
        EXPECT_EQ(pid, ::getpid());
    QTest::qWait(200);
    pids.clear();
    QWidget popup(nullptr, Qt::ToolTip);
    popup.resize(50, 20);
    popup.show();
    QTest::qWait(300);
    EXPECT_TRUE(pids.empty());
}

TEST(WindowWatcher, ProgramOfProcessSkipsWhatCannotBeRead)
{
    EXPECT_EQ(ProgramOfProcess(::getpid()), QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    EXPECT_EQ(ProgramOfProcess(0), QString());
    EXPECT_EQ(ProgramOfProcess(-5), QString());
    EXPECT_EQ(ProgramOfProcess(999999999), QString());
    // A path longer than the limit is not cut to a wrong one.
    EXPECT_EQ(ProgramOfProcess(::getpid(), 3), QString());
    // Another user's process (pid 1 belongs to root; readable only when we are root).
    if (::geteuid() != 0)
        EXPECT_EQ(ProgramOfProcess(1), QString());
}

TEST(WindowWatcher, WithoutADisplayItIsOff)
{
    WindowWatcher watcher(nullptr, QByteArray(":4711"));
    EXPECT_FALSE(watcher.IsAvailable());
    watcher.SetActive(true);
    EXPECT_FALSE(watcher.IsActive());
    EXPECT_EQ(watcher.ProcessOfWindow(1), 0);
}
