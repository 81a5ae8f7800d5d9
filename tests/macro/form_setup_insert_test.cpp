// The macro manager's insert page, edit menu and in-place delay editor, its name editor, its
// number boxes and its reload after a merge: what each one does to the event list, the edit
// buffer and the library.
#include "form_setup_rig.h"

#include "platform/ui/center_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>

#include <cstring>

using Events = std::vector<MacroEvent>;

namespace {

constexpr int kScanA = 0x1E, kScanK = 0x25, kScanB = 0x30;
constexpr MacroEvent kA = 0x0004, kK = 0x000E, kB = 0x0005;
constexpr MacroEvent up(MacroEvent press) { return ReleaseOf(press); }

Events rowsOf(const TFormSetup& form)
{
    Events words;
    for (int i = 0; i < form.rowCount(); ++i)
        words.push_back(form.rowWord(i));
    return words;
}

std::vector<int> selectedRows(const TFormSetup& form)
{
    std::vector<int> rows;
    for (QListWidgetItem* item : form.TntListBoxMacroData->selectedItems())
        rows.push_back(form.TntListBoxMacroData->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

int topRowOf(const TFormSetup& form)
{
    return form.TntListBoxMacroData->indexAt(QPoint(1, 1)).row();
}

bool sameRecord(const MacroRecord& a, const MacroRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A library of one macro with these events, opened on the key that holds it.
MacroRecord libraryMacro(FormSetupRig& rig, const std::u16string& name, const Events& events)
{
    MacroLibrary lib(rig.form.Library().file());
    const int index = lib.AddMacro(name);
    MacroRecord& r = lib.record(index);
    for (std::size_t i = 0; i < events.size(); ++i)
        r.action.setEvent(i, events[i]);
    r.action.eventCount = static_cast<std::uint8_t>(events.size());
    EXPECT_TRUE(lib.SaveMacroLibrary());
    MacroRecord key = r;
    key.loopUntilRelease = 1;  // the key's own loop choice, which the insert page leaves alone
    key.loopTimes = 0;
    return key;
}

Events keyEvents(int count)
{
    Events events;
    for (int i = 0; i < count; ++i)
        events.push_back(i % 2 ? up(kA) : kA);
    return events;
}

// Types key on the hook: press and release, without delays between them.
void typeKey(FormSetupRig& rig, int scan, std::uint32_t& time)
{
    rig.key(scan, true, time += 100);
    rig.key(scan, false, time += 100);
}

}  // namespace

// A recording inserted before and after the selected event, with the insert page's own delay
// settings; Ok keeps it, and the macro's loop choice stays.
TEST(FormSetupInsert, RecordingBeforeAndAfterTheSelectedEvent)
{
    const struct {
        int mode;
        Events rows;
    } cases[] = {
        {TFormSetup::kInsertRecordBefore, {kA, kK, 0xC021, up(kK), 0xC032, up(kA)}},
        {TFormSetup::kInsertRecordAfter, {kA, 0xC032, kK, 0xC021, up(kK), up(kA)}},
    };
    for (const auto& c : cases) {
        FormSetupRig rig;
        MacroRecord record = libraryMacro(rig, u"Edit", {kA, 0xC032, up(kA)});
        const int result = rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
            ASSERT_EQ(rig.form.rowCount(), 3);
            rig.form.TntListBoxMacroData->setCurrentRow(1);
            rig.click("Macro_Item_Insert");
            ASSERT_TRUE(rig.form.isInsertPageOpen());
            TSkin* page = rig.form.insertSkin();
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->image()->isVisible());
            EXPECT_EQ(rig.item("Caption Insert Option")->text, QStringLiteral("INSERT"));
            EXPECT_FALSE(rig.form.skin()->IsEnabled(QStringLiteral("BUTTON_Start_Record")));
            EXPECT_FALSE(rig.form.skin()->IsEnabled(QStringLiteral("BUTTON_New")));
            EXPECT_FALSE(page->IsEnabled(QStringLiteral("Ok"))) << "nothing recorded yet";
            rig.menuChoice = c.mode;
            rig.click("Insert Mode Select", page);
            EXPECT_EQ(rig.menuCaptions, (QStringList{"Start Record before", "Start Record after",
                                                     "INSERT DELAY BEFORE", "INSERT DELAY AFTER"}));
            EXPECT_EQ(rig.form.insertMode(), c.mode);
            EXPECT_EQ(page->FindItem(QStringLiteral("Insert Mode Select"))->text, rig.menuCaptions[c.mode]);
            // The page's own delay settings: a fixed 33 ms.
            rig.click("BUTTON_Delay_ON_FIXED", page);
            ASSERT_TRUE(rig.form.CenterEditFixedDelay1->isVisible());
            rig.form.CenterEditFixedDelay1->setText(QStringLiteral("33"));
            rig.click("BUTTON_Start_Record", page);
            ASSERT_TRUE(rig.form.isRecording());
            EXPECT_TRUE(rig.form.isInsertRecording());
            EXPECT_EQ(page->FindItem(QStringLiteral("BUTTON_Start_Record"))->text, QStringLiteral("STOP"));
            EXPECT_TRUE(page->IsEnabled(QStringLiteral("Ok")));
            std::uint32_t t = 0;
            typeKey(rig, kScanK, t);
            rig.click("BUTTON_Start_Record", page);
            EXPECT_FALSE(rig.form.isRecording());
            EXPECT_EQ(rowsOf(rig.form), c.rows);
            EXPECT_TRUE(page->IsEnabled(QStringLiteral("Ok"))) << "the list has more rows than before";
            rig.click("Ok", page);
            EXPECT_FALSE(rig.form.isInsertPageOpen());
            EXPECT_FALSE(page->image()->isVisible());
            EXPECT_EQ(rig.item("Caption Insert Option")->text, QStringLiteral("PLAYBACK-OPTION"));
            EXPECT_EQ(rowsOf(rig.form), c.rows);
            EXPECT_EQ(rig.form.editBuffer().recordFlags & 0x03, 0x03) << "the buffer records as the page did";
            EXPECT_EQ(rig.form.editBuffer().fixedDelay.get(), 33);
            EXPECT_TRUE(rig.form.skin()->IsChecked(QStringLiteral("BUTTON_Delay_ON_FIXED")));
            EXPECT_EQ(rig.form.CenterEditFixedDelay->text(), QStringLiteral("33"));
            rig.click("Ok");
        });
        ASSERT_EQ(result, 1) << c.mode;
        EXPECT_EQ(EventsOf(record.action), c.rows);
        EXPECT_EQ(record.action.repeat, 0) << "the key's loop choice (until release) stays";
    }
}

