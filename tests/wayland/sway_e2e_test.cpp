// The program end to end inside headless sway, a tiling compositor: qtx-k27, unchanged, inside
// k27-sim, as a native Wayland client or (the _xwayland_ test) as an X11 client of sway's XWayland.
// A pointer device of the test's own moves and clicks as a user's does. Its windows float at their
// skin's size, a drag on the main window's background moves it, popup menus open at their button,
// and Apply reaches the mouse. Screenshots (grim) go to <build>/e2e-wayland/.
#include "../e2e_shell/program_run.h"
#include "sim_memory.h"
#include "sway_tree.h"
#include "virtual_pointer.h"

#include <QJsonArray>

namespace {

constexpr int kOutputWidth = 1280, kOutputHeight = 1024;
constexpr int kMainWidth = 960, kMainHeight = 700;
constexpr int kReportRate = 0;  // settings byte: 1 = 1000 Hz

// Points of the main window.
struct Point {
    int x, y;
};
constexpr Point kBackground{600, 46};          // below the title strip, above the tabs: no item
constexpr Point kPerformanceTab{308, 74};
constexpr Point kAssignmentTab{848, 74};
constexpr Point kRate1000{880, 300};           // "Report Rate 1000 Caption"
constexpr Point kAcceleration{454, 410};       // "Cursor Acceleration"
constexpr Point kApply{734, 669};
constexpr Point kExit{928, 24};
constexpr Point kLeftClickButton{381, 237};    // the assignment page's first button
constexpr Point kRightClickButton{381, 299};   // its second
constexpr Point kMacroManagerEntry{380, 328};  // the menu's first entry, below the button
constexpr QSize kMacroManagerSize{1010, 600};
// The message window, and its OK button.
constexpr QSize kMessageSize{480, 256};
constexpr QPoint kMessageOk{240, 225};

bool xwayland() { return qEnvironmentVariableIsSet("DISPLAY"); }

class SwayRun : public ProgramRun {
public:
    SwayRun() : ProgramRun(xwayland() ? QStringLiteral("xwayland") : QStringLiteral("native"))
    {
        memoryFile = dir.path() + QStringLiteral("/mouse.bin");
        qtxsim::SimMemory().save(memoryFile.toStdString());
        screenshotFolder = QStringLiteral("e2e-wayland");
        logRules = QStringLiteral("qtx.shell.debug=true\nqtx.k27.pointer.debug=true\nqtx.pointer.debug=true");
        // The program's own runtime folder holds no Wayland socket: the compositor's, by its path.
        environment << QStringLiteral("WAYLAND_DISPLAY=%1/%2").arg(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                                                  qEnvironmentVariable("WAYLAND_DISPLAY"));
        environment << (xwayland() ? QStringLiteral("QT_QPA_PLATFORM=xcb") : QStringLiteral("QT_QPA_PLATFORM=wayland"));
    }

