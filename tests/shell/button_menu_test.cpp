// The button-function menu on the K27 model: its entries and captions, which entries each model
// state offers, what choosing an entry writes into a key, and the names the assignment page shows.
#include "k27_rig.h"
#include "shell_ui_support.h"

#include "formats/lang/text_tables.h"
#include "formats/menu/function_catalogue.h"
#include "shell/button_menu.h"
#include "shell/popup_menus.h"
#include "skin/skin.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// The language under test. The fixture's text lookup and the menu's text table service both read
// this pointer at the moment they are called, so a test changes language by pointing it elsewhere
// and then calling UpdateCaptions. It is a global and outlives a test, which is why SetUp puts it
// back to English.
const TextTable* gTable = &GetTextTable(TextLanguage::English);

// Reads the English table whatever gTable points at, so an expectation built with it does not move
// when a test switches language.
QString english(int index)
{
    return QString::fromStdU16String(Text(&GetTextTable(TextLanguage::English), index));
}

// A model that offers no mouse functions (a keyboard of the same family).
class KeyboardModel : public IdleModel {
public:
    using IdleModel::IdleModel;
    bool OffersMouseButtonFunctions() override { return false; }
};

class ButtonMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        gTable = &GetTextTable(TextLanguage::English);
        // The lookup must not keep a table of its own: gTable is read again for each text, so a
        // later language switch reaches the host as well.
        rig.host.textLookup = [](int index) { return Text(gTable, index); };
        menu = std::make_unique<ButtonFunctionMenu>(rig.host, popups, &owner);
        ButtonFunctionMenu::Services services;
        services.textTable = [] { return gTable; };
        services.editProgramOrText = [this](const QString& skinFile, QString& text, const QString& title,
                                            const QString& hint, const QString& hint2,
                                            ButtonFunctionMenu::TextCheck check) {
            // What the menu passed in is recorded first, because text is both input and output:
            // shownText has to be taken before the scripted answer overwrites it.
            editor.calls++;
            editor.skinFile = skinFile;
            editor.shownText = text;
            editor.title = title;
            editor.hints = hint + QLatin1Char('|') + hint2;
            // Like the editor: the check decides on Ok; a refused text keeps the window open, and
            // the user then gives up.
            text = editor.answerText;
            // Only a confirmed, non-empty text is checked. An empty one goes back with answer 1,
            // so the menu itself has to turn it down. A refused text returns 2, the same value a
            // cancelled editor gives.
            if (editor.answer == 1 && check && !text.isEmpty() && !check(text))
                return 2;
            return editor.answer;
        };
        services.showMessage = [this](const QString& skinFile, const QString& title, const QString& message,
                                      const QString& message2) {
            // The four parts are joined with '|' so that one string comparison covers skin file,
            // title and both messages.
            messages << skinFile + QLatin1Char('|') + title + QLatin1Char('|') + message + QLatin1Char('|') + message2;
        };
        menu->setServices(std::move(services));
        k27 = rig.k27;
    }

    // Returns a reference into the live key record: assigning through it changes the model, and a
    // test that wants a "before" state must copy the block. The record is dereferenced unchecked,
    // so use it only with keys the model has.
    ActionBlock& action(int key) { return k27->GetKeyRecord(key, -1)->action; }
    QString displayName(int key) { return QString::fromStdU16String(menu->FunctionDisplayName(k27, key)); }
    // Assigns an entry as if it had been picked, without showing the popup: the name gives the
    // tree index, and the entry's catalogue row gives the block to write. The index is used
    // unchecked, so the name must exist in the tree. Returns whether the key was changed.
    bool choose(const char* entry, int key)
    {
        const int index = ButtonFunctionMenu::EntryIndex(entry);
        return menu->AssignFromMenu(index, key, CatalogueBlock(ButtonMenuTree()[index].row));
    }
    // Turns a zero-terminated buffer into a string. A null pointer gives an empty string, so a
    // missing buffer and an empty one look the same to the tests.
    QString buffer(char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }
    QString launchPath(int key)
    {
        // GetLaunchRecord wants somewhere to put an index; the helper needs only the text and
        // drops it.
        std::uint8_t index = 0;
        return buffer(k27->GetLaunchRecord(key, &index, -1));
    }
    QString typedText(int key)
    {
        std::uint8_t index = 0;
        return buffer(k27->GetTextRecord(key, &index, -1));
    }

    // The order of the members matters: the menu is built on rig.host, popups and owner, and since
    // members are destroyed in reverse order it goes away before all three.
    K27Rig rig;
    TClassDeviceQTXK27* k27 = nullptr;
    QWidget owner;
    PopupMenus popups{[] { return QFont(); }};
    std::unique_ptr<ButtonFunctionMenu> menu;
    // The script and the record of the simulated editor. answer is 1 for Ok and 2 for giving up,
    // answerText is what the user "typed", and the other fields hold what the latest call
    // received, with calls counting them.
    struct {
        int answer = 1;
        QString answerText;
        int calls = 0;
        QString skinFile, shownText, title, hints;
    } editor;
    QStringList messages;
};