// Cancel of the insert page gives back the list exactly as it was: rows, top row, selection and
// the edit buffer, also after two recordings; the library entry follows.
TEST(FormSetupInsert, CancelRestoresThePreviousList)
{
    FormSetupRig rig;
    Events events = keyEvents(60);
    events[7] = 0xC064;
    MacroRecord record = libraryMacro(rig, u"Long", events);
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        rig.menuChoice = 0;
        rig.click("Macro_Select");  // the library's entry into the edit buffer
        ASSERT_EQ(rig.form.rowCount(), 60);
        QListWidget* list = rig.form.TntListBoxMacroData;
        list->scrollToItem(list->item(20), QAbstractItemView::PositionAtTop);
        list->setCurrentRow(27);
        const int top = topRowOf(rig.form);
        ASSERT_EQ(top, 20);
        const MacroRecord before = rig.form.editBuffer();
        rig.click("Macro_Item_Insert");
        std::uint32_t t = 0;
        for (int round = 0; round < 2; ++round) {
            rig.click("BUTTON_Start_Record", rig.form.insertSkin());
            typeKey(rig, kScanK, t);
            typeKey(rig, kScanB, t);
            rig.click("BUTTON_Start_Record", rig.form.insertSkin());
        }
        EXPECT_GT(rig.form.rowCount(), 60);
        EXPECT_NE(EventsOf(rig.form.Library().record(0).action), events) << "the recording reached the entry";
        rig.click("Cancel", rig.form.insertSkin());
        EXPECT_FALSE(rig.form.isInsertPageOpen());
        EXPECT_EQ(rowsOf(rig.form), events);
        EXPECT_EQ(topRowOf(rig.form), top);
        EXPECT_EQ(selectedRows(rig.form), std::vector<int>{27});
        EXPECT_EQ(list->currentRow(), 27);
        EXPECT_TRUE(sameRecord(rig.form.editBuffer(), before));
        EXPECT_EQ(EventsOf(rig.form.Library().record(0).action), events);

        // The edit menu does not record past the page: the page's Cancel would not undo it.
        rig.click("Macro_Item_Insert");
        list->setCurrentRow(27);
        rig.form.RunEditCommand(TFormSetup::kStartRecordAfter);
        typeKey(rig, kScanK, t);
        rig.form.RunEditCommand(TFormSetup::kStartRecordAfter);
        rig.click("Cancel", rig.form.insertSkin());
        EXPECT_EQ(rowsOf(rig.form), events);

        // Raising the insert toggle again closes the page as Cancel does.
        rig.click("Macro_Item_Insert");
        rig.click("BUTTON_Start_Record", rig.form.insertSkin());
        typeKey(rig, kScanK, t);
        rig.click("BUTTON_Start_Record", rig.form.insertSkin());
        rig.click("Macro_Item_Insert");
        EXPECT_FALSE(rig.form.isInsertPageOpen());
        EXPECT_EQ(rowsOf(rig.form), events);
        rig.click("Cancel");
    });
}

