// The macro window's modes that edit one key and the macro selection: what they show, what the
// clicks and keys do, and the exact ActionBlock each one gives.
#include "form_setup_rig.h"

#include "platform/ui/center_edit.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

using Events = std::vector<MacroEvent>;

namespace {

// The hook reports set-1 scan codes, but captured keys and events carry other codes: 0x1E arrives
// as 0x0004, 0x25 as 0x000E and 0x72 as 0x0090. The tests send the first kind and expect the
// second.
constexpr int kScanA = 0x1E, kScanK = 0x25, kScanKana = 0x72;

// Reads the rows from the open editor, so a test can check them before Ok. EventsOf() reads the
// ActionBlock instead, which shows what was handed back.
Events rowsOf(const TFormSetup& form)
{
    Events words;
    for (int i = 0; i < form.rowCount(); ++i)
        words.push_back(form.rowWord(i));
    return words;
}

// The generated skins in folder, with the manager's skin given these extra item lines (the other
// files are links to the generated ones); the folder with a trailing '/'.
QString managerSkinWith(const QTemporaryDir& folder, const QString& skins, const QStringList& itemLines)
{
    // File names are appended straight to this path and to skins, so both need their trailing '/'.
    // The result goes back into Services::skinsFolder, which has the same form.
    const QString out = folder.path() + QLatin1Char('/');
    const QString manager = QStringLiteral("skin_macro_manager.ini");
    // The manager's skin is left out of the links because it is written anew below. Opening a link
    // of that name for writing would write through to the generated skin that the other tests use.
    for (const QFileInfo& file : QDir(skins).entryInfoList(QDir::Files)) {
        if (file.fileName() != manager)
            QFile::link(file.absoluteFilePath(), out + file.fileName());
    }
    QFile in(skins + manager);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    // The replacement starts with the section header again because replace() takes the matched
    // header away. The extra items so land directly below it, as Extra0=..., Extra1=... and so on,
    // inside the section that lists the items.
    QByteArray extra = "[BUTTONPOS]\n";
    for (int i = 0; i < itemLines.size(); ++i)
        extra += "Extra" + QByteArray::number(i) + '=' + itemLines[i].toUtf8() + '\n';
    text.replace("[BUTTONPOS]\n", extra);
    // The file is closed by the destructor when the function returns, so the text is flushed to
    // disk before the caller opens a window with this folder.
    QFile outFile(out + manager);
    EXPECT_TRUE(outFile.open(QIODevice::WriteOnly));
    outFile.write(text);
    return out;
}

}  // namespace

