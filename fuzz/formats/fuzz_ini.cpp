// INI reading: any text parses; saving and reading again gives the same entries.
#include "platform/files/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const IniFile ini("fuzz.ini", text);
    const IniFile again("fuzz.ini", ini.text());
    for (std::string_view section : {"SCREEN", "BUTTONPOS", "Setting", ""}) {
        const auto entries = ini.sectionEntries(section);
        // Every lookup walks the section: the first 64 keys (and the last) are looked up, not
        // each of a thousand lines, which would make every long input cost a million steps.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i >= 64 && i + 1 != entries.size())
                continue;
            (void)ini.readString(section, entries[i].first, "x");
            (void)ini.readInteger(section, entries[i].first, -1);
        }
        if (again.sectionEntries(section) != entries || again.hasSection(section) != ini.hasSection(section))
            std::abort();
    }
    return 0;
}