// The insert path takes no 126th event: a press without room for its release is refused and
// ends the recording, a delay fills the last row, and nothing goes in beyond 125 rows.
TEST(FormSetupInsert, NoRowBeyond125ThroughTheInsertPage)
{
    FormSetupRig rig;
    MacroRecord record = libraryMacro(rig, u"Full", keyEvents(124));
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_EQ(rig.form.rowCount(), 124);
        rig.form.TntListBoxMacroData->setCurrentRow(0);
        rig.click("Macro_Item_Insert");
        TSkin* page = rig.form.insertSkin();
        rig.click("BUTTON_Delay_ON", page);  // a delay row would come first
        rig.click("BUTTON_Start_Record", page);
        ASSERT_TRUE(rig.form.isRecording());
        rig.key(kScanK, true, 1000);
        EXPECT_FALSE(rig.form.isRecording()) << "no room for the press and its release";
        rig.key(kScanK, false, 1100);
        rig.key(kScanB, true, 1200);
        EXPECT_EQ(rowsOf(rig.form), keyEvents(124));
        rig.menuChoice = TFormSetup::kInsertDelayAfterMode;
        rig.click("Insert Mode Select", page);
        rig.click("Ok", page);
        ASSERT_EQ(rig.form.rowCount(), 125) << "a delay takes the last row";
        EXPECT_FALSE(rig.form.skin()->IsEnabled(QStringLiteral("Macro_Item_Insert")));
        EXPECT_FALSE(rig.form.skin()->IsEnabled(QStringLiteral("Insert_Delay")));
        rig.form.UpdateEditMenu();
        EXPECT_FALSE(MenuEntry(rig.form.TntPopupMenuMacroEdit, TFormSetup::kStartRecordAfter)->isVisible());
        rig.click("Macro_Item_Insert");
        EXPECT_FALSE(rig.form.isInsertPageOpen());
        EXPECT_EQ(rig.form.rowCount(), 125);
        rig.click("Cancel");
    });
}

// The "KANA/HANGUL" key goes in as press, 10 ms and release: near the limit it goes in whole or
// not at all, so that no macro ends with the key held.
TEST(FormSetupInsert, PressAndReleaseKeyNearTheLimit)
{
    constexpr int kScanKana = 0x72;
    constexpr MacroEvent kKana = 0x0090;
    const struct {
        int rows;
        bool delays;
        Events added;  // the rows the key adds before the first row
    } cases[] = {
        {124, false, {}},
        {123, true, {}},
        {123, false, {kKana, up(kKana)}},
        {122, true, {kKana, 0xC00A, up(kKana)}},
    };
    for (const auto& c : cases) {
        FormSetupRig rig;
        MacroRecord record = libraryMacro(rig, u"Near", keyEvents(c.rows));
        rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
            ASSERT_EQ(rig.form.rowCount(), c.rows);
            rig.form.TntListBoxMacroData->setCurrentRow(0);
            rig.click("Macro_Item_Insert");
            TSkin* page = rig.form.insertSkin();
            rig.menuChoice = TFormSetup::kInsertRecordBefore;
            rig.click("Insert Mode Select", page);
            rig.click(c.delays ? "BUTTON_Delay_ON" : "BUTTON_Delay_OFF", page);
            rig.click("BUTTON_Start_Record", page);
            ASSERT_TRUE(rig.form.isRecording());
            rig.key(kScanKana, true, 1000);
            Events expected = c.added;
            const Events old = keyEvents(c.rows);
            expected.insert(expected.end(), old.begin(), old.end());
            EXPECT_EQ(rowsOf(rig.form), expected) << c.rows << " rows, delays " << c.delays;
            EXPECT_FALSE(rig.form.isRecording()) << "the list is full either way";
            rig.click("Cancel");
        });
    }
}

