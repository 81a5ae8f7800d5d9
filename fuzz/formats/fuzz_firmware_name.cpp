// Firmware file names.
#include "formats/firmware/firmware_name.h"

#include <cstdint>
#include <string_view>

// Parses any bytes as a file name; the result and both numbers are ignored, so only a crash or
// sanitizer report fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int version = -1;
    int checksum = -1;
    (void)ParseFirmwareFileName(std::string_view(reinterpret_cast<const char*>(data), size), &version, &checksum);
    return 0;
}