// The key box takes Esc as a key; Esc a second time leaves it (its hint says so), and Esc on the
// window's items is then its Cancel.
TEST(FormSetup, EscTwiceLeavesTheKeyBoxAndEscThenCancels)
{
    constexpr int kScanEscape = 0x01;
    FormSetupRig rig;
    MacroRecord record = RecordOfKind(kKindKeyCombination);
    const MacroRecord before = record;
    const int result = rig.run("skin_shortcut.ini", kModeKeyCombination, record, [&] {
        ASSERT_TRUE(rig.form.TntCenterEditKeyboard->hasFocus());
        EXPECT_FALSE(rig.form.TntCenterEditKeyboard->toolTip().isEmpty());
        rig.key(kScanEscape, true, 1000);
        rig.key(kScanEscape, false, 1100);
        EXPECT_EQ(rig.form.capturedKey(), 0x0029);  // Esc is the key
        EXPECT_TRUE(rig.form.TntCenterEditKeyboard->hasFocus());
        EXPECT_TRUE(rig.form.isRunning());
        rig.key(kScanEscape, true, 1200);
        rig.key(kScanEscape, false, 1300);
        EXPECT_EQ(rig.form.capturedKey(), 0x0029);
        EXPECT_FALSE(rig.form.TntCenterEditKeyboard->hasFocus());
        EXPECT_FALSE(rig.form.TakesKeys());
        EXPECT_TRUE(rig.form.isRunning());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);  // as Cancel leaves it
}

// Traces one combination from the clicks to the stored events. The two modifier clicks and the
// hook's K give five event slots: 0x0100 for Ctrl, 0x0200 for Shift, two zeros for the modifiers
// left off, and 0x000E for the key in slot 4.
TEST(FormSetup, KeyCombinationCtrlShiftK)
{
    FormSetupRig rig;
    MacroRecord record = RecordOfKind(kKindKeyCombination);
    // run() returns when the window has closed, and the lambda works while it is open. Capturing
    // by reference is therefore sound, and the record may be checked as soon as run() is back. The
    // result is 1 when Ok gives an action and 2 when there is none.
    const int result = rig.run("skin_shortcut.ini", kModeKeyCombination, record, [&] {
        EXPECT_EQ(rig.item("Caption Title")->text, QStringLiteral("Combo Key"));
        EXPECT_EQ(rig.item("None")->text, QStringLiteral("NONE"));
        EXPECT_TRUE(rig.form.TntCenterEditKeyboard->isVisible());
        EXPECT_TRUE(rig.form.TntCenterEditKeyboard->hasFocus()) << "the key box takes the keys" << rig.form.isActiveWindow() << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none") << rig.form.TntCenterEditKeyboard->isVisible();
        EXPECT_TRUE(rig.form.TakesKeys());
        rig.click("Ctrl");
        rig.click("Shift");
        // KeyboardHookEvent() returning true means the key goes no further. The release is sent as
        // well, so the stroke is complete before the box and the captured code are read.
        EXPECT_TRUE(rig.key(kScanK, true, 1000)) << "a key for the key box is swallowed";
        rig.key(kScanK, false, 1100);
        EXPECT_EQ(rig.form.TntCenterEditKeyboard->text(), QStringLiteral("K"));
        EXPECT_EQ(rig.form.capturedKey(), 0x000E);
        EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("Ctrl")));
        // Capturing a key does not end the window; it takes the click on Ok to do that.
        EXPECT_TRUE(rig.form.isRunning());
        rig.click("Ok");
    });
    ASSERT_EQ(result, 1);
    // The rig notes the depth before the lambda starts, so 1 here and 0 afterwards show that
    // setModal(true) came before the window was shown and was matched by one setModal(false).
    EXPECT_EQ(rig.depthWhileShown, 1);
    EXPECT_EQ(rig.modalDepth, 0);
    // Slots keep their places even when a modifier is off: the zeros in slots 2 and 3 stay, and
    // the key is found in slot 4 whatever the modifiers are.
    EXPECT_EQ(EventsOf(record.action), (Events{0x0100, 0x0200, 0, 0, 0x000E}));
    EXPECT_EQ(record.action.kind(), kKindKeyCombination);
    EXPECT_EQ(record.action.repeat, 0);
    EXPECT_EQ(record.modifierOn, (std::array<std::uint8_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(record.noModifier, 0);
    // This has to stop the test on an empty list, because back() below may not be called on an
    // empty vector.
    ASSERT_FALSE(rig.hookCalls.empty());
    EXPECT_TRUE(std::find(rig.hookCalls.begin(), rig.hookCalls.end(), true) != rig.hookCalls.end())
        << "the key-combination window asks for the hook";
    EXPECT_FALSE(rig.hookCalls.back()) << "and gives it up when it closes";
}

// Loads a stored combination and clicks None three times. The first click unticks and disables the
// modifiers, the second brings back Ctrl and Alt, and the third switches them off again, so Ok is
// pressed with None on.
TEST(FormSetup, KeyCombinationLoadsAndHandlesNone)
{
    FormSetupRig rig;
    MacroRecord record = RecordOfKind(kKindKeyCombination);
    record.action.setEvent(0, 0x0100);
    record.action.setEvent(2, 0x0400);
    record.action.setEvent(4, 0x003A);  // F1
    record.action.eventCount = 5;
    // The modifiers are given twice, as event words and as these marks: Ctrl is slot 0 with mark
    // 0, and Alt is slot 2 with mark 2. A record set up by hand should keep the two in step.
    record.modifierOn = {1, 0, 1, 0};
    const int result = rig.run("skin_shortcut.ini", kModeKeyCombination, record, [&] {
        EXPECT_EQ(rig.form.TntCenterEditKeyboard->text(), QStringLiteral("F1"));
        EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("Ctrl")));
        EXPECT_FALSE(rig.form.skin()->IsChecked(QStringLiteral("Shift")));
        EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("Alt")));
        rig.click("None");
        for (const char* m : {"Ctrl", "Shift", "Alt", "Win+"}) {
            EXPECT_FALSE(rig.form.skin()->IsChecked(QLatin1String(m))) << m;
            EXPECT_FALSE(rig.form.skin()->IsEnabled(QLatin1String(m))) << m;
        }
        rig.click("None");
        EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("Ctrl"))) << "the remembered choice returns";
        EXPECT_TRUE(rig.form.skin()->IsEnabled(QStringLiteral("Win+")));
        rig.click("None");
        rig.click("Ok");
    });
    ASSERT_EQ(result, 1);
    // The block still has five slots with None on. The modifier slots are cleared rather than
    // removed, so the key keeps slot 4.
    EXPECT_EQ(EventsOf(record.action), (Events{0, 0, 0, 0, 0x003A})) << "None: the key alone";

    // None and no key: nothing to give.
    MacroRecord empty = RecordOfKind(kKindKeyCombination);
    // With noModifier set and no key stored, Ok has nothing to build an action from. The result
    // must be 2, and the byte comparison checks that the caller's record was not touched on the
    // way.
    empty.noModifier = 1;
    const MacroRecord before = empty;
    EXPECT_EQ(rig.run("skin_shortcut.ini", kModeKeyCombination, empty, [&] { rig.click("Ok"); }), 2);
    EXPECT_EQ(std::memcmp(&empty, &before, sizeof empty), 0);
}