// The delay page puts a delay of its box's length before or after the selected event.
TEST(FormSetupInsert, DelayInsertBeforeAndAfter)
{
    const struct {
        int mode;
        const char* box;
        Events rows;
        int selected;
    } cases[] = {
        {TFormSetup::kInsertDelayBeforeMode, "75", {kA, 0xC04B, up(kA)}, 1},
        {TFormSetup::kInsertDelayAfterMode, "", {kA, up(kA), 0xC014}, 2},  // empty box: 20 ms
        {TFormSetup::kInsertDelayAfterMode, "5000", {kA, up(kA), 0xC3E8}, 2},  // the box keeps 1000
    };
    for (const auto& c : cases) {
        FormSetupRig rig;
        MacroRecord record = libraryMacro(rig, u"Keys", {kA, up(kA)});
        rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
            rig.form.TntListBoxMacroData->setCurrentRow(1);
            rig.click("Macro_Item_Insert");
            rig.menuChoice = c.mode;
            rig.click("Insert Mode Select", rig.form.insertSkin());
            ASSERT_NE(rig.form.insertDelaySkin(), nullptr);
            EXPECT_TRUE(rig.form.insertDelaySkin()->image()->isVisible());
            EXPECT_TRUE(rig.form.CenterEditInsertDelay->isVisible());
            EXPECT_FALSE(rig.form.CenterEditFixedDelay1->isVisible());
            EXPECT_TRUE(rig.form.insertSkin()->IsEnabled(QStringLiteral("Ok")));
            rig.form.CenterEditInsertDelay->setText(QString::fromLatin1(c.box));
            rig.click("Ok", rig.form.insertSkin());
            EXPECT_EQ(rowsOf(rig.form), c.rows) << c.box;
            EXPECT_EQ(selectedRows(rig.form), std::vector<int>{c.selected});
            EXPECT_EQ(EventsOf(rig.form.Library().record(0).action), c.rows);
            rig.click("Cancel");
        });
    }
}

// The edit menu offers what the selection allows; the right button on a row selects it.
TEST(FormSetupInsert, EditMenuEntriesFollowTheSelection)
{
    FormSetupRig rig;
    MacroRecord record = libraryMacro(rig, u"Menu", {kA, 0xC032, up(kA)});
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        QListWidget* list = rig.form.TntListBoxMacroData;
        const auto rightClick = [&](int row) {
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(list->item(row)).center());
        };
        const QStringList all{"Start Record before", "Start Record after", "INSERT DELAY BEFORE",
                              "INSERT DELAY AFTER", "Edit Delay", "Delete"};
        rightClick(0);
        EXPECT_EQ(selectedRows(rig.form), std::vector<int>{0});
        EXPECT_EQ(rig.menuCaptions, (QStringList{all[0], all[1], all[2], all[3], all[5]})) << "a key row";
        rightClick(1);
        EXPECT_EQ(rig.menuCaptions, all) << "a delay row";
        // The menu key opens the same menu for the current row.
        rig.menuCaptions.clear();
        list->clearSelection();
        list->setCurrentRow(0);
        list->item(0)->setSelected(true);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1));
        QApplication::sendEvent(list, &menuKey);
        EXPECT_EQ(rig.menuCaptions, (QStringList{all[0], all[1], all[2], all[3], all[5]})) << "from the keyboard";
        list->setCurrentRow(1);
        list->item(0)->setSelected(true);
        rightClick(1);
        EXPECT_EQ(selectedRows(rig.form), (std::vector<int>{0, 1})) << "a selected row keeps the selection";
        EXPECT_EQ(rig.menuCaptions, QStringList{all[5]}) << "two rows";
        // Chosen from the menu: Delete removes both, then a delay is put after the last row and
        // edited at once.
        rig.menuChoice = TFormSetup::kDeleteRows;
        rightClick(1);
        EXPECT_EQ(rowsOf(rig.form), Events{up(kA)});
        rig.menuChoice = TFormSetup::kInsertDelayAfter;
        rightClick(0);
        EXPECT_EQ(rowsOf(rig.form), (Events{up(kA), 0xC014}));
        EXPECT_EQ(rig.form.delayEditRow(), 1);
        EXPECT_TRUE(rig.form.TntEditDelayTime->isVisible());
        QTest::keyClick(rig.form.TntEditDelayTime, Qt::Key_Escape);
        // Recording from the menu inserts before the row.
        rig.menuChoice = TFormSetup::kStartRecordBefore;
        rightClick(0);
        ASSERT_TRUE(rig.form.isRecording());
        std::uint32_t t = 0;
        typeKey(rig, kScanK, t);
        rig.click("BUTTON_Start_Record");
        EXPECT_EQ(rowsOf(rig.form), (Events{kK, 0xC064, up(kK), up(kA), 0xC014}));
        rig.click("Cancel");
    });
}

