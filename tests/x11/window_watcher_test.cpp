// The window watcher on a private X server without a window manager: new top-level windows are
// reported with their process, found through the X-Resource extension (xeyes never sets
// _NET_WM_PID); menus and tooltips (override-redirect) are not; nothing is reported while off.
#include "platform/x11/window_watcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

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
    // Another user's process, also where we may read it (as root): it is not the user's window.
    QProcess other;
    if (::geteuid() == 0)
        other.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                QStringLiteral("--clear-groups"), QStringLiteral("sleep"), QStringLiteral("10")});
    else
        other.start(QStringLiteral("sleep"), {QStringLiteral("10")});
    ASSERT_TRUE(other.waitForStarted());
    QTest::qWait(200);  // setpriv has become sleep
    if (::geteuid() == 0)
        EXPECT_EQ(ProgramOfProcess(other.processId()), QString());
    else
        EXPECT_EQ(ProgramOfProcess(1), QString());
    other.kill();
    other.waitForFinished();
}

TEST(WindowWatcher, WithoutADisplayItIsOff)
{
    WindowWatcher watcher(nullptr, QByteArray(":4711"));
    EXPECT_FALSE(watcher.IsAvailable());
    watcher.SetActive(true);
    EXPECT_FALSE(watcher.IsActive());
    EXPECT_EQ(watcher.ProcessOfWindow(1), 0);
}

TEST(WindowWatcher, AFloodOfWindowsLeavesTheProgramResponsive)
{
    WindowWatcher watcher;
    ASSERT_TRUE(watcher.IsAvailable());
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Every window reported brings two more, as a program opening windows without end would.
    constexpr int kLimit = 4000;
    int created = 0;
    const auto createOne = [&] {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // Kept until the connection closes: a window already gone when the watcher asks for its
        // process is not reported, and the flood would stop before it starts.
        xcb_flush(c);
        ++created;
    };
    int createdWhenTimerRan = -1;
    bool flooding = false;
    QObject::connect(&watcher, &WindowWatcher::windowCreated, &watcher, [&](std::uint32_t, std::int64_t) {
        // Once the flood runs, other work of the program is due.
        if (!flooding) {
            flooding = true;
            QTimer::singleShot(0, &watcher, [&] { createdWhenTimerRan = created; });
        }
        for (int i = 0; i < 2 && created < kLimit; ++i)
            createOne();
    });
    watcher.SetActive(true);
    // The watcher's wish to hear of new windows may reach the server after a first window:
    // start the flood again until it runs.
    QTimer starter;
    QObject::connect(&starter, &QTimer::timeout, &watcher, [&] {
        if (flooding)
            starter.stop();
        else
            createOne();
    });
    createOne();
    starter.start(100);
    // The other work of the program goes on while the flood lasts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return createdWhenTimerRan >= 0; }, 10000));
    EXPECT_LT(createdWhenTimerRan, kLimit);
    watcher.SetActive(false);
    xcb_disconnect(c);
}