// Covers the button menu, the limits of the two number boxes, and the press, delay, release, delay
// pattern that a repeating click is stored as.
TEST(FormSetup, MouseButtonRepeatRightButtonSpeedCount)
{
    FormSetupRig rig;
    MacroRecord record = RecordOfKind(kKindMouseRepeat);
    const int result = rig.run("skin_fire_button.ini", kModeMouseRepeat, record, [&] {
        EXPECT_EQ(rig.item("Caption Title")->text, QStringLiteral("Mouse click"));
        EXPECT_EQ(rig.item("btn")->text, QStringLiteral("LB Click"));
        // The rig answers the menu while click() is still running, so the tag must be set
        // beforehand. It stays in force for later menus until it is changed.
        rig.menuChoice = 1;
        rig.click("btn");
        EXPECT_EQ(rig.menuCaptions, (QStringList{"LB Click", "RB Click", "MB Click"}));
        EXPECT_EQ(rig.item("btn")->text, QStringLiteral("RB Click"));
        // The speed box keeps 1-255, the count box 0-255.
        rig.form.CenterEditSpeed->setText(QStringLiteral("0"));
        // The limits apply to text set by code too: 0 is raised to 1 and 300 is lowered to 255.
        // The count box below accepts 0, so the two boxes differ in their lower limit.
        EXPECT_EQ(rig.form.CenterEditSpeed->text(), QStringLiteral("1"));
        rig.form.CenterEditSpeed->setText(QStringLiteral("300"));
        EXPECT_EQ(rig.form.CenterEditSpeed->text(), QStringLiteral("255"));
        rig.form.CenterEditSpeed->setText(QStringLiteral("30"));
        rig.form.CenterEditRepeat->setText(QStringLiteral("0"));
        EXPECT_EQ(rig.form.CenterEditRepeat->text(), QStringLiteral("0"));
        rig.form.CenterEditRepeat->setText(QStringLiteral("7"));
        rig.click("Ok");
    });
    ASSERT_EQ(result, 1);
    // Speed 30 is 0x1E, and a delay word is 0xC000 plus the number, hence 0xC01E. The release is
    // the press with 0x4000 added: 0x2002 becomes 0x6002. The same delay follows both, so the
    // presses and releases are evenly spaced.
    EXPECT_EQ(EventsOf(record.action), (Events{0x2002, 0xC01E, 0x6002, 0xC01E}));
    EXPECT_EQ(record.action.repeat, 7);

    // Loaded again: the middle button, speed and count show.
    record.action.setEvent(0, 0x2004);
    // Only event 0 was changed to the middle button, while event 2 still holds 0x6002. The caption
    // must therefore come from the first event of the block.
    const int again = rig.run("skin_fire_button.ini", kModeMouseRepeat, record, [&] {
        EXPECT_EQ(rig.item("btn")->text, QStringLiteral("MB Click"));
        EXPECT_EQ(rig.form.CenterEditSpeed->text(), QStringLiteral("30"));
        EXPECT_EQ(rig.form.CenterEditRepeat->text(), QStringLiteral("7"));
        rig.click("Cancel");
    });
    EXPECT_EQ(again, 2);
}

// The keyboard counterpart of the mouse test: an empty box gives no result, a captured key gives
// the four-event pattern, and opening the result again shows the same key.
TEST(FormSetup, KeyRepeat)
{
    FormSetupRig rig;
    MacroRecord record = RecordOfKind(kKindKeyRepeat);
    // The same record is used again for the next run, so this refused Ok must not leave anything
    // behind in it that would show up there.
    const int empty = rig.run("skin_fire_keyboard.ini", kModeKeyRepeat, record, [&] { rig.click("Ok"); });
    EXPECT_EQ(empty, 2) << "no key: no result";
    const int result = rig.run("skin_fire_keyboard.ini", kModeKeyRepeat, record, [&] {
        EXPECT_EQ(rig.item("Caption Title")->text, QStringLiteral("Keyboard keys"));
        EXPECT_TRUE(rig.form.TntCenterEditKeyboard->hasFocus());
        rig.key(kScanA, true, 10);
        rig.key(kScanA, false, 20);
        EXPECT_EQ(rig.form.TntCenterEditKeyboard->text(), QStringLiteral("A"));
        rig.form.CenterEditSpeed->setText(QStringLiteral("12"));
        rig.form.CenterEditRepeat->setText(QStringLiteral("3"));
        rig.click("Ok");
    });
    ASSERT_EQ(result, 1);
    // Speed 12 is 0x0C, so both delays are 0xC00C. The key's release is 0x0004 plus 0x4000, which
    // makes 0x4004. The count is kept apart from the events, in action.repeat.
    EXPECT_EQ(EventsOf(record.action), (Events{0x0004, 0xC00C, 0x4004, 0xC00C}));
    EXPECT_EQ(record.action.repeat, 3);
    const int loaded = rig.run("skin_fire_keyboard.ini", kModeKeyRepeat, record, [&] {
        EXPECT_EQ(rig.form.TntCenterEditKeyboard->text(), QStringLiteral("A"));
        // The box shows a name, but the code behind it must be restored as well, because Ok builds
        // the events from a key code and not from the text.
        EXPECT_EQ(rig.form.capturedKey(), 0x0004);
        rig.click("Exit");
    });
    EXPECT_EQ(loaded, 2);
}