// An executable file (and a plain one) in a folder of the test.
struct ProgramFiles {
    ProgramFiles()
    {
        program = dir.filePath(QStringLiteral("calc-tool"));
        QFile file(program);
        // EXPECT rather than ASSERT, because a fatal assertion contains a return statement that a
        // constructor does not accept.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        // The execute permission is added to those the file already has; notes.txt below never
        // gets it, which makes it the file to be refused.
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        document = dir.filePath(QStringLiteral("notes.txt"));
        QFile notes(document);
        // Opening for writing is enough to create the empty file; the QFile destructor closes it.
        EXPECT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    // Removes the folder with its files when the struct goes away, so the paths are usable only as
    // long as the ProgramFiles object lives.
    QTemporaryDir dir;
    QString program, document;
};

}  // namespace

TEST_F(ButtonMenu, EntriesFollowTheTreeAndTheLanguage)
{
    QMenu* top = menu->TntPopupMenuButtonConfig;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->objectName(), QStringLiteral("TntPopupMenuButtonConfig"));
    // Top level: ten entries and sub-menus, then the eighteen mouse and key functions.
    EXPECT_EQ(top->actions().size(), 28);
    EXPECT_EQ(top->actions().first(), menu->Entry("Macro"));
    EXPECT_EQ(top->actions().last(), menu->Entry("KeyDisabled"));
    ASSERT_TRUE(menu->Entry("MultiMedia")->menu());
    EXPECT_EQ(menu->Entry("MultiMedia")->menu()->actions().size(), 8);
    EXPECT_EQ(menu->Entry("Window")->menu()->actions().size(), 15);
    // The entry belongs to the sub-menu and not to the top menu, though Entry finds it by name in
    // the same way.
    EXPECT_EQ(menu->Entry("VolDec")->parent(), menu->Entry("MultiMedia")->menu());

    // "Multimedia" reads the same in both languages, so the other three rows are the ones that
    // prove the switch.
    const struct {
        const char* entry;
        const char* english;
        const char* german;
    } captions[] = {
        {"MacroManagement", "Macro manager", "Makro-Manager"},
        {"AssignLaunch", "Launch Program", "Programm starten"},
        {"MultiMedia", "Multimedia", "Multimedia"},
        {"KeyDisabled", "Button off", "Taste deaktiviert"},
    };
    for (const auto& c : captions)
        EXPECT_EQ(menu->Entry(c.entry)->text(), QString::fromUtf8(c.english)) << c.entry;
    gTable = &GetTextTable(TextLanguage::German);
    menu->UpdateCaptions();
    for (const auto& c : captions)
        EXPECT_EQ(menu->Entry(c.entry)->text(), QString::fromUtf8(c.german)) << c.entry;
}

