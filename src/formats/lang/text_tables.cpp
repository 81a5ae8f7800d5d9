/*
 * Hands out the built-in interface texts and decides which table applies. ChooseTextTable() turns
 * the stored setting and the system's language identifier into a TextLanguage, GetTextTable()
 * turns that into a table, and Text() takes one entry from it, with a visible placeholder for a
 * bad index.
 */
#include "formats/lang/text_tables.h"

#include <array>

// Compiled from data/lang/ by langgen, in TextLanguage order.
extern const std::u16string_view kGeneratedTextTables[kTextLanguageCount][kTextTableSize];

namespace {

constexpr std::uint16_t kLangChinese = 0x04;
constexpr std::uint16_t kLangEnglish = 0x09;
constexpr std::uint16_t kLangFrench = 0x0C;
constexpr std::uint16_t kSubLangChineseTaiwan = 1;
constexpr std::uint16_t kSubLangChineseHongKong = 3;
constexpr std::uint16_t kSubLangChineseSingapore = 4;
constexpr std::uint16_t kSubLangChineseMacao = 5;

// The tags must match the numbers that ChooseTextTable() tests, so a further language needs a
// change in both places.
constexpr OfferedLanguage kOffered[] = {{0, TextLanguage::English}, {1, TextLanguage::German}};

std::u16string ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

}  // namespace

const TextTable& GetTextTable(TextLanguage language)
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::array<TextTable, kTextLanguageCount> tables = [] {
        std::array<TextTable, kTextLanguageCount> t{};
        for (std::size_t i = 0; i < kTextLanguageCount; ++i)
            t[i] = {static_cast<TextLanguage>(i), kGeneratedTextTables[i]};
        return t;
    }();
    const auto index = static_cast<std::size_t>(language);
    // A negative value turns into a huge index in the cast, so this one comparison catches both
    // ends and falls back to English.
    return tables[index < kTextLanguageCount ? index : 0];
}

std::u16string Text(const TextTable* table, int index)
{
    if (!table)
        return {};
    if (index < 0)
        return u"[???]";
    if (static_cast<std::size_t>(index) >= table->entries.size())
        return ascii("[" + std::to_string(index) + "]");
    return std::u16string(table->entries[static_cast<std::size_t>(index)]);
}

std::span<const OfferedLanguage> OfferedLanguages()
{
    return kOffered;
}

bool IsLanguageOffered(TextLanguage language)
{
    for (const OfferedLanguage& offered : kOffered) {
        if (offered.language == language)
            return true;
    }
    return false;
}

TextLanguage SystemTextLanguage(std::uint16_t languageId)
{
    // For example 0x0C04 splits into primary 0x04 and sub 3, Hong Kong, so Traditional; 0x0804 has
    // sub 2 and gives Simplified.
    const std::uint16_t primary = languageId & 0x3FF;
    const std::uint16_t sub = languageId >> 10;
    switch (primary) {
    case kLangChinese:
        if (sub == kSubLangChineseTaiwan || sub == kSubLangChineseHongKong || sub == kSubLangChineseSingapore
            || sub == kSubLangChineseMacao)
            return TextLanguage::ChineseTraditional;
        return TextLanguage::ChineseSimplified;
    case kLangFrench: return TextLanguage::French;
    case kLangEnglish:
    default: return TextLanguage::English;
    }
}

TextLanguage ChooseTextTable(int setting, std::uint16_t systemLanguageId)
{
    if (setting == 0)
        return TextLanguage::English;
    if (setting == 1)
        return TextLanguage::German;
    const TextLanguage system = SystemTextLanguage(systemLanguageId);
    // French 0x040C gives TextLanguage::French, which kOffered does not list, so the result is
    // English.
    return IsLanguageOffered(system) ? system : TextLanguage::English;
}
