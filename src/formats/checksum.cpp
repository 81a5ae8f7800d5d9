#include "formats/checksum.h"

#include <cstring>

// Eight bytes a step: the records are up to 43 KB, checked on every read.
std::uint16_t Checksum16(std::span<const std::uint8_t> bytes, std::uint16_t seed)
{
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFull;
    std::uint64_t sum = seed;
    const std::size_t whole = bytes.size() & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        // Four 16-bit lanes of two bytes each (at most 510 each; the byte order does not matter
        // to a sum), then the four lanes added up in the top one.
        const std::uint64_t pairs = (word & kLowBytes) + (word >> 8 & kLowBytes);
        sum += pairs * 0x0001000100010001ull >> 48;
    }
    for (std::size_t i = whole; i < bytes.size(); ++i)
        sum += bytes[i];
    return static_cast<std::uint16_t>(sum);
}
