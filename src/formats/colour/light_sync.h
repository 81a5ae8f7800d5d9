// The light-sync record shared by every device type, and its file "lightSyncData.bin": the
// 48-byte record followed by its 16-bit checksum (seed 0x5678), 50 bytes.
#pragma once

#include "formats/byte_fields.h"

#include <filesystem>
#include <optional>
#include <string_view>

inline constexpr std::string_view kLightSyncFileName = "lightSyncData.bin";

struct LightSyncRecord {
    std::uint8_t effect = 0;  // 0 "All light", 1 "Breathe", 2 "Colorful cycle", 3 "Light trails"
    std::uint8_t rgbMode = 0;  // 1 RGB mode, 0 single colour
    std::uint8_t brightness = 0;  // 0-3
    std::uint8_t speed = 0;  // 0-3
    LeU32 deviceMask;  // bit 0 keyboard, 1 mouse, 2 mouse pad, 3 headset, 4 speaker, 5 chassis, 6 fan, 7 hub
    LeU32 color;  // 0x00BBGGRR
    std::array<LeU32, 9> userColors{};
};
static_assert(sizeof(LightSyncRecord) == 48);
static_assert(offsetof(LightSyncRecord, deviceMask) == 4);
static_assert(offsetof(LightSyncRecord, color) == 8);
static_assert(offsetof(LightSyncRecord, userColors) == 12);

// The record with its checksum word, as in the file and as the light-sync editor takes it.
struct LightSyncImage {
    LightSyncRecord record;
    LeU16 checksum;

    std::uint16_t computeChecksum() const;
    void updateChecksum() { checksum.set(computeChecksum()); }
};
static_assert(sizeof(LightSyncImage) == 50);

LightSyncRecord DefaultLightSyncRecord();

// Checks the bytes of the file: nothing unless exactly 50 bytes with a matching checksum.
std::optional<LightSyncImage> LightSyncFromFile(std::span<const std::uint8_t> bytes);

// Reads the file; a missing, short, long or damaged file gives the defaults, which are saved at
// once (a failed save is ignored). A file that cannot be read gives the defaults and is left
// alone (see ReadUserFile).
LightSyncImage LoadLightSync(const std::filesystem::path& path);
// Recomputes the checksum and replaces the file atomically.
bool SaveLightSync(const std::filesystem::path& path, LightSyncImage& image);