TEST_F(ButtonMenu, VisibilityRulesFollowTheModel)
{
    // Asks the action for its own visible flag, so the menu need not be open.
    auto shown = [this](const char* name) { return menu->Entry(name)->isVisible(); };
    KeyboardModel keyboard(&rig.host);
    const struct {
        const char* state;
        TClassDevice* model;
        bool fnLayer;
        // Lists only the entries that matter for a case; an entry left out is not checked.
        std::vector<std::pair<const char*, bool>> expected;
    } cases[] = {
        {"K27 normal layer", k27, false,
         {{"Shift", true}, {"ReportRate", true}, {"Dpi", true}, {"MouseBtnLeft", true}, {"FireButton", true},
          {"Macro", false}, {"Profile", false}, {"Max", false}, {"ScrollUp", false}, {"HotKey", true}}},
        {"K27 FN layer: no second layer shift", k27, true,
         {{"Shift", false}, {"ReportRate", true}, {"Dpi", true}, {"MouseBtnLeft", true}}},
        {"model without mouse functions", &keyboard, false,
         {{"Shift", false}, {"ReportRate", false}, {"Dpi", false}, {"MouseBtnLeft", false},
          {"MouseBtnRepeat", false}, {"KeyboardRepeat", true}, {"KeyDisabled", true}}},
        {"no model", nullptr, false,
         {{"Shift", false}, {"MouseBtnLeft", false}, {"AssignLaunch", true}, {"MultiMedia", true}}},
    };
    for (const auto& c : cases) {
        // Set on the K27 in every round, also when another model or none is applied, so the FN
        // state of the second case does not carry over into the later ones.
        k27->fnLayerEdited = c.fnLayer;
        menu->ApplyVisibility(c.model);
        for (const auto& [name, visible] : c.expected)
            EXPECT_EQ(shown(name), visible) << c.state << ": " << name;
    }
}

TEST_F(ButtonMenu, LaunchProgramStoresThePathAndItsBufferIndex)
{
    ProgramFiles files;
    const struct {
        const char* what;
        int answer;
        QString text;
        bool changed;
    } cases[] = {
        {"cancelled", 2, files.program, false},
        {"confirmed empty", 1, QString(), false},
        {"a missing file is refused", 1, files.dir.filePath(QStringLiteral("gone")), false},
        {"confirmed program", 1, files.program, true},
    };
    for (const auto& c : cases) {
        const ActionBlock before = action(3);
        messages.clear();
        editor.answer = c.answer;
        editor.answerText = c.text;
        EXPECT_EQ(choose("AssignLaunch", 3), c.changed) << c.what;
        if (!c.changed) {
            EXPECT_TRUE(SameBytes(before, action(3))) << c.what;
            EXPECT_EQ(launchPath(3), QString()) << c.what;
            EXPECT_EQ(displayName(3), english(20)) << c.what;  // "Browser backward", key 3's default
        }
    }
    EXPECT_EQ(editor.skinFile, QStringLiteral("skin_lanuch_program.ini"));
    EXPECT_EQ(editor.title, QStringLiteral("Launch Program"));
    EXPECT_EQ(editor.hints, english(169) + QLatin1Char('|') + english(178));
    // Key index 3 refers to program buffer 3.
    EXPECT_EQ(action(3).functionCode, kFunctionLaunchProgram);
    EXPECT_EQ(action(3).kind(), kKindDeviceFunction);
    EXPECT_EQ(action(3).repeat, 1);
    EXPECT_EQ(action(3).eventCount, 1);
    EXPECT_EQ(action(3).event(0), 0x3083);
    EXPECT_EQ(launchPath(3), files.program);
    EXPECT_EQ(displayName(3), QStringLiteral("calc-tool"));
    // The editor opens on the stored path next time.
    editor.answer = 2;
    choose("AssignLaunch", 3);
    EXPECT_EQ(editor.shownText, files.program);
    // The FN layer of key 4 has index 12 and buffer 12.
    editor.answer = 1;
    ASSERT_TRUE(choose("AssignLaunch", 12));
    EXPECT_EQ(action(12).event(0), 0x308C);
}