// The in-place delay editor: over the row from the "Key" column on, the list disabled; Enter or
// leaving commits, Esc keeps the old value; the text is read as the rules say.
TEST(FormSetupInsert, DelayEditorReadsAndLimitsTheText)
{
    enum Close { kEnter, kEscape, kLeave };
    const struct {
        const char* text;
        Close close;
        int ms;
    } cases[] = {
        {"70000", kEnter, 16383}, {"abc", kEnter, 10}, {"70000", kEscape, 50}, {"0", kEnter, 1},
        {" 250 ms ", kEnter, 250}, {"-8", kEnter, 1},   {"16383", kLeave, 16383}, {"", kEnter, 10},
    };
    FormSetupRig rig;
    MacroRecord record = libraryMacro(rig, u"Delays", {kA, 0xC032, up(kA)});
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        QListWidget* list = rig.form.TntListBoxMacroData;
        rig.menuChoice = 0;
        rig.click("Macro_Select");
        const auto doubleClick = [&](int row) {
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        };
        for (const auto& c : cases) {
            list->item(1)->setText(QStringLiteral("50 ms"));
            list->item(1)->setData(TFormSetup::kRowWordRole, 0xC032u);
            doubleClick(1);
            ASSERT_EQ(rig.form.delayEditRow(), 1) << "a double-click on a delay row edits it";
            CenterEdit* editor = rig.form.TntEditDelayTime;
            EXPECT_FALSE(list->isEnabled());
            const QRect row = list->visualItemRect(list->item(1));
            const QPoint rowLeft = list->viewport()->mapTo(&rig.form, row.topLeft());
            const int keyColumn = rig.item("BUTTON_List_key_sequence_ex_Key")->main.left -
                                  rig.item("BUTTON_List_key_sequence_ex")->main.left;
            EXPECT_EQ(editor->geometry().topLeft(), rowLeft + QPoint(keyColumn, 0));
            EXPECT_EQ(editor->text(), QStringLiteral("50 ms"));
            editor->setText(QString::fromLatin1(c.text));
            if (c.close == kLeave)
                rig.form.CenterEditRepeat->setFocus(Qt::OtherFocusReason);
            else
                QTest::keyClick(editor, c.close == kEnter ? Qt::Key_Return : Qt::Key_Escape);
            EXPECT_EQ(rig.form.delayEditRow(), -1) << c.text;
            EXPECT_FALSE(editor->isVisible());
            EXPECT_TRUE(list->isEnabled());
            EXPECT_EQ(rig.form.rowWord(1), DelayEvent(static_cast<std::uint32_t>(c.ms))) << c.text;
            EXPECT_EQ(rig.form.rowText(1), QStringLiteral("%1 ms").arg(c.ms)) << c.text;
            EXPECT_EQ(rig.form.Library().record(0).action.event(1), rig.form.rowWord(1)) << "the entry follows";
        }
        // Key rows are no delays: a double-click does not edit them.
        doubleClick(0);
        EXPECT_EQ(rig.form.delayEditRow(), -1);
        rig.click("Cancel");
    });
}

// Presses outside the delay editor end it: the left button commits, the right one reverts.
TEST(FormSetupInsert, PressesOutsideEndTheDelayEditor)
{
    FormSetupRig rig;
    MacroRecord record = libraryMacro(rig, u"Outside", {kA, 0xC032, up(kA)});
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_TRUE(rig.form.isActiveWindow());
        rig.menuChoice = 0;
        rig.click("Macro_Select");
        QListWidget* list = rig.form.TntListBoxMacroData;
        SkinImage* image = rig.form.skin()->image();
        const QPoint title = rig.item("Caption Title")->main.rect().toQRect().center();
        for (const auto& [button, ms] : {std::pair{Qt::LeftButton, 99}, std::pair{Qt::RightButton, 99}}) {
            list->setCurrentRow(1);
            rig.form.RunEditCommand(TFormSetup::kEditDelay);
            ASSERT_EQ(rig.form.delayEditRow(), 1);
            rig.form.TntEditDelayTime->setText(button == Qt::LeftButton ? QStringLiteral("99") : QStringLiteral("7"));
            QTest::mouseClick(image, button, {}, title);
            EXPECT_EQ(rig.form.delayEditRow(), -1);
            EXPECT_EQ(DelayOf(rig.form.rowWord(1)), ms);
        }
        rig.click("Cancel");
    });
}

