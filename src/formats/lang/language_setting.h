// The language setting: "config_main.ini" in the configuration folder, section "Setting", key
// "Language": 0 English, 1 German, anything else (default -1) follows the system language.
#pragma once

#include <filesystem>
#include <string_view>

inline constexpr std::string_view kMainConfigFileName = "config_main.ini";
inline constexpr int kFollowSystemLanguage = -1;

// Reads the setting. A missing file gives -1 and writes nothing; a missing or empty key gives -1
// and writes it into the file; a value that is not a decimal integer gives -1.
int ReadLanguageSetting(const std::filesystem::path& configFolder);
// Writes the setting as a decimal integer, creating the file (and folder) when needed.
bool SaveLanguageSetting(const std::filesystem::path& configFolder, int setting);
