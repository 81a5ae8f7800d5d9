// The keyboard recorder on a private X server: keys typed through the server
// (xdotool, as a keyboard would) reach the owner's thread in order; a stop with
// nothing heard returns at once and nothing is reported after it; a display
// that cannot be reached, or one that goes away, is a false result or a
// reported failure, never a hang or the end of the program.
#include "platform/x11/key_scan_codes.h"
#include "platform/x11/keyboard_recorder.h"

#include "other_x_client.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace {

struct Heard {
    int keycode;
    bool down;
    std::uint32_t time;
};

void xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(5000));
}

int keycodeOf(KeySym sym)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const int code = XKeysymToKeycode(display, sym);
    XCloseDisplay(display);
    return code;
}

}  // namespace

TEST(KeyboardRecorder, KeysTypedOnTheServerArriveInOrder)
{
    ASSERT_TRUE(KeyboardRecorder::IsAvailable());
    KeyboardRecorder recorder;
    std::vector<Heard> heard;
    QObject::connect(&recorder, &KeyboardRecorder::keyEvent, &recorder,
                     [&](int keycode, bool down, std::uint32_t time) {
                         heard.push_back({keycode, down, time});
                     });
    ASSERT_TRUE(recorder.Start());
    EXPECT_TRUE(recorder.IsRunning());
    EXPECT_TRUE(recorder.Start()) << "a second start keeps the running record";

    xdotool({QStringLiteral("keydown"), QStringLiteral("a")});
    QTest::qWait(120);
    xdotool({QStringLiteral("keyup"), QStringLiteral("a"), QStringLiteral("key"), QStringLiteral("b")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 4; }, 5000)) << heard.size();
    ASSERT_EQ(heard.size(), 4u);
    const int a = keycodeOf(XK_a), b = keycodeOf(XK_b);
    const Heard expected[] = {{a, true, 0}, {a, false, 0}, {b, true, 0}, {b, false, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(heard[i].keycode, expected[i].keycode) << i;
        EXPECT_EQ(heard[i].down, expected[i].down) << i;
        if (i > 0) {
            EXPECT_GE(heard[i].time, heard[i - 1].time) << i;
        }
    }
    // The server's times: the key was held for the pause between the two
    // commands.
    EXPECT_GE(heard[1].time - heard[0].time, 100u);
    // The server's key codes are the evdev ones the scan-code table expects.
    EXPECT_EQ(ScanCodeFromXKeycode(a).scanCode, 0x1E);
    EXPECT_EQ(ScanCodeFromXKeycode(b).scanCode, 0x30);

    // Nothing after the stop, not even keys the reader had already read.
    xdotool({QStringLiteral("key"), QStringLiteral("c")});
    recorder.Stop();
    EXPECT_FALSE(recorder.IsRunning());
    const std::size_t atStop = heard.size();
    xdotool({QStringLiteral("key"), QStringLiteral("d")});
    QTest::qWait(300);
    EXPECT_EQ(heard.size(), atStop);

    // It starts again after a stop.
    ASSERT_TRUE(recorder.Start());
    xdotool({QStringLiteral("key"), QStringLiteral("e")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() >= atStop + 2; }, 5000));
    EXPECT_EQ(heard.back().keycode, keycodeOf(XK_e));
}

TEST(KeyboardRecorder, StopWithNothingHeardReturnsAtOnce)
{
    for (int round = 0; round < 3; ++round) {
        KeyboardRecorder recorder;
        ASSERT_TRUE(recorder.Start());
        QTest::qWait(50);
        QElapsedTimer clock;
        clock.start();
        recorder.Stop();
        EXPECT_LT(clock.elapsed(), 2000) << "the stop waited for a key";
        EXPECT_FALSE(recorder.IsRunning());
    }
    // Destroying a running recorder stops it too.
    auto running = std::make_unique<KeyboardRecorder>();
    ASSERT_TRUE(running->Start());
    running.reset();
}

TEST(KeyboardRecorder, ADisplayThatCannotBeReachedIsAFalseResult)
{
    KeyboardRecorder recorder(QByteArrayLiteral(":87"));
    EXPECT_FALSE(KeyboardRecorder::IsAvailable(QByteArrayLiteral(":87")));
    EXPECT_FALSE(recorder.Start());
    EXPECT_FALSE(recorder.IsRunning());
    recorder.Stop();  // nothing to stop
}

TEST(KeyboardRecorder, AServerThatGoesAwayEndsTheRecordWithAFailure)
{
    // A second X server of our own, ended while it is recorded.
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 10000));
    const QByteArray display = ':' + server.readLine().trimmed();
    ASSERT_TRUE(KeyboardRecorder::IsAvailable(display)) << display.constData();
    KeyboardRecorder recorder(display);
    ASSERT_TRUE(recorder.Start());
    QSignalSpy failures(&recorder, &KeyboardRecorder::failed);
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(5000));
    EXPECT_TRUE(failures.wait(5000) || failures.count() == 1);
    EXPECT_EQ(failures.count(), 1);
    EXPECT_FALSE(recorder.IsRunning());
    recorder.Stop();
    EXPECT_FALSE(recorder.Start()) << "no server, no record";
}

TEST(KeyboardRecorder, AConnectionCutWhileAKeyArrivesEndsTheRecordWithAFailure)
{
    // The server sends keys and closes the record's connections at once: the reader may read
    // keys and then the end of its connection in one go (Xlib's I/O error on the reader thread,
    // after which only that thread can close the connection), and writes to the closed
    // connections must not end the program (SIGPIPE). Many rounds, as the reader is often
    // quicker.
    OtherXClient other;
    ASSERT_TRUE(other.connected());
    for (int round = 0; round < 100; ++round) {
        KeyboardRecorder recorder;
        const std::vector<std::uint32_t> before = other.clients();
        ASSERT_TRUE(recorder.Start());
        std::vector<std::uint32_t> added;
        for (std::uint32_t c : other.clients()) {
            if (std::find(before.begin(), before.end(), c) == before.end())
                added.push_back(c);
        }
        ASSERT_EQ(added.size(), 2u) << "the record's control and data connections";
        QSignalSpy failures(&recorder, &KeyboardRecorder::failed);
        other.typeKeyAndKillClients(keycodeOf(XK_a), added);
        EXPECT_TRUE(failures.wait(5000) || failures.count() == 1) << "round " << round;
        EXPECT_FALSE(recorder.IsRunning());
        ASSERT_TRUE(recorder.Start()) << "a record starts again on new connections";
        recorder.Stop();
    }
}