// What the launcher can start or open is kept as it will be found again: a document or a
// program's name in PATH by its absolute path, a web address as written.
TEST_F(ButtonMenu, DocumentsAddressesAndProgramsInPathAreAccepted)
{
    ProgramFiles files;
    const QString shell = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sh"))).absoluteFilePath();
    ASSERT_FALSE(shell.isEmpty());
    const struct {
        QString typed, stored, shown;
    } cases[] = {
        {files.document, files.document, QStringLiteral("notes.txt")},
        {files.dir.path(), files.dir.path(), QFileInfo(files.dir.path()).fileName()},
        {QStringLiteral("sh"), shell, QStringLiteral("sh")},
        {QStringLiteral("https://example.org/manual"), QStringLiteral("https://example.org/manual"),
         QStringLiteral("manual")},
    };
    editor.answer = 1;
    for (const auto& c : cases) {
        messages.clear();
        editor.answerText = c.typed;
        EXPECT_TRUE(choose("AssignLaunch", 5)) << c.typed.toStdString();
        EXPECT_TRUE(messages.empty()) << c.typed.toStdString();
        EXPECT_EQ(launchPath(5), c.stored) << c.typed.toStdString();
        EXPECT_EQ(displayName(5), c.shown) << c.typed.toStdString();
    }
}

TEST_F(ButtonMenu, RefusedProgramIsExplainedInTheLanguage)
{
    ProgramFiles files;
    const QString missing = files.dir.filePath(QStringLiteral("gone.txt"));
    editor.answer = 1;
    for (const QString& typed : {missing, QStringLiteral("no-such-program-qtx")}) {
        messages.clear();
        editor.answerText = typed;
        EXPECT_FALSE(choose("AssignLaunch", 5));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("skin_message_hint.ini|Launch Program|"
                                              "This can be neither started nor opened. Choose a program, a "
                                              "file or a web address.|") + typed);
    }
    gTable = &GetTextTable(TextLanguage::German);
    menu->UpdateCaptions();
    messages.clear();
    EXPECT_FALSE(choose("AssignLaunch", 5));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("skin_message_hint.ini|Programm starten|Dies kann weder")))
        << messages[0].toStdString();
}

