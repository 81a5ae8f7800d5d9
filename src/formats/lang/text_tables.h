// The five built-in interface text tables (307 UTF-16 entries each, the same meaning per index in
// every table) and the choice of the current one. Entries 0-4: the language's name in Chinese,
// its own name, empty, first and second choice of interface font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class TextLanguage : int { English, German, ChineseSimplified, ChineseTraditional, French };

inline constexpr std::size_t kTextLanguageCount = 5;
inline constexpr std::size_t kTextTableSize = 307;

struct TextTable {
    TextLanguage language;
    std::span<const std::u16string_view> entries;
};

const TextTable& GetTextTable(TextLanguage language);

// The entry index of table: the empty text without a table, "[???]" for a negative index,
// "[<index>]" for an index beyond the table.
std::u16string Text(const TextTable* table, int index);

// Languages the language menu offers, in menu order; tag = the "Language" setting value.
struct OfferedLanguage {
    int tag;
    TextLanguage language;
};
std::span<const OfferedLanguage> OfferedLanguages();
bool IsLanguageOffered(TextLanguage language);

// The table for a Windows language identifier (primary language = low 10 bits, sublanguage the
// bits above): Chinese of Taiwan, Hong Kong, Singapore or Macao is Traditional Chinese, other
// Chinese Simplified, French French, everything else English.
TextLanguage SystemTextLanguage(std::uint16_t languageId);

// The current table: setting 0 English, 1 German; any other setting follows the system language
// when that table is offered, else English.
TextLanguage ChooseTextTable(int setting, std::uint16_t systemLanguageId);
