// A K27 key block: 512 bytes at device address 0xE000 + 512 k for physical key k, holding the
// ActionBlocks of the key's two layers.
#pragma once

#include "formats/byte_fields.h"
#include "formats/macro/macro_record.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kPhysicalKeys = 8;
inline constexpr std::size_t kKeyLayers = 2;  // 0 normal, 1 FN layer
inline constexpr std::uint16_t kSettingsAddress = 0x0000;
inline constexpr std::uint16_t kKeyBlocksAddress = 0xE000;

struct KeyBlock {
    static constexpr std::size_t kChecksummedBytes = 510;  // bytes 0-509

    std::array<ActionBlock, kKeyLayers> layer{};
    std::array<std::uint8_t, 2> reserved508{};  // never written by the tool; kept as read
    LeU16 checksum;

    std::uint16_t computeChecksum() const;
    void updateChecksum() { checksum.set(computeChecksum()); }
    bool checksumValid() const { return checksum.get() == computeChecksum(); }
};
static_assert(sizeof(KeyBlock) == 512);
static_assert(offsetof(KeyBlock, reserved508) == 508);
static_assert(offsetof(KeyBlock, checksum) == 510);

using KeyBlocks = std::array<KeyBlock, kPhysicalKeys>;  // the 4096 bytes at 0xE000
static_assert(sizeof(KeyBlocks) == 4096);

inline constexpr std::uint16_t KeyBlockAddress(std::size_t key)
{
    return static_cast<std::uint16_t>(kKeyBlocksAddress + 512 * key);
}