TEST_F(ButtonMenu, ProgramWhosePathDoesNotFitIsRefused)
{
    // A program deep in the file system: a short path typed relative to the working folder
    // becomes an absolute path of more than 520 characters, which a key cannot keep whole.
    QTemporaryDir dir;
    QString deep = dir.path();
    // Each round adds a separator and 100 letters, 101 characters in all, so the loop ends with a
    // length between 521 and 621. One long folder name would not do, since file systems limit the
    // length of a single name.
    while (deep.size() <= 520)
        deep += QLatin1Char('/') + QString(100, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile program(deep + QStringLiteral("/tool"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nexit 0\n");
    program.close();
    program.setPermissions(program.permissions() | QFile::ExeOwner);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(deep));
    editor.answerText = QStringLiteral("tool");
    const ActionBlock kept = action(3);
    // The result is kept in a variable so that the working folder, which the whole process shares,
    // is restored before anything is checked. Otherwise later code would run inside a folder that
    // is deleted at the end of this test.
    const bool changed = choose("AssignLaunch", 3);
    QDir::setCurrent(before);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(SameBytes(kept, action(3)));
    EXPECT_EQ(launchPath(3), QString());
    ASSERT_EQ(messages.size(), 1);
    // The message has to tell the user the limit.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("520"))) << messages[0].toStdString();
}

TEST_F(ButtonMenu, TextIsCutAt520Characters)
{
    const QString pair = QString::fromUtf16(u"\U0001F600");  // one character, two UTF-16 units
    // In the last case 519 letters plus the pair make 521 units. A plain cut at 520 would keep the
    // first half of the pair, so the whole pair is dropped and 519 remain. This case stays last
    // because the check after the loop expects that length.
    const struct {
        const char* what;
        QString text;
        QString stored;
    } cases[] = {
        {"short", QStringLiteral("gg wp"), QStringLiteral("gg wp")},
        {"exactly 520", QString(520, QLatin1Char('a')), QString(520, QLatin1Char('a'))},
        {"600 cut to 520", QString(600, QLatin1Char('b')), QString(520, QLatin1Char('b'))},
        {"no half pair at the cut", QString(519, QLatin1Char('c')) + pair, QString(519, QLatin1Char('c'))},
    };
    for (const auto& c : cases) {
        editor.answerText = c.text;
        // A text that is too long is shortened and still assigned, unlike a program path, which is
        // refused.
        ASSERT_TRUE(choose("AssignString", 6)) << c.what;
        EXPECT_EQ(typedText(6), c.stored) << c.what;
        EXPECT_EQ(action(6).functionCode, kFunctionAssignString) << c.what;
        // Text buffers are numbered like program buffers but from 0x30C0: key 6 gives 0x30C0 + 6 =
        // 0x30C6.
        EXPECT_EQ(action(6).event(0), 0x30C6) << c.what;
        EXPECT_EQ(displayName(6), c.stored) << c.what;
    }
    EXPECT_EQ(editor.skinFile, QStringLiteral("skin_send_string.ini"));
    EXPECT_EQ(editor.hints, english(170) + QLatin1Char('|') + english(178));
    // An empty confirmation keeps the text.
    editor.answerText.clear();
    // The editor still answers Ok here. Its check is skipped for an empty text, so the refusal
    // comes from the menu.
    EXPECT_FALSE(choose("AssignString", 6));
    EXPECT_EQ(typedText(6).size(), 519);
}

TEST_F(ButtonMenu, MacroWindowEntriesWaitForTheMacroWindow)
{
    const ActionBlock before = action(1);
    for (const char* entry : {"HotKey", "MouseBtnRepeat", "KeyboardRepeat", "MacroManagement", "MacroSelect"}) {
        EXPECT_FALSE(choose(entry, 1)) << entry;
        EXPECT_TRUE(SameBytes(before, action(1))) << entry;
    }

    // Once the window exists: the work record it gets and what Ok stores.
    k27->GetKeyRecord(1, -1)->setName(u"kept name");
    struct Seen {
        int mode;
        QString skin;
        std::u16string name;
        std::uint8_t code;
    };
    std::vector<Seen> seen;
    int answer = 1;
    // Switches by program are held from before the record is taken until it is written back.
    std::vector<bool> holds;
    menu->services().holdProgramSwitches = [&](bool hold) { holds.push_back(hold); };
    menu->services().openMacroWindow = [&](int mode, const QString& skin, MacroRecord& work) {
        EXPECT_EQ(holds, std::vector<bool>{true});
        seen.push_back({mode, skin, work.displayName(), work.action.functionCode});
        work.setName(u"edited");
        return answer;
    };
    const struct {
        const char* entry;
        int mode;
        const char* skin;
        const char* nameSeen;  // the repeat windows get only the function
        std::uint8_t code;
    } cases[] = {
        {"MouseBtnRepeat", 1, "skin_fire_button.ini", "", 18},
        {"KeyboardRepeat", 2, "skin_fire_keyboard.ini", "", 17},
        {"HotKey", 0, "skin_shortcut.ini", "edited", 19},
        {"MacroSelect", 4, "skin_select_macro.ini", "edited", 7},
        {"MacroManagement", 3, "skin_macro_manager.ini", "edited", 7},
    };
    for (const auto& c : cases) {
        seen.clear();
        holds.clear();
        EXPECT_TRUE(choose(c.entry, 1)) << c.entry;
        EXPECT_EQ(holds, (std::vector<bool>{true, false})) << c.entry;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].mode, c.mode) << c.entry;
        EXPECT_EQ(seen[0].skin, QLatin1String(c.skin)) << c.entry;
        EXPECT_EQ(QString::fromStdU16String(seen[0].name), QLatin1String(c.nameSeen)) << c.entry;
        EXPECT_EQ(seen[0].code, c.code) << c.entry;
        EXPECT_EQ(k27->GetKeyRecord(1, -1)->displayName(), u"edited") << c.entry;
        EXPECT_EQ(action(1).functionCode, c.code) << c.entry;
    }
    answer = 2;
    const ActionBlock kept = action(1);
    holds.clear();
    EXPECT_FALSE(choose("HotKey", 1));
    EXPECT_EQ(holds, (std::vector<bool>{true, false}));
    EXPECT_TRUE(SameBytes(kept, action(1)));
}