// Picks the same macro once for each loop choice and checks how the choice is stored. Times and
// Always both leave repeat at 1 and differ only in kRepeatUntilPressFlag, while Break is told by a
// repeat of 0, so neither field is enough by itself.
TEST(FormSetup, MacroSelectionWithEachLoopChoice)
{
    FormSetupRig rig;
    rig.writeLibrary({u"First", u"Fire&Move", u"Third"});
    const struct {
        const char* radio;
        std::uint8_t repeat;
        bool untilPress;
    } cases[] = {{"Repeat Times", 1, false}, {"Repeat Always", 1, true}, {"Repeat Break", 0, false}};
    // A fresh record for each pass keeps the flag or count of the previous choice from leaking
    // into the next one.
    for (const auto& c : cases) {
        MacroRecord record = RecordOfKind(kKindMacro);
        record.loopTimes = 1;
        record.repeatCount = 1;
        const int result = rig.run("skin_select_macro.ini", kModeMacroSelect, record, [&] {
            EXPECT_EQ(rig.item("Caption Title")->text, QStringLiteral("Select a macro"));
            // The tag is the macro's place in the library, counted from 0, so 1 picks the second
            // name.
            rig.menuChoice = 1;
            rig.click("Macro Select");
            // Qt menus take a single '&' as the mark of a shortcut letter, so the menu text
            // doubles it. The item's caption and the stored name keep the single one.
            EXPECT_EQ(rig.menuCaptions, (QStringList{"First", "Fire&&Move", "Third"}));
            EXPECT_EQ(rig.item("Macro Select")->text, QStringLiteral("Fire&Move"));
            rig.click(c.radio);
            rig.click("Ok");
        });
        ASSERT_EQ(result, 1) << c.radio;
        EXPECT_EQ(record.displayName(), u"Fire&Move");
        // These are the events writeLibrary() gave the macro, with its 50 ms delay as 0xC032. The
        // record passed in had none, so they were copied from the library.
        EXPECT_EQ(EventsOf(record.action), (Events{0x0004, 0xC032, 0x4004})) << c.radio;
        EXPECT_EQ(record.action.kind(), kKindMacro);
        EXPECT_EQ(record.action.repeat, c.repeat) << c.radio;
        EXPECT_EQ((record.action.kindFlags & kRepeatUntilPressFlag) != 0, c.untilPress) << c.radio;
    }

    // Opened on a key that holds a library macro, the macro and its loop choice show.
    MacroRecord held = RecordOfKind(kKindMacro);
    // The record holds a name but no events, so it is the name that leads to library entry 2, the
    // third macro written.
    held.setName(u"Third");
    held.loopUntilRelease = 1;
    rig.run("skin_select_macro.ini", kModeMacroSelect, held, [&] {
        EXPECT_EQ(rig.form.selectedMacro(), 2);
        EXPECT_EQ(rig.item("Macro Select")->text, QStringLiteral("Third"));
        EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("Repeat Break")));
        rig.click("Cancel");
    });
    // Nothing chosen: no result.
    MacroRecord none = RecordOfKind(kKindMacro);
    EXPECT_EQ(rig.run("skin_select_macro.ini", kModeMacroSelect, none, [&] { rig.click("Ok"); }), 2);
}

// Neither case may open a window: the first has no library file because writeLibrary() was not
// called, and the second names a skin that does not exist. A refused open leaves its windowShown
// handler connected, since the signal never came, so a later run on this rig would count it as
// well.
TEST(FormSetup, RefusesWithoutLibraryOrSkin)
{
    FormSetupRig rig;
    MacroRecord record = RecordOfKind(kKindMacro);
    EXPECT_EQ(rig.run("skin_select_macro.ini", kModeMacroSelect, record, [] {}), 2);
    EXPECT_EQ(rig.run("no_such_skin.ini", kModeKeyCombination, record, [] {}), 2);
    EXPECT_EQ(rig.shown, 0) << "neither window was shown";
    // A refusal must leave the main window usable, so calls to setModal, if there are any, have to
    // cancel out.
    EXPECT_EQ(rig.modalDepth, 0);
}

