// The program native on Wayland, end to end: qtx-k27 inside k27-sim as a client of a private
// headless sway. A profile bound to foot (a native Wayland terminal) switches the simulated mouse
// when foot opens, found through sway's window events; a mouse key's text arrives in foot exactly
// (umlauts and signs included: foot's shell writes what it reads to a file), typed through the
// compositor's virtual keyboard; the status line says what works here.
#include "program_run.h"

#include "mouse_memory.h"

#include "formats/k27/key_block.h"
#include "formats/k27/profile_files.h"
#include "formats/k27/settings_block.h"
#include "formats/macro/macro_library.h"
#include "platform/wayland/virtual_keyboard_typer.h"
#include "sway_tree.h"
#include "virtual_pointer.h"

#include <QFileInfo>

namespace {

constexpr std::uint8_t kRate125Hz = 8;

int mouseRate(const QString& memoryFile)
{
    QFile f(memoryFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray settings = f.read(sizeof(SettingsBlock));
    return settings.isEmpty() ? -1 : std::uint8_t(settings[0]);
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The run as an X11 client of sway's XWayland (QTX_E2E_XWAYLAND set), as the program starts by
// default where DISPLAY is set; else a native Wayland client.
bool asXWaylandClient()
{
    return !qEnvironmentVariableIsEmpty("QTX_E2E_XWAYLAND");
}

// The program as a client of the session the test runs in (its own runtime folder holds no
// compositor socket: the socket is named by its full path).
void nativeOnWayland(ProgramRun& run)
{
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + qEnvironmentVariable("WAYLAND_DISPLAY");
    run.environment << QStringLiteral("WAYLAND_DISPLAY=") + socket;
    if (!asXWaylandClient())
        run.environment << QStringLiteral("QT_QPA_PLATFORM=wayland");
}

// The program's windows in sway's tree (its app_id names the program or its desktop entry).
std::vector<QJsonObject> programWindows(const QJsonObject& node)
{
    std::vector<QJsonObject> found;
    const QString appId = node.value(QLatin1String("app_id")).toString();
    if (appId == QLatin1String("qtx-k27") || appId == QLatin1String("org.qtxk27.Configurator"))
        found.push_back(node);
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray()) {
            const auto more = programWindows(child.toObject());
            found.insert(found.end(), more.begin(), more.end());
        }
    }
    return found;
}

// The top left corner of a window's content on the output.
QPoint contentOrigin(const QJsonObject& node)
{
    const QRect outer = sway_tree::rectOf(node);
    const QJsonObject inner = node.value(QLatin1String("window_rect")).toObject();
    return outer.topLeft() + QPoint(inner.value(QLatin1String("x")).toInt(), inner.value(QLatin1String("y")).toInt());
}

bool isMainWindow(const QJsonObject& node)
{
    // The toolkit adds the product to the title.
    return node.value(QLatin1String("name")).toString().startsWith(QLatin1String(kWindowTitle));
}

// The program's main window, or the other one (the macro window), once it is mapped.
std::optional<QJsonObject> programWindow(bool main)
{
    std::optional<QJsonObject> found;
    (void)QTest::qWaitFor([&] {
        const auto tree = SwayIpc().request(SwayIpc::Message::GetTree);
        if (!tree)
            return false;
        for (const QJsonObject& node : programWindows(tree->object())) {
            if (isMainWindow(node) == main && sway_tree::rectOf(node).width() > 0)
                found = node;
        }
        return found.has_value();
    }, 10000);
    return found;
}

void wtype(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("wtype"), args);
    (void)QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000);
}

}  // namespace

