/*
 * Checks a firmware file name against a fixed pattern and extracts its version and checksum as
 * hexadecimal numbers.
 */
#include "formats/firmware/firmware_name.h"

#include <cstdio>
#include <string>

namespace {

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool ParseFirmwareFileName(std::string_view name, int* version, int* checksum)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.size() - dot != 4)
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (lower(name[dot + 1 + i]) != "hex"[i])
            return false;
    }
    // The scan pattern ends with the dot that stays after the letters are dropped.
    const std::string stem(name.substr(0, name.size() - 3));
    unsigned first = 0;
    unsigned second = 0;
    // Starred fields are skipped and not counted, so PX20517-QTX-K27-231026-1.00-0012-A0EA.
    // converts two values, 0x0012 and 0xA0EA.
    const int converted = std::sscanf(stem.c_str(), "PX20517-QTX-K27-%*[^-]-%*[^.].%*[^-]-%04x-%04x.", &first, &second);
    if (converted < 1)
        return false;
    if (version)
        *version = static_cast<int>(first);
    // A version alone still succeeds and leaves *checksum as the caller set it.
    if (checksum && converted >= 2)
        *checksum = static_cast<int>(second);
    return true;
}
