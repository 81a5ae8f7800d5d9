// Mask bitmaps of arbitrary bytes; the first four bytes choose the key colour.
#include "skin/bmp_mask.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::uint32_t key = data[0] | data[1] << 8 | data[2] << 16;
    const auto mask = ReadMaskRuns(std::span(data + 4, size - 4), key);
    if (mask) {
        for (const MaskRun& run : mask->runs)
            if (run.left < 0 || run.right > mask->width || run.left >= run.right || run.row < 0 ||
                run.row >= mask->height)
                __builtin_trap();
    }
    return 0;
}
