/*
 * Reads and writes the integer that selects the interface language. Text that does not parse as an
 * integer is treated like no setting at all.
 */
#include "formats/lang/language_setting.h"

#include "platform/files/ini_file.h"

#include <charconv>
#include <string>
#include <system_error>

namespace {

constexpr std::string_view kSection = "Setting";
constexpr std::string_view kKey = "Language";

}  // namespace

int ReadLanguageSetting(const std::filesystem::path& configFolder)
{
    IniFile ini(configFolder / kMainConfigFileName);
    if (!ini.exists())
        return kFollowSystemLanguage;
    const std::string value = ini.readString(kSection, kKey, "");
    if (value.empty()) {
        ini.writeString(kSection, kKey, std::to_string(kFollowSystemLanguage));
        return kFollowSystemLanguage;
    }
    int setting = kFollowSystemLanguage;
    const char* begin = value.data();
    const char* end = begin + value.size();
    // std::from_chars takes a minus sign but no plus sign, so "+1" would fail without this step.
    if (*begin == '+')
        ++begin;
    const auto [stop, error] = std::from_chars(begin, end, setting);
    // The whole text must be used up, otherwise "1x" would pass as 1. Integers other than 0 and 1
    // are returned unchanged; ChooseTextTable() interprets them.
    if (error != std::errc() || stop != end)
        return kFollowSystemLanguage;
    return setting;
}

bool SaveLanguageSetting(const std::filesystem::path& configFolder, int setting)
{
    std::error_code ignored;
    std::filesystem::create_directories(configFolder, ignored);
    IniFile ini(configFolder / kMainConfigFileName);
    return ini.writeString(kSection, kKey, std::to_string(setting));
}
