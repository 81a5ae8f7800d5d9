// The macro manager end to end: qtx-k27 inside k27-sim, real clicks and real key presses on the X
// server. A macro recorded from the keyboard (the X server's record of it) reaches the simulated
// mouse on Apply and the macro library file; the keys typed while recording reach no other client,
// not even one that has them as its shortcut keys.
#include "program_run.h"

#include "mouse_memory.h"

#include "formats/k27/key_block.h"
#include "formats/k27/settings_block.h"
#include "formats/macro/macro_library.h"

#include "other_x_client.h"

#include <cstring>

namespace {

const QPoint kAssignmentTab(848, 74);
const QPoint kApply(734, 669);
constexpr int kPageX = 220, kPageY = 126;
QPoint keyButton(int k)
{
    return {kPageX + (k < 4 ? 162 : 558), kPageY + 112 + 64 * (k % 4)};
}
// Items of "skin_macro_manager.ini" (window coordinates).
const QPoint kNameBox(140, 434), kNew(78, 471), kStart(323, 471), kOk(806, 566);

void xkey(const char* action, const char* key)
{
    xtool({QLatin1String(action), QLatin1String(key)});
}


}  // namespace

TEST(MacroEndToEnd, RecordedMacroReachesTheMouseAndTheLibrary)
{
    ProgramRun run(QStringLiteral("macro"));
    run.logRules = QStringLiteral("qtx.shell.debug=true;qtx.buttons.debug=true;qtx.macro.debug=true");
    const QString memory = run.dir.path() + QStringLiteral("/mouse.bin");
    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    clickWindow(run, kAssignmentTab.x(), kAssignmentTab.y());

    // Key 4's menu: the first entry is the macro manager.
    const qsizetype mark = run.logSize();
    clickWindow(run, keyButton(3).x(), keyButton(3).y());
    xtool({QStringLiteral("key"), QStringLiteral("Down")});
    QTest::qWait(120);
    xtool({QStringLiteral("key"), QStringLiteral("Return")});
    const qsizetype shown = run.waitForLog(QStringLiteral("macro window at \"(\\d+),(\\d+)\" mode 3"), mark);
    ASSERT_GT(shown, 0) << run.log.toStdString();
    const QRegularExpressionMatch at =
        QRegularExpression(QStringLiteral("macro window at \"(\\d+),(\\d+)\"")).match(run.log, mark);
    const QPoint origin(at.captured(1).toInt(), at.captured(2).toInt());
    // A click as a window manager would give it: the window under the pointer gets the focus.
    auto click = [&](QPoint p) {
        xtool({QStringLiteral("mousemove"), QString::number(origin.x() + p.x()), QString::number(origin.y() + p.y())});
        const QString shell = xtool({QStringLiteral("getmouse"), QStringLiteral("--shell")});
        const QString window = QRegularExpression(QStringLiteral("WINDOW=(\\d+)")).match(shell).captured(1);
        if (!window.isEmpty())
            xtool({QStringLiteral("windowfocus"), window});
        QTest::qWait(250);
        xtool({QStringLiteral("click"), QStringLiteral("1")});
        QTest::qWait(200);
    };

    // A new macro named in the name box.
    click(kNameBox);
    xtool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("Hello")});
    click(kNew);
    run.screenshot(QStringLiteral("1-new-macro"));

    // Another client has A and B as shortcut keys while the keys are recorded.
    OtherXClient shortcuts;
    ASSERT_TRUE(shortcuts.connected());
    shortcuts.grabKeys({"a", "b"});
    click(kStart);
    ASSERT_GT(run.waitForLog(QStringLiteral("recording started, keys from the hook: true keyboard grabbed: true"), mark),
              0)
        << run.log.toStdString();
    EXPECT_FALSE(shortcuts.canGrabKeyboard()) << "the keyboard is not held while recording";
    xkey("keydown", "a");
    QTest::qWait(250);
    xkey("keyup", "a");
    QTest::qWait(350);
    xkey("keydown", "b");
    QTest::qWait(120);
    xkey("keyup", "b");
    QTest::qWait(200);
    run.screenshot(QStringLiteral("2-recorded"));
    // Back in the macro window: the skin takes the press that comes with its activation as no
    // click, so the user may need a second one.
    click(kStart);
    if (run.waitForLog(QStringLiteral("recording stopped with \\d+ rows"), mark, 1500) == 0)
        click(kStart);
    ASSERT_GT(run.waitForLog(QStringLiteral("recording stopped with \\d+ rows"), mark), 0) << run.log.toStdString();
    EXPECT_EQ(shortcuts.presses(), 0) << "the recorded keys reached another client";
    // Once the recording has stopped, the keyboard is free again and the same key reaches the
    // other client.
    ASSERT_GT(run.waitForLog(QStringLiteral("keyboard grab released"), mark), 0) << run.log.toStdString();
    EXPECT_TRUE(shortcuts.canGrabKeyboard());
    xkey("key", "a");
    EXPECT_TRUE(QTest::qWaitFor([&] { return shortcuts.presses() == 1; }, 3000));
    click(kOk);
    ASSERT_GT(run.waitForLog(QStringLiteral("key 3 entry MacroManagement assigned"), mark), 0) << run.log.toStdString();

    run.screenshot(QStringLiteral("3-assigned"));
    // Apply on the main window, which gets the focus back as a window manager would give it.
    KeyBlocks blocks{};
    const auto written = [&] { return readKeyBlocks(memory, blocks) && blocks[3].layer[0].kind() == kKindMacro; };
    xtool({QStringLiteral("windowfocus"), run.visibleWindow()});
    QTest::qWait(250);
    clickWindow(run, kApply.x(), kApply.y());
    if (!QTest::qWaitFor(written, 3000))
        clickWindow(run, kApply.x(), kApply.y());
    ASSERT_TRUE(QTest::qWaitFor(written, 10000)) << run.log.toStdString();
    const ActionBlock& macro = blocks[3].layer[0];
    ASSERT_EQ(macro.eventCount, 7);
    EXPECT_EQ(macro.event(0), 0x0004);  // A pressed
    EXPECT_TRUE(IsDelayEvent(macro.event(1)));
    EXPECT_EQ(macro.event(2), 0x4004);  // A released
    EXPECT_TRUE(IsDelayEvent(macro.event(3)));
    EXPECT_EQ(macro.event(4), 0x0005);  // B pressed
    EXPECT_TRUE(IsDelayEvent(macro.event(5)));
    EXPECT_EQ(macro.event(6), 0x4005);  // B released
    // The delays are the measured pauses (the X server's times).
    EXPECT_NEAR(DelayOf(macro.event(1)), 250, 120);
    EXPECT_NEAR(DelayOf(macro.event(3)), 350, 120);
    EXPECT_NEAR(DelayOf(macro.event(5)), 120, 100);

    MacroLibrary library(std::filesystem::path(run.configFolder().toStdString()) / "macro.qel");
    library.LoadMacroLibrary();
    const int index = library.FindMacroByName(u"Hello");
    ASSERT_GE(index, 0);
    EXPECT_TRUE(library.record(index).action.sameEvents(macro));
}