TEST(WaylandEndToEnd, AFootWindowSwitchesTheProfileAndAMouseKeyTypesIntoFoot)
{
    const QString foot = QStringLiteral("/usr/bin/foot");
    ASSERT_TRUE(QFileInfo(foot).isExecutable()) << "foot is needed";
    // The seat's keyboard: headless sway has none, and a terminal takes up a keyboard that comes
    // later only after a while.
    VirtualKeyboardTyper seatKeyboard;
    ASSERT_TRUE(seatKeyboard.available());

    ProgramRun run(QStringLiteral("wayland"));
    run.logRules = QStringLiteral("qtx.shell.debug=true\nqtx.watcher*.debug=true\nqtx.typing*.debug=true");
    nativeOnWayland(run);
    const std::u16string text = u"Grüße aus Köln: Wörld ✓ 42 € ÄÖÜ ß\n";
    ProfileStore store(run.configFolder().toStdString());
    store.ResetProfileRecord(-1);
    store.profile(3).settings.reportRateCode = kRate125Hz;
    store.profile(3).programPath.setText(foot.toStdU16String());
    for (ProfileRecord& profile : store.profiles())
        profile.texts[3].setText(text);
    store.PrepareProfilesForWrite();
    ASSERT_TRUE(store.SaveProfiles(-1));
    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");

    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("new windows from \"sway IPC\""))) << run.log.toStdString();
    if (!asXWaylandClient())
        EXPECT_TRUE(run.waitForLog(QStringLiteral("status: .*\\| Wayland \\(sway\\): ")))
            << run.log.toStdString();
    else
        EXPECT_FALSE(run.lastStatus().contains(QStringLiteral("Wayland"))) << run.lastStatus().toStdString();
    // (The simulated mouse keeps its memory file from its first write on.)
    EXPECT_NE(mouseRate(memory), int(kRate125Hz));

    // foot opens: the mouse takes profile 4.
    const QString typed = run.dir.path() + QStringLiteral("/typed");
    qsizetype mark = run.logSize();
    QProcess terminal;
    terminal.start(foot, {QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("stty -echo; exec cat > '%1'").arg(typed)});
    ASSERT_TRUE(terminal.waitForStarted(5000));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("profile switched by program: \"PROFILE4\""), mark))
        << run.log.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseRate(memory) == int(kRate125Hz); }, 10000));

    // The mouse's key: its text arrives in foot, which has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(typed); }, 10000));
    QTest::qWait(300);
    mark = run.logSize();
    run.send(QStringLiteral("key 0 0xC3"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(typed) == QString::fromStdU16String(text); }, 10000))
        << readFile(typed).toStdString() << "\n" << run.log.mid(mark).toStdString();
    EXPECT_FALSE(run.log.mid(mark).contains(QStringLiteral("not typed in full")));
    terminal.kill();
    terminal.waitForFinished();
}

