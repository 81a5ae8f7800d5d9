// The assignment page end to end: real clicks and key presses on the rendered window of qtx-k27
// inside k27-sim. A key's function chosen in the button-function menu reaches the simulated
// mouse's memory on Apply, and the mouse reporting that key starts the program bound to it.
#include "program_run.h"

#include "formats/k27/key_block.h"
#include "formats/k27/settings_block.h"
#include "formats/menu/function_catalogue.h"

#include <cstring>

namespace {

// Points of the main window (window coordinates): the page tabs, the assignment page's items on
// "Page Pos" (220, 126), the apply bar and the language item.
constexpr int kPageX = 220, kPageY = 126;
const QPoint kAssignmentTab(848, 74);
const QPoint kApply(734, 669);
const QPoint kLanguage(760, 24);
const QPoint kFnSelector(kPageX + 576, kPageY + 72);
// "Btn1"-"Btn4" on the left, "Btn5"-"Btn8" on the right, 64 pixels apart.
QPoint keyButton(int k)
{
    return {kPageX + (k < 4 ? 162 : 558), kPageY + 112 + 64 * (k % 4)};
}
// The message window and the editor are centred on the main window.
const QPoint kHintOk(480, 457);

void click(ProgramRun& run, QPoint p) { clickWindow(run, p.x(), p.y()); }

void keys(const QStringList& names)
{
    for (const QString& key : names) {
        xtool({QStringLiteral("key"), key});
        QTest::qWait(120);
    }
}

// The key blocks the simulated mouse keeps in its memory file.
bool readKeyBlocks(const QString& memoryFile, KeyBlocks& blocks)
{
    QFile file(memoryFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != static_cast<qsizetype>(sizeof(SettingsBlock) + sizeof(KeyBlocks) + 2))
        return false;
    std::memcpy(&blocks, bytes.constData() + sizeof(SettingsBlock), sizeof(KeyBlocks));
    return true;
}

QString describe(const ActionBlock& a)
{
    QString events;
    for (std::size_t i = 0; i < a.usedEvents(); ++i)
        events += QStringLiteral(" %1").arg(a.event(i), 4, 16, QLatin1Char('0'));
    return QStringLiteral("kind %1 code %2 repeat %3 count %4:%5")
        .arg(a.kindFlags).arg(a.functionCode).arg(a.repeat).arg(a.eventCount).arg(events);
}

}  // namespace

