/*
 * Builds factory profiles and derives the device form of a profile from its key records. The key
 * records are the source: PrepareProfileForWrite() overwrites fnKeyMask and the layers of the key
 * blocks from them, so edits made only there are lost. Checksums go from the inside out, since the
 * record's sum covers the settings and key blocks together with their own sums.
 */
#include "formats/k27/profile_record.h"

#include "formats/checksum.h"
#include "formats/menu/function_catalogue.h"

#include <cstring>
#include <string>

namespace {

// Catalogue rows of the factory key assignments, key 0 to key 7.
constexpr int kDefaultKeyRows[kPhysicalKeys] = {
    kRowLeftClick,       kRowRightClick, kRowMiddleClick, kRowBrowserBackward,
    kRowBrowserForward,  kRowDpiUp,      kRowDpiDown,     kRowFireButton,
};

constexpr std::int32_t kDefaultCursorSpeed = 10;
constexpr std::int32_t kDefaultDoubleClickTime = 550;
constexpr std::uint8_t kDefaultReserved43380[5] = {0x03, 0x00, 0x00, 0x00, 0x00};
// Red, orange, yellow, green, blue, magenta, cyan, white as 0x00BBGGRR.
constexpr std::uint32_t kDefaultBasicColours[8] = {
    0x0000FF, 0x0040FF, 0x00FFFF, 0x00FF00, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

}  // namespace

std::uint16_t ProfileRecord::computeChecksum() const
{
    return Checksum16(BytesOf(*this).first<kChecksummedBytes>(), kDeviceChecksumSeed);
}

void ResetProfileRecord(ProfileRecord& record, int index)
{
    // Starting from a fresh record drops what is not set below, such as programPath, launchPaths
    // and texts.
    record = ProfileRecord{};
    record.settings = DefaultSettingsBlock();
    for (std::size_t k = 0; k < kPhysicalKeys; ++k) {
        const ActionBlock block = CatalogueBlock(kDefaultKeyRows[k]);
        KeyBlock& keyBlock = record.keyBlocks[k];
        // Both layers get the same action, in the device form and in the key records, so the two
        // agree from the start.
        keyBlock.layer = {block, block};
        keyBlock.updateChecksum();
        record.keyRecord(k, 0).action = block;
        record.keyRecord(k, 1).action = block;
    }
    const std::string name = "PROFILE" + std::to_string(index + 1);
    record.profileName.setText(std::u16string(name.begin(), name.end()));
    record.cursorSpeed.set(kDefaultCursorSpeed);
    record.pointerAcceleration = 0;
    record.doubleClickTime.set(kDefaultDoubleClickTime);
    std::memcpy(record.reserved43380.data(), kDefaultReserved43380, sizeof kDefaultReserved43380);
    for (std::size_t i = 0; i < record.basicColours.size(); ++i)
        record.basicColours[i].set(kDefaultBasicColours[i]);
    record.colourIndex.set(0);
    record.updateChecksum();
}

void PrepareProfileForWrite(ProfileRecord& record)
{
    std::uint8_t mask = 0;
    for (std::size_t k = 0; k < kPhysicalKeys; ++k) {
        // Only layer 0 counts. With "FN" on keys 3 and 5 the mask becomes 0x08 | 0x20 = 0x28.
        if (record.keyRecord(k, 0).action.functionCode == kFunctionFn)
            mask |= static_cast<std::uint8_t>(1u << k);
    }
    record.settings.fnKeyMask = mask;
    record.settings.updateChecksum();
    for (std::size_t k = 0; k < kPhysicalKeys; ++k) {
        KeyBlock& keyBlock = record.keyBlocks[k];
        keyBlock.layer[0] = record.keyRecord(k, 0).action;
        keyBlock.layer[1] = record.keyRecord(k, 1).action;
        keyBlock.updateChecksum();
    }
    // Has to come last: any later change to a block would make this sum stale.
    record.updateChecksum();
}