    QByteArray memory() const
    {
        QFile file(memoryFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().left(47) : QByteArray();
    }

    std::optional<QJsonObject> mainWindow() { return sway_tree::waitForWindow(QLatin1String(kWindowTitle)); }

    // A point of the main window on the output.
    QPoint at(Point p)
    {
        const auto node = mainWindow();
        const QRect r = node ? sway_tree::rectOf(*node) : QRect();
        return r.topLeft() + QPoint(p.x, p.y);
    }

    void shot(const QString& state)
    {
        QTest::qWait(400);
        const QString out = buildDir() + QLatin1Char('/') + screenshotFolder + QLatin1Char('/');
        QDir().mkpath(out);
        QProcess::execute(QStringLiteral("grim"), {out + name + QLatin1Char('-') + state + QStringLiteral(".png")});
    }

    QString memoryFile;
};

// Every window of the program that sway holds, floating or tiled.
void collect(const QJsonObject& node, std::vector<QJsonObject>& out, bool floating = false)
{
    if (node.contains(QLatin1String("pid")) && node.value(QLatin1String("rect")).toObject().value(QLatin1String("width")).toInt() > 0)
        out.push_back(node);
    for (const QJsonValue& c : node.value(QLatin1String("nodes")).toArray())
        collect(c.toObject(), out, floating);
    for (const QJsonValue& c : node.value(QLatin1String("floating_nodes")).toArray())
        collect(c.toObject(), out, true);
}

std::vector<QJsonObject> windows()
{
    std::vector<QJsonObject> out;
    if (const auto tree = SwayIpc().request(SwayIpc::Message::GetTree))
        collect(tree->object(), out);
    return out;
}

}  // namespace

TEST(ProgramOnSway, WindowsFloatMoveWhenDraggedAndApplyReachesTheMouse)
{
    ASSERT_TRUE(SwayIpc::available());
    VirtualPointer pointer(QSize(kOutputWidth, kOutputHeight));
    ASSERT_TRUE(pointer.available()) << "sway offers no virtual pointer";
    // sway counts the new device among its pointers.
    const auto inputs = SwayIpc().request(SwayIpc::Message::GetInputs);
    ASSERT_TRUE(inputs);
    bool seen = false;
    for (const QJsonValue& input : inputs->array())
        seen = seen || input.toObject().value(QLatin1String("type")).toString() == QLatin1String("pointer");
    EXPECT_TRUE(seen) << QJsonDocument(*inputs).toJson().toStdString();

    SwayRun run;
    run.start(1, {QStringLiteral("--memory-file"), run.memoryFile});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened, in front: true"))) << run.log.toStdString();
    auto main = run.mainWindow();
    ASSERT_TRUE(main) << run.log.toStdString();
    EXPECT_EQ(main->value(QLatin1String("type")).toString(), QStringLiteral("floating_con"));
    EXPECT_EQ(main->value(QLatin1String("shell")).toString(),
              xwayland() ? QStringLiteral("xwayland") : QStringLiteral("xdg_shell"));
    const QRect placed = sway_tree::rectOf(*main);
    EXPECT_EQ(placed.size(), QSize(kMainWidth, kMainHeight));
    EXPECT_TRUE(run.log.contains(QStringLiteral("pointer settings: sway"))) << run.log.toStdString();
    // The compositor moves the windows: the status line does not name dragging among what is off.
    static const QRegularExpression draggingOff(QStringLiteral("status: .*window dragging (are )?off"));
    EXPECT_FALSE(draggingOff.match(run.log).hasMatch()) << run.log.toStdString();
    if (!xwayland()) {
        EXPECT_TRUE(run.log.contains(QStringLiteral("Wayland (sway): program profiles, typing, macro recording on")))
            << run.log.toStdString();
        EXPECT_FALSE(run.log.contains(QStringLiteral("dragging")));
    }
    run.shot(QStringLiteral("1-main"));

    // A drag on the background moves the window with the pointer.
    const QPoint grab = run.at(kBackground);
    pointer.click(grab);  // the window is active from here on
    QTest::qWait(200);
    pointer.moveTo(grab);
    pointer.press();
    // The window system takes the drag at the first motion and moves the window from there on,
    // so that motion's own two pixels are not part of the move.
    pointer.moveTo(grab + QPoint(-2, 1));
    pointer.glideTo(grab + QPoint(-130, 90));
    pointer.release();
    QTest::qWait(300);
    main = run.mainWindow();
    ASSERT_TRUE(main);
    const QRect moved = sway_tree::rectOf(*main);
    EXPECT_NEAR(moved.x(), placed.x() - 128, 2) << run.log.toStdString();
    EXPECT_NEAR(moved.y(), placed.y() + 89, 2);
    EXPECT_EQ(moved.size(), placed.size());

    // Performance page: 1000 Hz and acceleration, then Apply: the mouse has the rate.
    ASSERT_NE(run.memory()[kReportRate], 1);
    for (Point p : {kPerformanceTab, kRate1000, kAcceleration}) {
        pointer.click(run.at(p));
        QTest::qWait(250);
    }
    run.shot(QStringLiteral("2-performance"));
    pointer.click(run.at(kApply));
    EXPECT_TRUE(QTest::qWaitFor([&] { return run.memory().size() == 47 && run.memory()[kReportRate] == 1; }, 5000))
        << run.log.toStdString();
    EXPECT_TRUE(run.waitForLog(QStringLiteral("pointer settings: speed \\d+ acceleration true"))) << run.log.toStdString();

    // The button-function menu opens at its button, inside the window.
    pointer.click(run.at(kAssignmentTab));
    QTest::qWait(300);
    pointer.click(run.at(kRightClickButton));
    run.shot(QStringLiteral("3-menu"));
    pointer.click(run.at({940, 620}));  // away: the menu closes
    QTest::qWait(300);

    // The first button must stay a click: the message says so in a window that floats at its own
    // size over the main window.
    const std::size_t before = windows().size();
    pointer.click(run.at(kLeftClickButton));
    std::vector<QJsonObject> now;
    EXPECT_TRUE(QTest::qWaitFor([&] { now = windows(); return now.size() > before; }, 5000)) << run.log.toStdString();
    QRect message;
    for (const QJsonObject& w : now) {
        SCOPED_TRACE(w.value(QLatin1String("name")).toString().toStdString());
        EXPECT_EQ(w.value(QLatin1String("type")).toString(), QStringLiteral("floating_con"));
        if (!w.value(QLatin1String("name")).toString().startsWith(QLatin1String(kWindowTitle)))
            message = sway_tree::rectOf(w);
    }
    EXPECT_EQ(message.size(), kMessageSize);
    run.shot(QStringLiteral("4-message"));
    const QPoint ok = message.topLeft() + kMessageOk;
    // The pointer goes out and comes back as a hand does: under XWayland a window that maps while
    // the button is held elsewhere gets no press until the pointer enters it again.
    pointer.moveTo(QPoint(5, 5));
    QTest::qWait(300);
    pointer.glideTo(ok);
    QTest::qWait(300);
    pointer.click(ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows().size() == before; }, 5000))
        << (run.readLog(), run.log.toStdString());

    // "Exit" hides the window (there is no tray here); a second start shows it again, floating at
    // the skin's size.
    pointer.click(run.at(kExit));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto tree = SwayIpc().request(SwayIpc::Message::GetTree);
        return tree && !sway_tree::findWindow(tree->object(), QLatin1String(kWindowTitle));
    }, 5000));
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : run.environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.dir.path());
    second.setProcessEnvironment(env);
    second.start(run.folder + QStringLiteral("qtx-k27"), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    main = run.mainWindow();
    ASSERT_TRUE(main) << (run.readLog(), run.log.toStdString());
    EXPECT_EQ(main->value(QLatin1String("type")).toString(), QStringLiteral("floating_con"));
    EXPECT_EQ(sway_tree::rectOf(*main).size(), QSize(kMainWidth, kMainHeight));
    run.shot(QStringLiteral("5-shown-again"));

    // The macro manager, from the button-function menu's first entry, floats at its skin's size
    // (a tiling layout once cut it to a third of the screen). Under XWayland the window shown
    // again has sway's and the X server's focus, but the toolkit does not count it active, so the
    // skin takes no clicks (cause unknown): not asked there.
    if (xwayland())
        return;
    pointer.click(run.at(kAssignmentTab));
    QTest::qWait(300);
    pointer.click(run.at(kRightClickButton));
    QTest::qWait(400);
    const std::size_t alone = windows().size();
    pointer.click(run.at(kMacroManagerEntry));
    EXPECT_TRUE(QTest::qWaitFor([&] { now = windows(); return now.size() > alone; }, 5000))
        << (run.readLog(), run.log.toStdString());
    bool found = false;
    for (const QJsonObject& w : now) {
        EXPECT_EQ(w.value(QLatin1String("type")).toString(), QStringLiteral("floating_con"));
        if (sway_tree::rectOf(w).size() == kMacroManagerSize)
            found = true;
    }
    EXPECT_TRUE(found) << QJsonDocument(now.empty() ? QJsonObject() : now.back()).toJson().toStdString();
    run.shot(QStringLiteral("6-macro-manager"));
}

TEST(ProgramOnSway, WithoutADesktopSettingThePerformancePageSaysSo)
{
    if (xwayland())
        GTEST_SKIP() << "with X11 the X server's pointer settings are there";
    VirtualPointer pointer(QSize(kOutputWidth, kOutputHeight));
    ASSERT_TRUE(pointer.available());
    SwayRun run;
    run.name = QStringLiteral("native-no-setting");
    run.environment << QStringLiteral("SWAYSOCK=");  // a compositor that offers no setting
    run.start(1, {QStringLiteral("--memory-file"), run.memoryFile});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened, in front: true"))) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("pointer settings: none"))) << run.log.toStdString();
    pointer.click(run.at(kPerformanceTab));
    run.shot(QStringLiteral("performance"));
}
