// The interface language of the shell: the language setting, the current and system text tables,
// the language menu, switching at run time, and the texts of the shell's menus and main-window
// items. The main window owns one ShellLanguage and routes its language-menu clicks here.
#pragma once

#include "formats/lang/text_tables.h"
#include "shell/language_fonts.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QLocale;
class QMenu;
class TSkin;

// The system language as a Windows language identifier (primary language in the low 10 bits,
// sublanguage above), which the table choice works on.
std::uint16_t WindowsLanguageId(const QLocale& locale);
std::uint16_t SystemLanguageId();

// Where texts go: each target takes the text of one index. Applying goes over all of them in the
// order they were added; targets whose object is gone are skipped.
class TextTargets {
public:
    using Setter = std::function<void(const QString& text)>;
    using SkinGetter = std::function<TSkin*()>;

    void add(int textIndex, Setter setter);
    void addAction(QAction* action, int textIndex);
    // A caption of a skin item; the getter is asked each time (the skin may be rebuilt).
    void addSkinItem(SkinGetter skin, const QString& itemName, int textIndex);
    // The main window's fixed captions ("Language", "Ok", "Apply", ...).
    void addMainWindowItems(SkinGetter mainSkin);

    void apply(const std::function<std::u16string(int index)>& text) const;
    std::size_t size() const { return targets.size(); }

private:
    struct Target {
        int textIndex;
        Setter setter;
    };
    std::vector<Target> targets;
};

// Item name and text number of the main window's fixed captions.
struct ItemText {
    const char* item;
    int textIndex;
};
const std::vector<ItemText>& MainWindowItemTexts();

class ShellLanguage {
public:
    // Runs after a switch chose the new table: apply the font, the texts, show the page again.
    using SwitchedHandler = std::function<void()>;

    ShellLanguage(std::filesystem::path configFolder, std::uint16_t systemLanguageId);

    // One entry per offered language, in order: tag = its setting value, caption = its own name.
    // The menu is shown with PopupAtItem and SwitchLanguage as its click handler. Also decides
    // each language's font from installedFamilies.
    void BuildLanguageMenu(QMenu& menu, const QStringList& installedFamilies);
    // "config_main.ini", section "Setting", key "Language" (a file without the key gets -1).
    void ReadLanguageSetting();
    void SaveLanguageSetting() const;
    void ChooseTextTable();

    // Does nothing when tag is the setting already; else chooses, re-applies (handler) and saves.
    // Returns whether the language changed.
    bool SwitchLanguage(int tag);
    void setSwitchedHandler(SwitchedHandler handler) { switched = std::move(handler); }

    int setting() const { return languageSetting; }
    const TextTable* currentTable() const { return current; }
    const TextTable* systemTable() const { return system; }
    std::u16string Text(int index) const { return ::Text(current, index); }
    QString QText(int index) const { return QString::fromStdU16String(Text(index)); }

    // Font of the current language: its name (empty without a table) and character set.
    QString FontName() const;
    int Charset() const;
    // The language menu's font routine: the entry's own language font at 11 points.
    void ApplyMenuFont(QFont& font, const QAction* entry) const;
    QMenu* languageMenu() const { return menu; }

private:
    struct Offered {
        int tag;
        TextLanguage language;
        LanguageFont font;
        QPointer<QAction> entry;
    };
    const Offered* offeredFor(const TextTable* table) const;

    std::filesystem::path configFolder;
    std::uint16_t systemLanguageId;
    int languageSetting = -1;
    const TextTable* current = nullptr;
    const TextTable* system = nullptr;
    std::vector<Offered> offered;
    QPointer<QMenu> menu;
    SwitchedHandler switched;
};