TEST_F(ButtonMenu, CatalogueEntriesAndDisplayNames)
{
    EXPECT_EQ(displayName(0), QStringLiteral("Left Click"));
    EXPECT_EQ(displayName(7), QStringLiteral("Fire button"));
    EXPECT_TRUE(choose("KeyDisabled", 2));
    EXPECT_EQ(action(2).functionCode, kFunctionButtonOff);
    EXPECT_EQ(action(2).eventCount, 0);
    EXPECT_EQ(displayName(2), QStringLiteral("Button off"));
    EXPECT_TRUE(choose("VolInc", 9));
    EXPECT_EQ(action(9).event(0), 0x10E9);
    EXPECT_EQ(displayName(9), QStringLiteral("Volume +"));
    EXPECT_TRUE(choose("Shift", 4));
    EXPECT_EQ(displayName(4), QStringLiteral("FN"));

    // An unnamed, empty function is "Button off"; a launch key without a path shows the entry.
    action(10) = ActionBlock{};
    EXPECT_EQ(displayName(10), QStringLiteral("Button off"));
    // Writes the catalogue block directly, which skips the editor; that is how a launch key
    // without a path comes about.
    action(11) = CatalogueBlock(kRowAssignLaunch);
    EXPECT_EQ(displayName(11), QStringLiteral("Launch Program"));
    // Key combinations and repeats are described like the macro window shows them.
    action(13) = CatalogueBlock(kRowMouseRepeat);
    action(13).eventCount = 1;
    action(13).setEvent(0, 0x2002);
    EXPECT_EQ(displayName(13), QStringLiteral("RB Click"));

    gTable = &GetTextTable(TextLanguage::German);
    menu->UpdateCaptions();
    // Names taken from the catalogue follow the language, including those of keys assigned while
    // English was active.
    EXPECT_EQ(displayName(2), QStringLiteral("Taste deaktiviert"));
    EXPECT_EQ(displayName(11), QStringLiteral("Programm starten"));

    // Nothing to write into without a key.
    EXPECT_FALSE(choose("VolInc", -1));
    // Keys run from 0 to 15, so 16 is the first index past the end, as -1 is the one before the
    // start.
    EXPECT_FALSE(choose("VolInc", 16));
    EXPECT_EQ(displayName(16), QString());
    EXPECT_EQ(QString::fromStdU16String(menu->FunctionDisplayName(nullptr, 0)), QString());
}

