// The K27 settings block: 47 bytes at device address 0x0000, stored in every profile and sent
// alone as the live settings feature report.
#pragma once

#include "formats/byte_fields.h"

#include <cstddef>
#include <cstdint>

struct DpiStageRecord {
    std::uint8_t enabled = 0;  // 0/1
    std::uint8_t dpiCode = 0;  // see the DPI page
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};
static_assert(sizeof(DpiStageRecord) == 5);

struct SettingsBlock {
    static constexpr std::size_t kStageRecords = 5;  // room in the block; devices report 5, 6 or 8
    static constexpr std::size_t kChecksummedBytes = 45;  // bytes 0-44

    std::uint8_t reportRateCode = 0;  // 1 = 1000 Hz, 2 = 500 Hz, 4 = 250 Hz, 8 = 125 Hz
    std::uint8_t activeDpiStage = 0;  // 0-based
    std::uint8_t lightOn = 0;  // 0 off, 1 on
    std::uint8_t lightEffect = 0;  // bits 0-6 effect number, bit 7 multi-colour
    std::uint8_t lightSpeed = 0;
    std::uint8_t brightness = 0;
    std::uint8_t reserved6 = 0;
    std::array<DpiStageRecord, kStageRecords> dpiStage{};
    std::uint8_t fnKeyMask = 0;  // bit k: key k's first-layer function is "FN"
    std::array<std::uint8_t, 5> reserved33{};  // carried through unchanged
    std::array<std::uint8_t, 3> lightColour{};  // red, green, blue
    std::array<std::uint8_t, 3> reserved41{};  // carried through unchanged
    std::uint8_t comboKey = 0;  // "Device ComboKey Caption" toggle
    LeU16 checksum;  // of bytes 0-44; live previews carry a marker instead

    std::uint16_t computeChecksum() const;
    void updateChecksum() { checksum.set(computeChecksum()); }
    bool checksumValid() const { return checksum.get() == computeChecksum(); }
};
static_assert(sizeof(SettingsBlock) == 47);
static_assert(offsetof(SettingsBlock, dpiStage) == 7);
static_assert(offsetof(SettingsBlock, fnKeyMask) == 32);
static_assert(offsetof(SettingsBlock, reserved33) == 33);
static_assert(offsetof(SettingsBlock, lightColour) == 38);
static_assert(offsetof(SettingsBlock, reserved41) == 41);
static_assert(offsetof(SettingsBlock, comboKey) == 44);
static_assert(offsetof(SettingsBlock, checksum) == 45);

// Checksum bytes of a live settings report: a preview, or a restore of the stored state.
inline constexpr std::uint8_t kLivePreviewMarker = 0x32;
inline constexpr std::uint8_t kLiveRestoreMarker = 0x00;

// The factory settings block, checksum included.
SettingsBlock DefaultSettingsBlock();
