// Intel HEX reading and the firmware header check on whatever image results.
#include "formats/firmware/firmware_image.h"
#include "formats/firmware/firmware_name.h"

#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto lines = SplitHexLines(std::string_view(reinterpret_cast<const char*>(data), size));
    static auto image = std::make_unique<FirmwareImage>();
    if (ParseIntelHex(lines, *image)) {
        (void)ValidateFirmwareHeader(*image, 4, kFirmwareImageName, 0x0012);
        (void)ValidateFirmwareHeader(*image, 3, "", 0);
    }
    return 0;
}