TEST_F(ButtonMenu, ExportedAndImportedProfileKeepsTheNames)
{
    // Four kinds of function go through the file: one with a program path, one with a text, a
    // disabled button and a plain catalogue entry.
    ProgramFiles files;
    editor.answerText = files.program;
    ASSERT_TRUE(choose("AssignLaunch", 4));
    editor.answerText = QStringLiteral("hello");
    ASSERT_TRUE(choose("AssignString", 13));
    ASSERT_TRUE(choose("KeyDisabled", 3));
    ASSERT_TRUE(choose("MediaCenter", 8));
    QStringList names;
    for (int key = 0; key < 16; ++key)
        names << displayName(key);

    const std::u16string file = files.dir.filePath(QStringLiteral("mine.QTX-K27")).toStdU16String();
    ASSERT_TRUE(k27->ImportExportProfile(false, -1, file));
    // The reset between export and import makes the test meaningful: without it the names would
    // match even if the import did nothing. The next check proves that key 4 really fell back to
    // its default.
    k27->ResetProfile();
    EXPECT_EQ(displayName(4), QStringLiteral("Browser forward"));
    ASSERT_TRUE(k27->ImportExportProfile(true, -1, file));
    for (int key = 0; key < 16; ++key)
        EXPECT_EQ(displayName(key), names[key]) << key;
    // Fixed names guard against a comparison in which both sides are wrong in the same way.
    EXPECT_EQ(names[4], QStringLiteral("calc-tool"));
    EXPECT_EQ(names[13], QStringLiteral("hello"));
}

TEST_F(ButtonMenu, ImportNamesFunctionsAFileLeftUnnamed)
{
    QTemporaryDir dir;
    const std::u16string file = dir.filePath(QStringLiteral("other.QTX-K27")).toStdU16String();
    // Only the function code is cleared; the event still says what the key does, and the import
    // must find the name from it.
    action(1).functionCode = 0;  // "Right Click", unnamed
    action(2) = CatalogueBlock(kRowAssignLaunch);
    action(2).functionCode = 0;
    // With no code and an event the catalogue does not know, nothing can be named, so the import
    // has to empty the function. That is why eventCount is 0 at the end.
    action(2).setEvent(0, 0x30AB);  // no such function
    ASSERT_TRUE(k27->ImportExportProfile(false, 0, file));
    k27->ResetProfile();
    ASSERT_TRUE(k27->ImportExportProfile(true, 0, file));
    EXPECT_EQ(displayName(1), QStringLiteral("Right Click"));
    EXPECT_EQ(displayName(2), QStringLiteral("Button off"));
    EXPECT_EQ(action(2).eventCount, 0);
}

TEST_F(ButtonMenu, OpensUnderTheItemAndAssignsTheChoice)
{
    ScratchSkinFolder skins;
    QWidget page;
    SkinPtr skin(LoadSkin(skins.folder(), skins.writeSkin(QStringLiteral("page.ini"), "Btn3=Btn3, 20,20,60,20\n"), &page, nullptr, {}));
    ASSERT_TRUE(skin);
    QPoint anchor;
    QStringList visibleTop;
    // Takes the place of the real popup, which would wait for a user. It notes the position and
    // the visible top entries, then returns "VolInc" as the choice, although that entry sits in a
    // sub-menu.
    popups.setMenuRunner([&](QMenu& shown, const QPoint& pos) -> QAction* {
        anchor = pos;
        for (QAction* a : shown.actions())
            if (a->isVisible())
                visibleTop << a->objectName();
        return menu->Entry("VolInc");
    });
    int reportedKey = -1;
    bool reportedChange = false;
    // With the FN layer edited, "Shift" must be missing from the list below, which shows that the
    // visibility rules are applied before the menu opens.
    k27->fnLayerEdited = true;
    ASSERT_TRUE(menu->OpenButtonMenu(skin.get(), QStringLiteral("Btn3"), 10, [&](int key, bool changed) {
        reportedKey = key;
        reportedChange = changed;
    }));
    // Btn3 lies at 20,20 and is 60 by 20 in size, so its lower edge is at 20 + 20 = 40; the menu
    // opens there, one pixel in from the left edge at 20 + 1 = 21.
    EXPECT_EQ(anchor, skin->image()->mapToGlobal(QPoint(21, 40)));
    EXPECT_EQ(menu->MenuTag(), 10);
    EXPECT_EQ(reportedKey, 10);
    EXPECT_TRUE(reportedChange);
    EXPECT_EQ(displayName(10), QStringLiteral("Volume +"));
    EXPECT_FALSE(visibleTop.contains(QStringLiteral("Shift")));
    EXPECT_TRUE(visibleTop.contains(QStringLiteral("ReportRate")));
    // An item the skin does not have gives false, and no popup is run for it.
    EXPECT_FALSE(menu->OpenButtonMenu(skin.get(), QStringLiteral("No such item"), 1, {}));
}

