// INI reading: any text parses; saving and reading again gives the same entries.
#include "platform/files/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// Parses the input as INI text, reads the entries of four sections as strings and integers, and
// aborts if the saved text does not parse back to the same sections.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IniFile ini("fuzz.ini", text);
    for (std::string_view section : {"SCREEN", "BUTTONPOS", "Setting", ""}) {
        const auto entries = ini.sectionEntries(section);
        for (const auto& [key, value] : entries) {
            (void)ini.readString(section, key, "x");
            (void)ini.readInteger(section, key, -1);
        }
        const IniFile again("fuzz.ini", ini.text());
        // hasSection is compared too, because a section without entries could vanish while both
        // entry lists stay equal.
        if (again.sectionEntries(section) != entries || again.hasSection(section) != ini.hasSection(section))
            std::abort();
    }
    return 0;
}
