#include "formats/lang/language_setting.h"
#include "formats/lang/text_tables.h"

#include <gtest/gtest.h>

#include "file_fixtures.h"
#include "temp_folder.h"

namespace {

TEST(TextTables, FixedEntriesAndLookupRules)
{
    const struct {
        TextLanguage language;
        std::u16string entries[5];
    } fixed[] = {
        {TextLanguage::English, {u"英文", u"ENGLISH", u"", u"Arial", u"Arial"}},
        {TextLanguage::German, {u"德文", u"Deutsch", u"", u"Arial", u"Arial"}},
        {TextLanguage::ChineseSimplified, {u"簡體中文", u"中文(简体)", u"", u"微软雅黑体", u"Microsoft YaHei"}},
        {TextLanguage::ChineseTraditional, {u"繁體中文", u"中文(繁體)", u"", u"微軟正黑體", u"Microsoft JhengHei"}},
        {TextLanguage::French, {u"法文", u"Français", u"", u"Arial", u"Arial"}},
    };
    for (const auto& f : fixed) {
        const TextTable& table = GetTextTable(f.language);
        ASSERT_EQ(table.entries.size(), kTextTableSize);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Text(&table, i), f.entries[i]) << static_cast<int>(f.language) << " " << i;
        EXPECT_EQ(Text(&table, 78), u"");
        EXPECT_EQ(Text(&table, 316), u"[316]");
        EXPECT_EQ(Text(&table, -1), u"[???]");
        for (int i = 5; i < int(kTextTableSize); ++i) {
            if (i != 78 && (i < 291 || i >= 310)) {  // 291-309: not in use yet
                EXPECT_FALSE(Text(&table, i).empty()) << static_cast<int>(f.language) << " " << i;
            }
        }
    }
    const TextTable* english = &GetTextTable(TextLanguage::English);
    EXPECT_EQ(Text(english, 240), u"AT LEAST ONE BUTTON MUST BE \"CLICK\"");
    EXPECT_EQ(Text(english, 222), u"Device initial\u2026");
    EXPECT_EQ(Text(english, 289), u"Device compound key");
    EXPECT_EQ(Text(english, 77), u"Button off");
    EXPECT_EQ(Text(&GetTextTable(TextLanguage::German), 77), u"Taste deaktiviert");
    EXPECT_EQ(Text(nullptr, 5), u"");
    EXPECT_EQ(Text(english, 100000), u"[100000]");
}

TEST(TextTables, ChoosingTheTable)
{
    const std::uint16_t kEnglishUs = 0x0409, kGerman = 0x0407, kChineseTaiwan = 0x0404, kChinesePrc = 0x0804,
                        kChineseHongKong = 0x0C04, kFrench = 0x040C, kJapanese = 0x0411;
    EXPECT_EQ(SystemTextLanguage(kChineseTaiwan), TextLanguage::ChineseTraditional);
    EXPECT_EQ(SystemTextLanguage(kChineseHongKong), TextLanguage::ChineseTraditional);
    EXPECT_EQ(SystemTextLanguage(0x1404), TextLanguage::ChineseTraditional);  // Macao
    EXPECT_EQ(SystemTextLanguage(kChinesePrc), TextLanguage::ChineseSimplified);
    EXPECT_EQ(SystemTextLanguage(kFrench), TextLanguage::French);
    // A German system maps to English although a German table exists; only the Chinese and French
    // IDs tried here lead to a table of their own.
    EXPECT_EQ(SystemTextLanguage(kGerman), TextLanguage::English);
    EXPECT_EQ(SystemTextLanguage(kJapanese), TextLanguage::English);

    // With -1 the result is English whatever the system language, even for Taiwan and France,
    // which SystemTextLanguage maps elsewhere. A setting of 1 picks German on an English system,
    // and the unknown 7 falls back to English, not to the system's Chinese.
    const struct {
        int setting;
        std::uint16_t system;
        TextLanguage expected;
    } cases[] = {
        {-1, kEnglishUs, TextLanguage::English},  {-1, kChineseTaiwan, TextLanguage::English},
        {-1, kFrench, TextLanguage::English},     {-1, kGerman, TextLanguage::English},
        {1, kEnglishUs, TextLanguage::German},    {0, kGerman, TextLanguage::English},
        {7, kChinesePrc, TextLanguage::English},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseTextTable(c.setting, c.system), c.expected) << c.setting << " " << c.system;
    // Only two of the five languages are offered. The second has tag 1, the same number that
    // selects German as a setting above.
    ASSERT_EQ(OfferedLanguages().size(), 2u);
    EXPECT_EQ(OfferedLanguages()[1].tag, 1);
}

TEST(LanguageSetting, ReadAndSave)
{
    TempFolder folder;
    const auto ini = folder.path() / "config_main.ini";
    EXPECT_EQ(ReadLanguageSetting(folder.path()), -1);
    EXPECT_FALSE(std::filesystem::exists(ini));  // not created until a language is picked

    // An ini that lacks the key is completed on reading: the foreign section stays as it is and a
    // [Setting] section with -1 is appended.
    WriteText(ini, "[Other]\nx=1\n");
    EXPECT_EQ(ReadLanguageSetting(folder.path()), -1);
    const auto bytes = ReadAll(ini);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[Other]\nx=1\n\n[Setting]\nLanguage=-1\n");

    // Spaces around the number are ignored, but the whole value must be numeric: "1x" gives -1,
    // not 1. The 5 is returned unchanged, so the range is not checked here, and ChooseTextTable
    // has to cope with unknown numbers.
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"1", 1}, {"0", 0}, {" 1 ", 1}, {"-1", -1}, {"5", 5}, {"abc", -1}, {"1x", -1}};
    for (const auto& c : cases) {
        WriteText(ini, std::string("[Setting]\nLanguage=") + c.value + "\n");
        EXPECT_EQ(ReadLanguageSetting(folder.path()), c.expected) << c.value;
    }
    // The folder "new" does not exist yet, so saving has to create it.
    ASSERT_TRUE(SaveLanguageSetting(folder.path() / "new", 1));
    EXPECT_EQ(ReadLanguageSetting(folder.path() / "new"), 1);
}

}  // namespace
