// New windows from sway's IPC: inside a private headless sway, a native Wayland window (foot) is
// reported with its process, nothing is reported while the watcher is off; the IPC stream and the
// window events are read safely whatever the socket sends.
#include "platform/wayland/sway_window_watcher.h"
#include "platform/x11/window_watcher.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

QByteArray frame(std::uint32_t type, const QByteArray& payload, std::uint32_t length)
{
    QByteArray bytes("i3-ipc");
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes.append(reinterpret_cast<const char*>(&type), 4);
    return bytes + payload;
}

QByteArray frame(std::uint32_t type, const QByteArray& payload)
{
    return frame(type, payload, std::uint32_t(payload.size()));
}

}  // namespace

TEST(SwayWindowWatcher, IpcFramesAreTakenWholeAndForeignStreamsAreBroken)
{
    QByteArray two = frame(2, "{\"success\":true}") + frame(0x80000003u, "{}");
    SwayFrame f;
    ASSERT_EQ(TakeSwayFrame(two, f), SwayFrameResult::Frame);
    EXPECT_EQ(f.type, 2u);
    EXPECT_EQ(f.payload, QByteArray("{\"success\":true}"));
    ASSERT_EQ(TakeSwayFrame(two, f), SwayFrameResult::Frame);
    EXPECT_EQ(f.type, 0x80000003u);
    EXPECT_EQ(f.payload, QByteArray("{}"));
    EXPECT_EQ(TakeSwayFrame(two, f), SwayFrameResult::Incomplete);  // empty

    const QByteArray whole = frame(3, "[1,2,3]");
    for (int cut = 1; cut < whole.size(); ++cut) {
        QByteArray part = whole.left(cut);
        EXPECT_EQ(TakeSwayFrame(part, f), SwayFrameResult::Incomplete) << cut;
        EXPECT_EQ(part.size(), cut);
    }
    QByteArray foreign("HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(TakeSwayFrame(foreign, f), SwayFrameResult::Broken);
    QByteArray huge = frame(3, "x", 0xFFFFFFF0u);
    EXPECT_EQ(TakeSwayFrame(huge, f), SwayFrameResult::Broken);
}

TEST(SwayWindowWatcher, OnlyNewWindowsWithAProcessCount)
{
    const struct {
        const char* json;
        bool skipXWayland;
        std::int64_t pid;  // 0: nothing
    } cases[] = {
        {R"({"change":"new","container":{"pid":4242,"shell":"xdg_shell"}})", true, 4242},
        {R"({"change":"new","container":{"pid":4242,"shell":"xwayland"}})", false, 4242},
        {R"({"change":"new","container":{"pid":4242,"shell":"xwayland"}})", true, 0},
        {R"({"change":"focus","container":{"pid":4242}})", false, 0},
        {R"({"change":"close","container":{"pid":4242}})", false, 0},
        {R"({"change":"new","container":{}})", false, 0},
        {R"({"change":"new","container":{"pid":"4242"}})", false, 0},
        {R"({"change":"new","container":{"pid":-1}})", false, 0},
        {R"({"change":"new","container":{"pid":0}})", false, 0},
        {R"({"change":"new","container":{"pid":1.5}})", false, 0},
        {R"({"change":"new","container":{"pid":1e300}})", false, 0},
        {R"({"change":"new","container":7})", false, 0},
        {R"([])", false, 0},
    };
    for (const auto& c : cases) {
        const auto pid = NewWindowProcess(QJsonDocument::fromJson(c.json).object(), c.skipXWayland);
        EXPECT_EQ(pid.value_or(0), c.pid) << c.json;
    }
}

TEST(SwayWindowWatcher, ANativeWindowIsReportedWithItsProcessWhileOn)
{
    SwayWindowWatcher watcher(false);
    ASSERT_TRUE(watcher.IsAvailable());
    std::vector<std::int64_t> pids;
    QObject::connect(&watcher, &DesktopWindowWatcher::windowCreated, &watcher,
                     [&](std::int64_t pid) { pids.push_back(pid); });

    // Off: a new window is not reported.
    QProcess first;
    first.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(first.waitForStarted());
    QTest::qWait(1500);
    EXPECT_TRUE(pids.empty());

    watcher.SetActive(true);
    EXPECT_TRUE(watcher.IsActive());
    QProcess foot;
    foot.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(foot.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pids.empty(); }, 10000));
    EXPECT_EQ(pids, std::vector<std::int64_t>{foot.processId()});
    EXPECT_EQ(ProgramOfProcess(pids.front()), QStringLiteral("/usr/bin/foot"));

    // Off again: nothing more.
    watcher.SetActive(false);
    pids.clear();
    QProcess third;
    third.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(third.waitForStarted());
    QTest::qWait(1500);
    EXPECT_TRUE(pids.empty());
    for (QProcess* p : {&first, &foot, &third}) {
        p->kill();
        p->waitForFinished();
    }
}

TEST(SwayWindowWatcher, NoCompositorIsUnavailable)
{
    SwayWindowWatcher watcher(false, nullptr, QStringLiteral("/nonexistent/sway-ipc.sock"));
    EXPECT_FALSE(watcher.IsAvailable());
    watcher.SetActive(true);
    EXPECT_FALSE(watcher.IsActive());
}