// Every mode filled in, in English and German (pictures saved when QTX_SHOT_DIR is set): the
// captions fit their items.
TEST(FormSetup, CaptionsInEnglishAndGerman)
{
    // The language is bound into services.text when the rig is built, so each language needs a rig
    // of its own. That also restarts the shown counter, which is checked at the end of the loop.
    for (TextLanguage language : {TextLanguage::English, TextLanguage::German}) {
        FormSetupRig rig(language);
        const QString suffix = language == TextLanguage::English ? QStringLiteral("_en") : QStringLiteral("_de");
        rig.writeLibrary({u"Reload", u"Combo-1"});
        MacroRecord combo = RecordOfKind(kKindKeyCombination);
        combo.action.setEvent(0, 0x0100);
        combo.action.setEvent(4, 0x000E);
        combo.action.eventCount = 5;
        combo.modifierOn = {1, 0, 0, 0};
        // The lambda clicks nothing, so run() closes the window after it. The results of these
        // runs are not checked because only the captions matter here.
        rig.run("skin_shortcut.ini", kModeKeyCombination, combo, [&] {
            rig.snap("mode0" + suffix);
            rig.expectNothingTruncated("mode0" + suffix);
        });
        MacroRecord fire = RecordOfKind(kKindMouseRepeat);
        fire.action.setEvent(0, 0x2002);
        fire.action.setEvent(1, 0xC014);
        fire.action.repeat = 5;
        rig.run("skin_fire_button.ini", kModeMouseRepeat, fire, [&] {
            rig.snap("mode1" + suffix);
            rig.expectNothingTruncated("mode1" + suffix);
        });
        MacroRecord keys = RecordOfKind(kKindKeyRepeat);
        keys.action.setEvent(0, 0x0004);
        keys.action.setEvent(1, 0xC014);
        rig.run("skin_fire_keyboard.ini", kModeKeyRepeat, keys, [&] {
            rig.snap("mode2" + suffix);
            rig.expectNothingTruncated("mode2" + suffix);
        });
        MacroRecord pick = RecordOfKind(kKindMacro);
        pick.setName(u"Reload");
        pick.loopTimes = 1;
        rig.run("skin_select_macro.ini", kModeMacroSelect, pick, [&] {
            rig.snap("mode4" + suffix);
            rig.expectNothingTruncated("mode4" + suffix);
        });
        MacroRecord manage = pick;
        manage.recordFlags = 0x05;
        // Fills the block to its last slot with a repeating group of five words: press A, 100 ms
        // (0xC064), release A, then a mouse button's press 0x2001 and release 0x6001. The list so
        // shows key, delay and mouse rows at its full length of 125.
        for (std::size_t i = 0; i < ActionBlock::kMaxEvents; ++i) {
            const MacroEvent words[] = {0x0004, 0xC064, 0x4004, 0x2001, 0x6001};
            manage.action.setEvent(i, words[i % 5]);
        }
        manage.action.eventCount = ActionBlock::kMaxEvents;
        rig.run("skin_macro_manager.ini", kModeMacroManager, manage, [&] {
            EXPECT_EQ(rig.form.rowCount(), 125);
            rig.form.TntListBoxMacroData->setCurrentRow(2);
            rig.snap("mode3" + suffix);
            rig.expectNothingTruncated("mode3" + suffix);
            // The insert page, for a recording and for a delay.
            rig.form.TntListBoxMacroData->setCurrentRow(3);
            rig.click("Macro_Item_Delete");  // room for an insert
            rig.form.TntListBoxMacroData->clearSelection();
            rig.form.TntListBoxMacroData->setCurrentRow(2);
            rig.click("Macro_Item_Insert");
            // A failed ASSERT leaves only the lambda, not the test. run() then finds the window
            // still open and closes it, so the test goes on instead of hanging.
            ASSERT_TRUE(rig.form.isInsertPageOpen());
            // The mode constants serve as the tags of the insert-mode menu, so the loop value can
            // be used directly as the answer. The second menu opens from the insert page itself,
            // hence the page passed to click().
            for (int mode : {TFormSetup::kInsertRecordBefore, TFormSetup::kInsertDelayAfterMode}) {
                rig.menuChoice = mode;
                rig.click("Insert Mode Select", rig.form.insertSkin());
                const QString name = QStringLiteral("insert%1").arg(mode) + suffix;
                rig.snap(name);
                rig.expectNothingTruncated(name);
            }
        });
        // Five windows were opened for this language. A lower number would mean that one was
        // refused and its captions were never looked at.
        EXPECT_EQ(rig.shown, 5);
    }
}

// The manager: a new macro, a recording with measured delays, Ok: the library file and the key
// hold it.
TEST(FormSetupManager, NewMacroRecordedAndSaved)
{
    // Starts with an empty library, so the new macro must get index 0. The name is typed before
    // New is clicked because New takes it from the box.
    FormSetupRig rig;
    MacroRecord record = RecordOfKind(kKindMacro);
    const int result = rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        EXPECT_EQ(rig.item("Caption Title")->text, QStringLiteral("Macro manager"));
        rig.form.TntEditMacroName->setText(QStringLiteral("Greeting"));
        rig.click("BUTTON_New");
        ASSERT_EQ(rig.form.selectedMacro(), 0);
        EXPECT_EQ(rig.form.editBuffer().displayName(), u"Greeting");
        rig.click("BUTTON_Start_Record");
        ASSERT_TRUE(rig.form.isRecording());
        EXPECT_EQ(rig.item("BUTTON_Start_Record")->text, QStringLiteral("STOP"));
        // The times are in milliseconds and the delays are their differences: 1300 - 1000 gives
        // 300. The repeated press at 1100 adds no row and does not restart the clock either, or
        // the delay would read 200.
        EXPECT_TRUE(rig.key(kScanA, true, 1000));
        rig.key(kScanA, true, 1100);  // auto-repeat: no row
        rig.key(kScanA, false, 1300);
        rig.key(kScanK, true, 9000);  // a long pause is cut to 5 s
        rig.key(kScanK, false, 9040);
        rig.click("BUTTON_Start_Record");
        EXPECT_FALSE(rig.form.isRecording());
        EXPECT_EQ(rig.item("BUTTON_Start_Record")->text, QStringLiteral("START"));
        // Four key rows and the three delays between them. No delay is written before the first
        // key or after the last one.
        ASSERT_EQ(rig.form.rowCount(), 7);
        const QStringList texts{"A", "300 ms", "A", "5000 ms", "K", "40 ms", "K"};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(rig.form.rowText(i), texts[i]) << i;
        // Stopping without a key leaves the events as they were.
        rig.click("BUTTON_Start_Record");
        rig.click("BUTTON_Start_Record");
        EXPECT_EQ(rig.form.rowCount(), 7);
        rig.click("Ok");
    });
    ASSERT_EQ(result, 1);
    // The delays in hex: 300 is 0x12C, giving 0xC12C; the pause of 7700 is cut to 5000, or 0x1388,
    // giving 0xD388; and 40 is 0x28, giving 0xC028.
    const Events expected{0x0004, 0xC12C, 0x4004, 0xD388, 0x000E, 0xC028, 0x400E};
    EXPECT_EQ(EventsOf(record.action), expected);
    EXPECT_EQ(record.action.kind(), kKindMacro);
    EXPECT_EQ(record.displayName(), u"Greeting");
    // A second library object reads the file from disk, so this checks what was saved and not what
    // the form still has in memory.
    MacroLibrary file(rig.form.Library().file());
    file.LoadMacroLibrary();
    ASSERT_EQ(file.count(), 1);
    EXPECT_EQ(file.record(0).displayName(), u"Greeting");
    EXPECT_EQ(EventsOf(file.record(0).action), expected);
}

