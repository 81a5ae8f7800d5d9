/*
 * Decides which text table the interface uses and carries its texts and fonts to menus and skin
 * items. The system locale becomes a Windows-style language id, which ShellLanguage combines with
 * the stored setting to pick the current table. TextTargets holds setters registered beforehand
 * and feeds each one its text when apply runs. ChooseTextTable has to run before FontName gives a
 * name, and BuildLanguageMenu before entries can get their own fonts.
 */
#include "shell/language_menu.h"

#include "formats/lang/language_setting.h"
#include "skin/skin.h"

#include <QAction>
#include <QLocale>
#include <QMenu>

// ---- system language --------------------------------------------------------------------------

std::uint16_t WindowsLanguageId(const QLocale& locale)
{
    struct Primary {
        QLocale::Language language;
        std::uint16_t id;
    };
    static constexpr Primary kPrimary[] = {
        {QLocale::Chinese, 0x04},   {QLocale::German, 0x07},   {QLocale::English, 0x09},
        {QLocale::Spanish, 0x0A},   {QLocale::French, 0x0C},   {QLocale::Italian, 0x10},
        {QLocale::Japanese, 0x11},  {QLocale::Korean, 0x12},   {QLocale::Dutch, 0x13},
        {QLocale::Polish, 0x15},    {QLocale::Portuguese, 0x16}, {QLocale::Russian, 0x19},
    };
    std::uint16_t primary = 0;
    for (const Primary& p : kPrimary)
        if (p.language == locale.language())
            primary = p.id;
    if (primary == 0)
        return 0;  // a language the table choice does not know: it ends in English
    std::uint16_t sub = 1;
    if (locale.language() == QLocale::Chinese) {
        switch (locale.territory()) {
        case QLocale::Taiwan: sub = 1; break;
        case QLocale::HongKong: sub = 3; break;
        case QLocale::Singapore: sub = 4; break;
        case QLocale::Macau: sub = 5; break;
        // The territory decides first; the script counts only for the territories not listed
        // above, 1 for Traditional and 2 for anything else.
        default: sub = locale.script() == QLocale::TraditionalHanScript ? 1 : 2; break;
        }
    }
    // The primary language fills the low 10 bits and the sub-language the bits above. German gives
    // 0x07 | 1 << 10 = 0x0407, Chinese in Hong Kong 0x04 | 3 << 10 = 0x0C04.
    return static_cast<std::uint16_t>(primary | sub << 10);
}

std::uint16_t SystemLanguageId() { return WindowsLanguageId(QLocale::system()); }

// ---- text targets -----------------------------------------------------------------------------

void TextTargets::add(int textIndex, Setter setter)
{
    targets.push_back({textIndex, std::move(setter)});
}

void TextTargets::addAction(QAction* action, int textIndex)
{
    // The QPointer turns null when the action is deleted, so a later apply skips it instead of
    // using a dangling pointer.
    add(textIndex, [entry = QPointer<QAction>(action)](const QString& text) {
        if (entry)
            entry->setText(text);
    });
}

void TextTargets::addSkinItem(SkinGetter skin, const QString& itemName, int textIndex)
{
    // The getter is called at each apply, so a skin rebuilt since registration is found and a
    // missing one is skipped.
    add(textIndex, [skin = std::move(skin), itemName](const QString& text) {
        if (TSkin* s = skin ? skin() : nullptr)
            s->SetCaption(itemName, text);
    });
}

const std::vector<ItemText>& MainWindowItemTexts()
{
    static const std::vector<ItemText> kItems = {
        {"Language", 1}, {"Profile Management", 198}, {"Ok", 80},       {"Apply", 83},
        {"Cancel", 82},  {"Reset", 84},                {"Import", 166},  {"Export", 167},
        {"Light Sync", 182}, {"RESET DEFAULT", 90},
    };
    return kItems;
}

void TextTargets::addMainWindowItems(SkinGetter mainSkin)
{
    for (const ItemText& item : MainWindowItemTexts())
        addSkinItem(mainSkin, QString::fromLatin1(item.item), item.textIndex);
}

void TextTargets::apply(const std::function<std::u16string(int index)>& text) const
{
    for (const Target& target : targets)
        target.setter(QString::fromStdU16String(text(target.textIndex)));
}

// ---- ShellLanguage ----------------------------------------------------------------------------

ShellLanguage::ShellLanguage(std::filesystem::path folder, std::uint16_t systemId)
    : configFolder(std::move(folder)), systemLanguageId(systemId)
{
    // Action and font stay empty until BuildLanguageMenu fills them; until then the font's choice
    // is 0, which stands for the fallback name.
    for (const OfferedLanguage& language : OfferedLanguages())
        offered.push_back({language.tag, language.language, {}, {}});
}

void ShellLanguage::BuildLanguageMenu(QMenu& target, const QStringList& installedFamilies)
{
    menu = &target;
    for (Offered& language : offered) {
        const TextTable& table = GetTextTable(language.language);
        QAction* entry = target.addAction(QString::fromStdU16String(::Text(&table, 1)));
        entry->setData(language.tag);
        language.entry = entry;
        language.font = ChooseLanguageFont(table, installedFamilies);
    }
}

void ShellLanguage::ReadLanguageSetting()
{
    // The leading :: is needed: inside the class, the method of the same name hides the free
    // function.
    languageSetting = ::ReadLanguageSetting(configFolder);
}

void ShellLanguage::SaveLanguageSetting() const
{
    ::SaveLanguageSetting(configFolder, languageSetting);
}

void ShellLanguage::ChooseTextTable()
{
    system = &GetTextTable(SystemTextLanguage(systemLanguageId));
    current = &GetTextTable(::ChooseTextTable(languageSetting, systemLanguageId));
}

// Choosing the tag already set returns false without callback or save. Otherwise the table is
// chosen before switched runs, so the callback already sees the new texts and font, and the
// setting is saved last. True means the language changed; it says nothing about the save.
bool ShellLanguage::SwitchLanguage(int tag)
{
    if (tag == languageSetting)
        return false;
    languageSetting = tag;
    ChooseTextTable();
    if (switched)
        switched();
    SaveLanguageSetting();
    return true;
}

// Gives null for no table and for a table whose language is not offered; both callers then use
// default values.
const ShellLanguage::Offered* ShellLanguage::offeredFor(const TextTable* table) const
{
    if (!table)
        return nullptr;
    for (const Offered& language : offered)
        if (language.language == table->language)
            return &language;
    return nullptr;
}

QString ShellLanguage::FontName() const
{
    // Before a table is chosen the name is empty, which ApplyFontToWidgets ignores.
    if (!current)
        return {};
    const Offered* language = offeredFor(current);
    return LanguageFontName(*current, language ? language->font : LanguageFont{});
}

int ShellLanguage::Charset() const
{
    const Offered* language = offeredFor(current);
    return language ? language->font.charset : kDefaultCharset;
}

void ShellLanguage::ApplyMenuFont(QFont& font, const QAction* entry) const
{
    for (const Offered& language : offered) {
        // The null test matters: before the menu is built the stored entries are null too, and a
        // null argument would match the first language instead of getting the fallback font.
        if (entry && language.entry == entry) {
            SetMenuEntryFont(font, LanguageFontName(GetTextTable(language.language), language.font));
            return;
        }
    }
    SetMenuEntryFont(font, QString::fromLatin1(kFallbackFontName));
}
