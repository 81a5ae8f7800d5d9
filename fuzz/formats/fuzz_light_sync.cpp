// "lightSyncData.bin": only 50 bytes with the right checksum are taken.
#include "formats/colour/light_sync.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto image = LightSyncFromFile({data, size});
    if (image && (size != sizeof(LightSyncImage) || image->checksum.get() != image->computeChecksum()))
        std::abort();
    return 0;
}