// Goes through the two other delay choices in one window, then leaves by Cancel to show that
// recordings stay in the edit buffer until Ok.
TEST(FormSetupManager, FixedAndNoDelaysAndTheRowLimit)
{
    FormSetupRig rig;
    rig.writeLibrary({u"Long"});
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"Long");
    record.recordFlags = 0x05;
    record.fixedDelay.set(20);
    record.loopTimes = 1;
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_EQ(rig.form.selectedMacro(), 0);
        rig.click("BUTTON_Delay_ON_FIXED");
        rig.form.CenterEditFixedDelay->setText(QStringLiteral("1500"));
        // The fixed delay is held to at most 1000, whereas a measured one may reach 5000.
        EXPECT_EQ(rig.form.CenterEditFixedDelay->text(), QStringLiteral("1000"));
        rig.form.CenterEditFixedDelay->setText(QStringLiteral("35"));
        rig.click("BUTTON_Start_Record");
        rig.key(kScanA, true, 0);
        rig.key(kScanA, false, 4000);
        rig.click("BUTTON_Start_Record");
        // The key was held for 4000 ms, yet the row shows the 35 from the box: with fixed delays
        // the measured time is not used.
        EXPECT_EQ(rig.form.rowText(1), QStringLiteral("35 ms"));
        rig.click("BUTTON_Delay_OFF");
        rig.click("BUTTON_Start_Record");
        std::uint32_t t = 0;
        // Without delays a stroke gives two rows, so 70 strokes offer 140, more than the 125
        // allowed. The loop ends as soon as the form stops recording by itself.
        for (int i = 0; i < 70 && rig.form.isRecording(); ++i) {
            rig.key(i % 2 ? kScanA : kScanK, true, t += 10);
            rig.key(i % 2 ? kScanA : kScanK, false, t += 10);
        }
        EXPECT_FALSE(rig.form.isRecording()) << "recording stops at 125 rows";
        EXPECT_EQ(rig.form.rowCount(), 125);
        EXPECT_FALSE(rig.form.skin()->IsEnabled(QStringLiteral("BUTTON_Start_Record")));
        rig.click("Cancel");
    });
    MacroLibrary file(rig.form.Library().file());
    file.LoadMacroLibrary();
    // The count of 3 comes from writeLibrary(); the recordings made above would have left 125.
    EXPECT_EQ(file.record(0).action.eventCount, 3) << "Cancel leaves the library file as it was";
}

// Works on the rows press A, 50 ms, release A, and follows the selection through each step,
// because the buttons act on the selected row.
TEST(FormSetupManager, MoveDeleteAndDeleteAll)
{
    FormSetupRig rig;
    rig.writeLibrary({u"Edit"});
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"Edit");
    const int result = rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        EXPECT_EQ(rig.form.rowCount(), 0) << "the key's own copy shows first";
        rig.menuChoice = 0;
        rig.click("Macro_Select");
        ASSERT_EQ(rig.form.rowCount(), 3);  // A, 50 ms, A
        rig.form.TntListBoxMacroData->setCurrentRow(0);
        rig.click("Macro_Item_Up");
        EXPECT_EQ(rig.form.rowWord(0), 0x0004) << "the first row does not move up";
        rig.click("Macro_Item_Down");
        // Moving down swaps the press with the delay below it, and the selection goes along with
        // the press to row 1. The insert that follows depends on this, as it puts its delay before
        // the selected row.
        EXPECT_EQ(rig.form.rowWord(1), 0x0004);
        EXPECT_EQ(rig.form.rowWord(0), 0xC032);
        rig.click("Insert_Delay");
        EXPECT_EQ(rig.form.rowCount(), 4);
        EXPECT_EQ(rig.form.rowWord(1), 0xC014) << "a 20 ms delay before the selected row";
        // The new delay is selected after the insert, so this click removes it again and not the
        // key press. The events checked at the end show which of the rows went.
        rig.click("Macro_Item_Delete");
        EXPECT_EQ(rig.form.rowCount(), 3);
        // An answer of 1 is the rig's default; 2 stands for declining, so the rows must all
        // remain.
        rig.messageAnswer = 2;
        rig.click("Macro_Item_Delete_All");
        EXPECT_EQ(rig.form.rowCount(), 3) << "not confirmed";
        rig.click("Ok");
    });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(EventsOf(record.action), (Events{0xC032, 0x0004, 0x4004}));
}