// The name editor with the permanent name box of the default skin: Enter and Esc, and presses
// outside it.
TEST(FormSetupNames, EnterAndEscapeWithThePermanentBox)
{
    FormSetupRig rig;
    rig.writeLibrary({u"First", u"Second"});
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"Second");
    const int result = rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_TRUE(rig.form.nameBoxFixed());
        ASSERT_EQ(rig.form.selectedMacro(), 1);
        CenterEdit* box = rig.form.TntEditMacroName;
        const auto names = [&] {
            QStringList list;
            for (int i = 0; i < rig.form.TntListBoxMacro->count(); ++i)
                list << rig.form.TntListBoxMacro->item(i)->text();
            return list;
        };
        const auto startNew = [&] {
            box->clear();
            rig.click("BUTTON_New");
            EXPECT_TRUE(box->hasFocus());
            EXPECT_TRUE(rig.form.isNameEditorOpen());
        };

        // A typed free name names the new entry.
        startNew();
        EXPECT_EQ(names(), (QStringList{"First", "Second", ""}));
        QTest::keyClicks(box, QStringLiteral("Third"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(names(), (QStringList{"First", "Second", "Third"}));
        EXPECT_EQ(rig.form.editBuffer().displayName(), u"Third");
        rig.menuChoice = -1;
        rig.click("Macro_Select");
        EXPECT_EQ(rig.menuCaptions, (QStringList{"First", "Second", "Third"})) << "the menu was rebuilt";

        // An empty name: New-00001.
        startNew();
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(names().last(), QStringLiteral("New-00001"));

        // Another macro's name shows in fuchsia; Enter gives the unnamed entry up for it.
        startNew();
        QTest::keyClicks(box, QStringLiteral("First"));
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 0, 255));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(names().size(), 4);
        EXPECT_EQ(rig.form.selectedMacro(), 0);
        EXPECT_EQ(box->palette().color(QPalette::Text), QColor(255, 255, 255));

        // Esc on a new entry removes it and selects the one before.
        rig.form.TntListBoxMacro->setCurrentRow(1);
        rig.form.EditMacroName(1);
        startNew();
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(names().size(), 4);
        EXPECT_EQ(rig.form.selectedMacro(), 1);
        // Esc on a named macro only takes the typed text back.
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("xyz"));
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->text(), QStringLiteral("Second"));
        EXPECT_EQ(names().size(), 4);

        // Presses outside: left acts as Enter, right as Esc; "New" leaves the typed name to
        // itself, "Macro_Select" acts as Esc; the lists do not count.
        SkinImage* image = rig.form.skin()->image();
        const auto pressOn = [&](const char* item, Qt::MouseButton button) {
            QTest::mouseClick(image, button, {}, rig.item(item)->main.rect().toQRect().center());
        };
        box->setFocus();
        box->setText(QStringLiteral("Renamed"));
        QTest::mouseClick(rig.form.TntListBoxMacro->viewport(), Qt::LeftButton, {}, QPoint(5, 300));
        EXPECT_EQ(names()[1], QStringLiteral("Second")) << "a press on the name list does not count";
        box->setFocus();
        box->setText(QStringLiteral("Renamed"));
        pressOn("Caption Title", Qt::LeftButton);
        EXPECT_EQ(names()[1], QStringLiteral("Renamed"));
        box->setFocus();
        box->setText(QStringLiteral("Other"));
        pressOn("Caption Title", Qt::RightButton);
        EXPECT_EQ(names()[1], QStringLiteral("Renamed"));
        EXPECT_EQ(box->text(), QStringLiteral("Renamed"));
        box->setFocus();
        box->setText(QStringLiteral("Other"));
        rig.menuChoice = -1;
        pressOn("Macro_Select", Qt::LeftButton);
        EXPECT_EQ(names()[1], QStringLiteral("Renamed")) << "Macro_Select acts as Esc";
        startNew();
        box->setText(QStringLiteral("Fifth"));
        pressOn("BUTTON_New", Qt::LeftButton);
        EXPECT_EQ(names().size(), 5) << "New took the typed name and made an entry of it";
        EXPECT_EQ(names().last(), QStringLiteral("Fifth"));
        rig.click("Ok");
    });
    EXPECT_EQ(result, 1);
    MacroLibrary file(rig.form.Library().file());
    file.LoadMacroLibrary();
    ASSERT_EQ(file.count(), 5);
    EXPECT_EQ(file.record(1).displayName(), u"Renamed");
}

