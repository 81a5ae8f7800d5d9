/*
 * Computes the checksums of the two device blocks and builds the factory settings block. Both sums
 * use the same function and seed and end just before the checksum field, so a stored sum does not
 * feed into the next one.
 */
#include "formats/checksum.h"
#include "formats/k27/key_block.h"
#include "formats/k27/settings_block.h"

std::uint16_t SettingsBlock::computeChecksum() const
{
    return Checksum16(BytesOf(*this).first<kChecksummedBytes>(), kDeviceChecksumSeed);
}

std::uint16_t KeyBlock::computeChecksum() const
{
    // Bytes 508-509 (reserved508) are covered too, so a change to them also calls for
    // updateChecksum().
    return Checksum16(BytesOf(*this).first<kChecksummedBytes>(), kDeviceChecksumSeed);
}

SettingsBlock DefaultSettingsBlock()
{
    // 500 Hz, stage 2 active, lighting on, effect 2 multi-colour, speed 1, brightness 2; stages
    // 400/800/1600/3200/6400 DPI in red, blue, green, yellow, white; single colour red; combo on.
    static constexpr std::uint8_t kDefault[SettingsBlock::kChecksummedBytes] = {
        0x02, 0x02, 0x01, 0x82, 0x01, 0x02, 0x00,  //
        0x01, 0x81, 0xFF, 0x00, 0x00,  //
        0x01, 0x83, 0x00, 0x00, 0xFF,  //
        0x01, 0x87, 0x00, 0xFF, 0x00,  //
        0x01, 0x8F, 0xFF, 0xFF, 0x00,  //
        0x01, 0x9F, 0xFF, 0xFF, 0xFF,  //
        0x00, 0x00, 0x00, 0x14, 0x00, 0x00,  //
        0xFF, 0x00, 0x00,  //
        0xFF, 0x00, 0x00,  //
        0x01,
    };
    SettingsBlock block;
    // kDefault ends at byte 44; the checksum depends on these bytes and so is set after the copy.
    std::copy(std::begin(kDefault), std::end(kDefault), BytesOf(block).begin());
    block.updateChecksum();
    return block;
}