// The repeat box, the delay mode, the fixed delay, the loop choice and the record mode belong to
// the editor, not to a macro: choosing another macro (menu or name list) keeps them.
TEST(FormSetupManager, SelectingAnotherMacroKeepsTheEditorSettings)
{
    FormSetupRig rig;
    rig.writeLibrary({u"One", u"Two"});
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"One");
    record.repeatCount = 7;
    record.recordFlags = 0x07;  // fixed delays, record after
    record.fixedDelay.set(250);
    record.loopUntilRelease = 1;
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_EQ(rig.form.selectedMacro(), 0);
        rig.form.CenterEditRepeat->setText(QStringLiteral("9"));
        // Run once after each way of choosing a macro, so both paths are held to the same list of
        // settings. The argument tells in a failure message which path it was.
        const auto expectKept = [&](const char* how) {
            EXPECT_EQ(rig.form.CenterEditRepeat->text(), QStringLiteral("9")) << how;
            EXPECT_EQ(rig.form.CenterEditFixedDelay->text(), QStringLiteral("250")) << how;
            EXPECT_EQ(rig.form.editBuffer().fixedDelay.get(), 250) << how;
            EXPECT_EQ(rig.form.editBuffer().recordFlags, 0x07) << how;
            EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("BUTTON_Delay_ON_FIXED"))) << how;
            EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("BUTTON_LoopTimes_Until_Release"))) << how;
            EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("Record After"))) << how;
        };
        rig.menuChoice = 1;
        rig.click("Macro_Select");
        ASSERT_EQ(rig.form.selectedMacro(), 1);
        EXPECT_EQ(rig.form.editBuffer().displayName(), u"Two");
        EXPECT_EQ(rowsOf(rig.form), (Events{0x0004, 0xC032, 0x4004}));
        expectKept("macro menu");
        QListWidget* names = rig.form.TntListBoxMacro;
        // The click goes to the viewport because that is the widget that gets a list's mouse
        // events, and visualItemRect() is given in its coordinates.
        QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(names->item(0)).center());
        ASSERT_EQ(rig.form.selectedMacro(), 0);
        EXPECT_EQ(rig.form.editBuffer().displayName(), u"One");
        expectKept("name list");
        rig.click("Ok");
    });
    // The typed count is kept in repeatCount even though the loop choice does not use it, while
    // action.repeat becomes 0. The number is so still there when the record is opened again.
    EXPECT_EQ(record.repeatCount, 9);
    EXPECT_EQ(record.action.repeat, 0) << "until release";
}

// Every event the hook reports for the "KANA/HANGUL" key is a whole stroke, whatever its
// transition, and a second one is never taken for auto-repeat.
TEST(FormSetupManager, EveryKanaEventIsAPressAndARelease)
{
    FormSetupRig rig;
    rig.writeLibrary({u"Kana"});
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"Kana");
    record.recordFlags = 0x05;
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        rig.click("BUTTON_Start_Record");
        ASSERT_TRUE(rig.form.isRecording());
        rig.key(kScanKana, true, 1000);
        rig.key(kScanKana, true, 1100);
        rig.key(kScanKana, false, 1300);
        rig.click("BUTTON_Start_Record");
        // Three reports give three whole strokes, each a press, a 10 ms delay (0xC00A) and a
        // release. The gaps between them are measured from report to report: 1100 - 1000 is 0xC064
        // and 1300 - 1100 is 0xC0C8, with the inner 10 ms not taken off.
        EXPECT_EQ(rowsOf(rig.form), (Events{0x0090, 0xC00A, 0x4090, 0xC064, 0x0090, 0xC00A, 0x4090, 0xC0C8, 0x0090,
                                            0xC00A, 0x4090}));
        rig.click("Cancel");
    });
}