TEST_F(ButtonMenu, WorksWithTheKeyboard)
{
    ScratchSkinFolder skins;
    QWidget page;
    page.show();
    SkinPtr skin(LoadSkin(skins.folder(), skins.writeSkin(QStringLiteral("page.ini"), "Btn3=Btn3, 20,20,60,20\n"), &page, nullptr, {}));
    ASSERT_TRUE(skin);
    // The real popup: Down to the second visible entry ("Launch Program" follows "Macro manager"),
    // Escape closes a popup without a choice, Enter takes the highlighted entry.
    editor.answer = 2;
    int calls = 0;
    auto press = [](std::vector<int> keys) {
        // Must be started before the menu opens: the popup blocks its caller in an event loop of
        // its own, and the timer fires inside that loop. The keys are captured by value because
        // press has returned by then.
        QTimer::singleShot(50, [keys] {
            for (int key : keys) {
                // Looked up again for each key, since a key can open or close a popup. Sending the
                // event straight to it avoids depending on which window has the focus.
                QWidget* popup = QApplication::activePopupWidget();
                ASSERT_TRUE(popup);
                QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(popup, &down);
            }
        });
    };
    press({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    ASSERT_TRUE(menu->OpenButtonMenu(skin.get(), QStringLiteral("Btn3"), 2, [&](int, bool) { ++calls; }));
    // The callback runs once an entry was chosen, even though the editor was then cancelled; the
    // Escape round below must not add to the count.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(editor.title, QStringLiteral("Launch Program"));

    press({Qt::Key_Down, Qt::Key_Escape});
    // Closing the popup without a choice still counts as opened, so the result is true.
    ASSERT_TRUE(menu->OpenButtonMenu(skin.get(), QStringLiteral("Btn3"), 2, [&](int, bool) { ++calls; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ButtonMenu, FunctionsReadFromTheMouseAreNamed)
{
    qtxsim::SimMouse& mouse = rig.plug();
    // Each block is built in place by a lambda called at once: a catalogue block loses its
    // function code and, in the two unknown cases, also gets an event the catalogue does not have.
    const struct {
        const char* what;
        std::size_t key;
        ActionBlock block;
        const char* shown;
    } cases[] = {
        {"unnamed catalogue function", 1, [] { auto b = CatalogueBlock(kRowRightClick); b.functionCode = 0; return b; }(), "Right Click"},
        {"unknown mouse code", 5, [] { auto b = CatalogueBlock(kRowLeftClick); b.functionCode = 0; b.setEvent(0, 0x2155); return b; }(), "Button off"},
        {"unknown device function", 6, [] { auto b = CatalogueBlock(kRowDpiUp); b.functionCode = 0; b.setEvent(0, 0x3077); return b; }(), "Button off"},
    };
    for (const auto& c : cases) {
        KeyBlock block;
        std::memcpy(&block, mouse.memory().keyBlock(c.key).data(), sizeof block);
        block.layer[0] = c.block;
        // Has to come after the new function is put in and before the block is copied back, or the
        // simulated mouse would hold a checksum that belongs to the old content.
        block.updateChecksum();
        std::memcpy(mouse.memory().keyBlock(c.key).data(), &block, sizeof block);
    }
    // The changes went into the memory of the simulated mouse, not into the model. Plugging it in
    // again makes the model read them, and the names mean something only once it is synchronised.
    rig.hid.replug(rig.slot);
    ASSERT_TRUE(k27->synchronised);
    for (const auto& c : cases)
        EXPECT_EQ(displayName(static_cast<int>(c.key)), QString::fromLatin1(c.shown)) << c.what;
}
