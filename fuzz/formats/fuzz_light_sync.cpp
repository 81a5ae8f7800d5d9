// "lightSyncData.bin": only 50 bytes with the right checksum are taken, and an accepted file is
// exactly its record followed by the record's checksum (bytes -> record -> bytes).
#include "formats/colour/light_sync.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto image = LightSyncFromFile({data, size});
    if (!image)
        return 0;
    if (size != sizeof(LightSyncImage))
        std::abort();
    LightSyncImage rebuilt;
    rebuilt.record = image->record;
    rebuilt.updateChecksum();
    if (std::memcmp(&rebuilt, data, size) != 0)
        std::abort();
    return 0;
}