// A skin with separate start and stop buttons and a delay toggle: the buttons follow the
// recording and the 125-row limit, the toggle follows and sets the delay choice.
TEST(FormSetupManager, SeparateStartAndStopButtonsAndTheDelayToggle)
{
    FormSetupRig rig;
    QTemporaryDir skins;
    rig.services.skinsFolder = managerSkinWith(skins, rig.services.skinsFolder,
                                               {QStringLiteral("BUTTON_Record_Start, 144,528,116,30"),
                                                QStringLiteral("BUTTON_Record_Stop, 20,564,116,30"),
                                                QStringLiteral("BUTTON_Delay_ON_OFF, 144,564,116,30")});
    // The form works with the services it was last given, so the new folder has to be handed over
    // before the window opens.
    rig.form.setServices(rig.services);
    rig.writeLibrary({u"Both"});
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"Both");
    record.recordFlags = 0x03;
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        TSkin* s = rig.form.skin();
        // Proves that the extra item lines reached the skin. Had the section header not matched,
        // managerSkinWith() would have written the skin without them.
        ASSERT_NE(rig.item("BUTTON_Record_Start"), nullptr);
        const auto on = [&](const char* name) { return s->IsEnabled(QLatin1String(name)); };
        const auto checked = [&](const char* name) { return s->IsChecked(QLatin1String(name)); };
        EXPECT_TRUE(on("BUTTON_Record_Start"));
        EXPECT_FALSE(on("BUTTON_Record_Stop"));
        EXPECT_TRUE(checked("BUTTON_Delay_ON_OFF"));
        EXPECT_TRUE(checked("BUTTON_Delay_ON_FIXED"));
        // The toggle changes bit 0 (delays on) and leaves bit 1 (fixed) alone: 0x03 becomes 0x02
        // and then 0x03 again. That is why the fixed choice returns and not the measured one.
        rig.click("BUTTON_Delay_ON_OFF");
        EXPECT_EQ(rig.form.editBuffer().recordFlags & 0x03, 0x02);
        EXPECT_TRUE(checked("BUTTON_Delay_OFF"));
        rig.click("BUTTON_Delay_ON_OFF");
        EXPECT_EQ(rig.form.editBuffer().recordFlags & 0x03, 0x03);
        EXPECT_TRUE(checked("BUTTON_Delay_ON_FIXED"));
        rig.click("BUTTON_Delay_OFF");
        EXPECT_FALSE(checked("BUTTON_Delay_ON_OFF"));

        rig.click("BUTTON_Record_Start");
        ASSERT_TRUE(rig.form.isRecording());
        // While recording, the two buttons change places and the delay toggle is locked, so the
        // delay choice cannot change in the middle of a recording.
        EXPECT_FALSE(on("BUTTON_Record_Start"));
        EXPECT_TRUE(on("BUTTON_Record_Stop"));
        EXPECT_FALSE(on("BUTTON_Delay_ON_OFF"));
        rig.key(kScanA, true, 10);
        rig.key(kScanA, false, 20);
        rig.click("BUTTON_Record_Stop");
        EXPECT_FALSE(rig.form.isRecording());
        // Delays were switched off above, so one stroke is two rows, the press and the release.
        EXPECT_EQ(rig.form.rowCount(), 2);
        EXPECT_TRUE(on("BUTTON_Record_Start"));
        EXPECT_FALSE(on("BUTTON_Record_Stop"));

        rig.click("BUTTON_Record_Start");
        std::uint32_t t = 0;
        for (int i = 0; i < 70 && rig.form.isRecording(); ++i) {
            rig.key(i % 2 ? kScanA : kScanK, true, t += 10);
            rig.key(i % 2 ? kScanA : kScanK, false, t += 10);
        }
        EXPECT_FALSE(rig.form.isRecording()) << "recording stops at 125 rows";
        EXPECT_EQ(rig.form.rowCount(), 125);
        // At the limit there is neither room to start again nor a recording to stop, so both
        // buttons are disabled.
        EXPECT_FALSE(on("BUTTON_Record_Start"));
        EXPECT_FALSE(on("BUTTON_Record_Stop"));
        rig.click("Cancel");
    });
}

// Both lists tint a selected row ((c * 172 + K) / 256 per channel) and write their text after a
// 4-pixel indent.
TEST(FormSetupManager, ListsTintTheSelectedRowAndIndentTheirText)
{
    FormSetupRig rig;
    rig.writeLibrary({u"First", u"Second"});
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"First");
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        // The record has a name but no events of its own, so the library's copy is loaded first.
        // It gives the event list the second row that is needed for comparison.
        rig.menuChoice = 0;
        rig.click("Macro_Select");
        ASSERT_EQ(rig.form.rowCount(), 3);
        rig.form.TntListBoxMacroData->setCurrentRow(0);
        const QColor back(0x28, 0x28, 0x28);
        // With 0x28, which is 40, the product is 6880, and whole-number division gives (81, 93,
        // 105). The test must round down in the same way, as the pixels are compared exactly.
        const QColor tint((0x28 * 172 + 13944) / 256, (0x28 * 172 + 16968) / 256, (0x28 * 172 + 20160) / 256);
        const int eventTextLeft = 450 - 282;  // the "Key" column within the list
        for (QListWidget* list : {rig.form.TntListBoxMacro, rig.form.TntListBoxMacroData}) {
            const QString name = list->objectName();
            // The picture is of the viewport, so the rectangles from visualItemRect() can be used
            // as pixel positions, as long as the device pixel ratio is 1.
            const QImage image = list->viewport()->grab().toImage();
            const QRect selected = list->visualItemRect(list->item(0));
            const QRect other = list->visualItemRect(list->item(1));
            // Sampled near the right edge, away from the start of the text, so that the pixel
            // shows the row's background and not a letter.
            EXPECT_EQ(image.pixelColor(selected.right() - 3, selected.center().y()), tint) << name.toStdString();
            EXPECT_EQ(image.pixelColor(other.right() - 3, other.center().y()), back) << name.toStdString();
            const int textLeft = list == rig.form.TntListBoxMacro ? 0 : eventTextLeft;
            // The unselected row is scanned over its full height. The four columns of the indent
            // must hold nothing but background, and the next ten must hold at least one other
            // pixel; without that second check an empty row would pass.
            bool indentClear = true, textSeen = false;
            for (int y = other.top(); y <= other.bottom(); ++y) {
                for (int x = textLeft; x < textLeft + 4; ++x)
                    indentClear = indentClear && image.pixelColor(x, y) == back;
                for (int x = textLeft + 4; x < textLeft + 14; ++x)
                    textSeen = textSeen || image.pixelColor(x, y) != back;
            }
            EXPECT_TRUE(indentClear) << name.toStdString();
            EXPECT_TRUE(textSeen) << name.toStdString();
        }
        rig.click("Cancel");
    });
}