TEST(ButtonsEndToEnd, KeysGetTheirFunctionsAndTheMouseStartsTheProgram)
{
    ProgramRun run(QStringLiteral("buttons"));
    run.logRules = QStringLiteral("qtx.shell.debug=true;qtx.buttons.debug=true");
    // The mouse's memory file, kept by k27-sim (and, being no program, refused as one).
    const QString memory = run.dir.path() + QStringLiteral("/mouse.bin");
    const QString marker = run.dir.path() + QStringLiteral("/started");
    const QString program = run.dir.path() + QStringLiteral("/start-me");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toLocal8Bit());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    click(run, kAssignmentTab);
    run.screenshot(QStringLiteral("1-assignment-page"));

    // The only "Left Click" key: the hint, and nothing else.
    qsizetype mark = run.logSize();
    click(run, keyButton(0));
    run.screenshot(QStringLiteral("2-left-click-hint"));
    click(run, kHintOk);
    QTest::qWait(300);
    EXPECT_EQ(run.log.mid(mark).count(QStringLiteral("qtx.buttons")), 0) << run.log.mid(mark).toStdString();

    // Key 3: "Button off", the last entry of the menu.
    click(run, keyButton(2));
    run.screenshot(QStringLiteral("3-menu"));
    keys({QStringLiteral("Up"), QStringLiteral("Return")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("key 2 entry KeyDisabled assigned"), mark)) << run.log.toStdString();

    // Key 4: "Launch Program", the second entry. A file that is not a program is refused with a
    // message and the editor stays open; then the program is typed into the editor's box.
    click(run, keyButton(3));
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    QTest::qWait(500);
    xtool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), memory});
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("refused as a program"), mark)) << run.log.toStdString();
    run.screenshot(QStringLiteral("4-not-a-program"));
    click(run, kHintOk);
    QTest::qWait(300);
    keys({QStringLiteral("ctrl+a")});
    xtool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), program});
    run.screenshot(QStringLiteral("5-program-editor"));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("key 3 entry AssignLaunch assigned"), mark)) << run.log.toStdString();
    run.screenshot(QStringLiteral("6-assigned"));

    click(run, kApply);
    KeyBlocks blocks{};
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return readKeyBlocks(memory, blocks) && blocks[3].layer[0].functionCode == kFunctionLaunchProgram;
    }, 10000)) << run.log.toStdString();
    const ActionBlock off = CatalogueBlock(kRowButtonOff);
    EXPECT_EQ(describe(blocks[2].layer[0]), describe(off));
    ActionBlock launch = CatalogueBlock(kRowAssignLaunch);
    launch.setEvent(0, 0x3083);
    EXPECT_EQ(describe(blocks[3].layer[0]), describe(launch));
    EXPECT_EQ(blocks[0].layer[0].functionCode, kFunctionLeftClick);
    for (const KeyBlock& block : blocks)
        EXPECT_TRUE(block.checksumValid());

    // The mouse reports key 0x83: the program starts.
    run.send(QStringLiteral("key 0 0x83"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000)) << run.log.toStdString();
}

TEST(ButtonsEndToEnd, FnLayerAndLanguages)
{
    ProgramRun run(QStringLiteral("buttons-fn"));
    run.logRules = QStringLiteral("qtx.shell.debug=true;qtx.buttons.debug=true;qtx.macro.debug=true");
    run.start(1);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    click(run, kAssignmentTab);

    // Key 5 becomes the FN key ("FN" is the last entry but one); the FN layer opens.
    const qsizetype mark = run.logSize();
    click(run, keyButton(4));
    keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("key 4 entry Shift assigned"), mark)) << run.log.toStdString();
    click(run, kFnSelector);
    run.screenshot(QStringLiteral("en-1-fn-layer"));

    // In the FN layer key 1 ("Left Click" in the normal layer) opens the menu too; "FN" is not
    // offered there: the last entry but one is "Combo Key".
    click(run, keyButton(0));
    run.screenshot(QStringLiteral("en-2-fn-layer-menu"));
    keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")});
    // The key-repeat window opens (its key box takes every key, Esc too): its "Cancel".
    const QRegularExpression shown(QStringLiteral("macro window at \"(\\d+),(\\d+)\" mode 2"));
    ASSERT_TRUE(run.waitForLog(shown.pattern(), mark)) << run.log.toStdString();
    run.screenshot(QStringLiteral("en-3-key-repeat"));
    const QRegularExpressionMatch at = shown.match(run.log, mark);
    xtool({QStringLiteral("mousemove"), QString::number(at.captured(1).toInt() + 348),
           QString::number(at.captured(2).toInt() + 334), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("key 8 entry KeyboardRepeat"), mark)) << run.log.toStdString();

    // German: the layer shown, the normal layer, the menu and the program editor.
    click(run, kLanguage);
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    run.screenshot(QStringLiteral("de-1-fn-layer"));
    click(run, kFnSelector);
    run.screenshot(QStringLiteral("de-2-assignment-page"));
    click(run, keyButton(3));
    run.screenshot(QStringLiteral("de-3-menu"));
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    run.screenshot(QStringLiteral("de-4-program-editor"));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("key 3 entry AssignLaunch unchanged"), mark)) << run.log.toStdString();
    click(run, keyButton(2));
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    run.screenshot(QStringLiteral("de-5-text-editor"));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("key 2 entry AssignString unchanged"), mark)) << run.log.toStdString();
}