// The macro manager with real clicks (a virtual pointer) and wtype's keys: the macro recorded in
// the macro window has the presses, releases and delays, and reaches the library and the mouse.
TEST(WaylandEndToEnd, AMacroRecordedFromWtypeKeysInTheMacroWindow)
{
    VirtualKeyboardTyper seatKeyboard;
    ASSERT_TRUE(seatKeyboard.available());
    VirtualPointer pointer(QSize(1280, 1024));
    ASSERT_TRUE(pointer.available());

    ProgramRun run(QStringLiteral("wayland-macro"));
    nativeOnWayland(run);
    run.logRules = QStringLiteral("qtx.shell.debug=true\nqtx.buttons.debug=true\nqtx.macro.debug=true");
    const QString memory = run.dir.path() + QStringLiteral("/mouse.bin");
    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    QTest::qWait(500);  // sway places a new floating window after it maps
    const auto main = programWindow(true);
    ASSERT_TRUE(main.has_value()) << SwayIpc().request(SwayIpc::Message::GetTree)->toJson().toStdString();
    const QPoint origin = contentOrigin(*main);
    auto clickMain = [&](QPoint p) { pointer.click(origin + p); };

    // The assignment page, key 4's menu: its first entry is the macro manager.
    clickMain({848, 74});
    const qsizetype mark = run.logSize();
    clickMain({220 + 162, 126 + 112 + 64 * 3});
    QTest::qWait(300);
    wtype({QStringLiteral("-k"), QStringLiteral("Down")});
    QTest::qWait(150);
    wtype({QStringLiteral("-k"), QStringLiteral("Return")});
    ASSERT_GT(run.waitForLog(QStringLiteral("macro window at .* mode 3"), mark), 0) << run.log.toStdString();
    ASSERT_TRUE(programWindow(false).has_value()) << run.log.toStdString();
    QTest::qWait(500);  // sway places a new floating window after it maps
    const auto macroWindow = programWindow(false);
    ASSERT_TRUE(macroWindow.has_value()) << run.log.toStdString();
    const QPoint macroOrigin = contentOrigin(*macroWindow);
    auto click = [&](QPoint p) { pointer.click(macroOrigin + p); };
    // A click that the window may take as its activation only is given again.
    auto clickUntil = [&](QPoint p, const QString& logged) {
        const qsizetype from = run.logSize();
        for (int i = 0; i < 3; ++i) {
            click(p);
            if (run.waitForLog(logged, from, 1500) > 0)
                return true;
        }
        return false;
    };

    // A new macro named in the name box, then recorded: A held 300 ms, B 250 ms later.
    click({140, 434});
    click({140, 434});
    wtype({QStringLiteral("Hello")});
    ASSERT_TRUE(clickUntil({78, 471}, QStringLiteral("clicked \"BUTTON_New\""))) << run.log.toStdString();
    ASSERT_TRUE(clickUntil({323, 471}, QStringLiteral("recording started, keys from the hook: true")))
        << run.log.toStdString();
    EXPECT_GT(run.waitForLog(QStringLiteral("compositor shortcuts inhibited"), mark), 0) << run.log.toStdString();
    wtype({QStringLiteral("-P"), QStringLiteral("a"), QStringLiteral("-s"), QStringLiteral("300"), QStringLiteral("-p"),
           QStringLiteral("a"), QStringLiteral("-s"), QStringLiteral("250"), QStringLiteral("-P"), QStringLiteral("b"),
           QStringLiteral("-s"), QStringLiteral("100"), QStringLiteral("-p"), QStringLiteral("b")});
    QTest::qWait(300);
    ASSERT_TRUE(clickUntil({323, 471}, QStringLiteral("recording stopped with \\d+ rows"))) << run.log.toStdString();
    EXPECT_GT(run.waitForLog(QStringLiteral("compositor shortcuts released"), mark), 0);
    ASSERT_TRUE(clickUntil({806, 566}, QStringLiteral("key 3 entry MacroManagement assigned")))
        << run.log.toStdString() << QJsonDocument(*macroWindow).toJson().toStdString();

    MacroLibrary library(std::filesystem::path(run.configFolder().toStdString()) / "macro.qel");
    ASSERT_TRUE(QTest::qWaitFor([&] { library.LoadMacroLibrary(); return library.FindMacroByName(u"Hello") >= 0; }, 5000))
        << run.log.toStdString();
    const ActionBlock& macro = library.record(library.FindMacroByName(u"Hello")).action;
    // Press, delay, release of one key; delay; press, delay, release of another (wtype's keys
    // carry its own keymap's key codes, whose positions name them).
    ASSERT_EQ(macro.eventCount, 7) << macro.eventCount;
    EXPECT_FALSE(IsDelayEvent(macro.event(0)));
    EXPECT_TRUE(IsDelayEvent(macro.event(1)));
    EXPECT_EQ(macro.event(2), macro.event(0) | 0x4000);
    EXPECT_TRUE(IsDelayEvent(macro.event(3)));
    EXPECT_FALSE(IsDelayEvent(macro.event(4)));
    EXPECT_NE(macro.event(4), macro.event(0));
    EXPECT_TRUE(IsDelayEvent(macro.event(5)));
    EXPECT_EQ(macro.event(6), macro.event(4) | 0x4000);
    EXPECT_NEAR(DelayOf(macro.event(1)), 300, 120);
    EXPECT_NEAR(DelayOf(macro.event(3)), 250, 120);
    EXPECT_NEAR(DelayOf(macro.event(5)), 100, 100);

    // Apply on the main window: the mouse holds the macro.
    KeyBlocks blocks{};
    const auto written = [&] { return readKeyBlocks(memory, blocks) && blocks[3].layer[0].kind() == kKindMacro; };
    clickMain({734, 669});
    if (!QTest::qWaitFor(written, 3000))
        clickMain({734, 669});
    ASSERT_TRUE(QTest::qWaitFor(written, 10000)) << run.log.toStdString();
    EXPECT_TRUE(blocks[3].layer[0].sameEvents(macro));
}