// A skin without "Edit_Macro_Name": the name box opens over the row, in the list's font, and
// Enter and Esc hide it again.
TEST(FormSetupNames, InPlaceEditorOverTheRow)
{
    FormSetupRig rig;
    // The default skins without the permanent name box.
    QDir skins(rig.services.skinsFolder);
    const QString folder = rig.dir.filePath(QStringLiteral("skins/"));
    QDir().mkpath(folder);
    for (const QString& file : skins.entryList({"MacroManager_*", "MacroInsert*", "skin_macro_*.ini"}))
        ASSERT_TRUE(QFile::copy(skins.filePath(file), folder + file)) << file.toStdString();
    QFile ini(folder + QStringLiteral("skin_macro_manager.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray content = ini.readAll();
    ini.close();
    const QByteArray kept = content;
    content.replace("Edit_Macro_Name,", "Unused_Name_Place,");
    ASSERT_NE(content, kept);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(content);
    ini.close();
    rig.services.skinsFolder = folder;
    rig.form.setServices(rig.services);

    rig.writeLibrary({u"First", u"Second"});
    MacroRecord record = RecordOfKind(kKindMacro);
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_FALSE(rig.form.nameBoxFixed());
        CenterEdit* box = rig.form.TntEditMacroName;
        QListWidget* names = rig.form.TntListBoxMacro;
        EXPECT_FALSE(box->isVisible());
        const QRect row = names->visualItemRect(names->item(1));
        QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(names->viewport(), Qt::LeftButton, {}, row.center());
        ASSERT_TRUE(box->isVisible());
        EXPECT_EQ(rig.form.selectedMacro(), 1);
        EXPECT_EQ(box->geometry().topLeft(), names->viewport()->mapTo(&rig.form, row.topLeft()));
        EXPECT_EQ(box->font(), names->font());
        EXPECT_EQ(box->text(), QStringLiteral("Second"));
        box->setText(QStringLiteral("Renamed"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(names->item(1)->text(), QStringLiteral("Renamed"));

        // New opens the box over the new row; Esc removes the entry and selects the one before.
        rig.click("BUTTON_New");
        ASSERT_TRUE(box->isVisible());
        EXPECT_EQ(names->count(), 3);
        EXPECT_EQ(box->geometry().top(), names->viewport()->mapTo(&rig.form, names->visualItemRect(names->item(2)).topLeft()).y());
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(names->count(), 2);
        EXPECT_EQ(rig.form.selectedMacro(), 1);
        // A right press outside the open editor is Esc.
        rig.click("BUTTON_New");
        QTest::mouseClick(rig.form.skin()->image(), Qt::RightButton, {},
                          rig.item("Caption Title")->main.rect().toQRect().center());
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(names->count(), 2);
        rig.click("Cancel");
    });
}

// The number boxes of the manager keep their limits at once; the fixed delays are stored as
// typed; no edit box has a context menu.
TEST(FormSetupNames, NumberBoxLimitsInTheManager)
{
    FormSetupRig rig;
    MacroRecord record = libraryMacro(rig, u"Boxes", {kA, up(kA)});
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        rig.form.TntListBoxMacroData->setCurrentRow(0);
        rig.click("Macro_Item_Insert");
        const struct {
            CenterEdit* box;
            const char* typed;
            const char* shown;
        } cases[] = {
            {rig.form.CenterEditFixedDelay, "1500", "1000"}, {rig.form.CenterEditFixedDelay, "0", "1"},
            {rig.form.CenterEditFixedDelay1, "1500", "1000"}, {rig.form.CenterEditFixedDelay1, "0", "1"},
            {rig.form.CenterEditInsertDelay, "2000", "1000"}, {rig.form.CenterEditInsertDelay, "0", "1"},
            {rig.form.CenterEditRepeat, "300", "255"},        {rig.form.CenterEditRepeat, "0", "1"},
        };
        for (const auto& c : cases) {
            c.box->setText(QString::fromLatin1(c.typed));
            EXPECT_EQ(c.box->text(), QString::fromLatin1(c.shown)) << c.box->objectName().toStdString() << c.typed;
        }
        rig.form.CenterEditFixedDelay->setText(QStringLiteral("345"));
        rig.form.CenterEditFixedDelay1->setText(QStringLiteral("678"));
        EXPECT_EQ(rig.form.editBuffer().fixedDelay.get(), 345);
        EXPECT_EQ(rig.form.insertHeader().fixedDelay.get(), 678);
        for (QLineEdit* box : rig.form.findChildren<QLineEdit*>())
            EXPECT_EQ(box->contextMenuPolicy(), Qt::NoContextMenu) << box->objectName().toStdString();
        rig.click("Cancel");
    });
}

// Deleting the library macro that a key holds leaves the key's own copy alone.
TEST(FormSetupNames, DeletingAMacroKeepsTheKeysCopy)
{
    FormSetupRig rig;
    const MacroRecord key = libraryMacro(rig, u"Attack", {kA, 0xC032, up(kA), kB, up(kB)});
    MacroRecord record = key;
    const int result = rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_EQ(rig.form.selectedMacro(), 0);
        rig.messageAnswer = 1;
        rig.click("BUTTON_Delete");
        EXPECT_EQ(rig.form.Library().count(), 0);
        EXPECT_EQ(rig.form.selectedMacro(), -1);
        rig.click("Ok");
    });
    EXPECT_EQ(result, 2) << "no macro to give";
    EXPECT_TRUE(sameRecord(record, key));
    MacroLibrary file(rig.form.Library().file());
    file.LoadMacroLibrary();
    EXPECT_EQ(file.count(), 0) << "the manager's Ok saved the library";
}

// Macros merged while the manager is open: recording stops, the insert page closes, the list
// shows the merged macro next to the edits that only Ok saves, and the macro stays selected by
// its name. The selection window shows the merged macro too.
TEST(FormSetupNames, ReloadAfterAMerge)
{
    FormSetupRig rig;
    MacroRecord record = libraryMacro(rig, u"Edit", {kA, 0xC032, up(kA)});
    MacroRecord fromMouse = RecordOfKind(kKindMacro);
    fromMouse.action.setEvent(0, kK);
    fromMouse.action.setEvent(1, up(kK));
    fromMouse.action.eventCount = 2;
    fromMouse.action.repeat = 1;
    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        // Edits not saved yet: a new macro, and a recording inserted into "Edit".
        rig.form.TntEditMacroName->setText(QStringLiteral("Mine"));
        rig.click("BUTTON_New");
        rig.menuChoice = 0;
        rig.click("Macro_Select");
        ASSERT_EQ(rig.form.selectedMacro(), 0);
        rig.form.TntListBoxMacroData->setCurrentRow(1);
        rig.click("Macro_Item_Insert");
        rig.click("BUTTON_Start_Record", rig.form.insertSkin());
        ASSERT_TRUE(rig.form.isRecording());
        std::uint32_t t = 0;
        typeKey(rig, kScanB, t);
        const Events recorded = rowsOf(rig.form);
        ASSERT_GT(recorded.size(), 3u);
        MacroRecord merged = fromMouse;
        rig.form.MergeDeviceMacro(merged);
        EXPECT_EQ(merged.displayName(), u"[00000]");
        EXPECT_FALSE(rig.form.isRecording());
        EXPECT_FALSE(rig.form.isInsertPageOpen());
        EXPECT_FALSE(rig.form.insertSkin()->image()->isVisible());
        EXPECT_TRUE(rig.form.skin()->IsEnabled(QStringLiteral("BUTTON_New")));
        ASSERT_EQ(rig.form.TntListBoxMacro->count(), 3);
        EXPECT_EQ(rig.form.TntListBoxMacro->item(1)->text(), QStringLiteral("Mine"));
        EXPECT_EQ(rig.form.TntListBoxMacro->item(2)->text(), QStringLiteral("[00000]"));
        EXPECT_EQ(EventsOf(rig.form.Library().record(2).action), (Events{kK, up(kK)}));
        EXPECT_EQ(rig.form.selectedMacro(), 0);
        EXPECT_EQ(rig.form.TntListBoxMacro->currentRow(), 0);
        EXPECT_EQ(rowsOf(rig.form), recorded) << "the recording stays";
        // The file got the merged macro, and none of the edits that only Ok saves.
        MacroLibrary file(rig.form.Library().file());
        file.LoadMacroLibrary();
        ASSERT_EQ(file.count(), 2);
        EXPECT_EQ(file.record(0).displayName(), u"Edit");
        EXPECT_EQ(EventsOf(file.record(0).action), (Events{kA, 0xC032, up(kA)}));
        EXPECT_EQ(file.record(1).displayName(), u"[00000]");
        rig.click("Cancel");
    });

    // The selection window shows a macro of an imported profile in its menu at once.
    MacroRecord pick = RecordOfKind(kKindMacro);
    pick.setName(u"Edit");
    rig.run("skin_select_macro.ini", kModeMacroSelect, pick, [&] {
        MacroRecord profileMacro = fromMouse;
        profileMacro.action.setEvent(0, kB);
        profileMacro.action.setEvent(1, up(kB));
        profileMacro.setName(u"Profile");
        rig.form.MergeProfileMacro(profileMacro);
        rig.menuChoice = -1;
        rig.click("Macro Select");
        EXPECT_EQ(rig.menuCaptions, (QStringList{"Edit", "[00000]", "Profile"}));
        EXPECT_EQ(rig.form.selectedMacro(), 0);
        EXPECT_EQ(rig.item("Macro Select")->text, QStringLiteral("Edit"));
        rig.click("Cancel");
    });
    // With the window closed the merge only changes the library.
    MacroRecord later = fromMouse;
    later.action.setEvent(0, kA);
    later.action.setEvent(1, up(kA));
    rig.form.MergeDeviceMacro(later);
    EXPECT_EQ(rig.form.Library().count(), 4);
}
