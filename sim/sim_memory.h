// The simulated mouse's configuration memory: the 47-byte settings block at 0x0000 and the eight
// 512-byte key blocks at 0xE000, each ending in its 16-bit additive checksum, plus the firmware
// version (which a flash may change). Optionally persisted to a file so a "mouse" keeps its
// settings between runs.
#pragma once

#include "formats/k27/key_block.h"
#include "formats/k27/settings_block.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qtxsim {

inline constexpr std::size_t kSettingsSize = sizeof(SettingsBlock);
inline constexpr std::size_t kSettingsChecksumOffset = offsetof(SettingsBlock, checksum);
inline constexpr std::size_t kKeyBlockSize = sizeof(KeyBlock);
inline constexpr std::size_t kKeyBlockCount = kPhysicalKeys;
inline constexpr std::size_t kKeyBlockChecksumOffset = offsetof(KeyBlock, checksum);

// Settings block bytes the firmware itself acts on.
namespace settings {
inline constexpr std::size_t kReportRate = offsetof(SettingsBlock, reportRateCode);
inline constexpr std::size_t kActiveStage = offsetof(SettingsBlock, activeDpiStage);
inline constexpr std::size_t kLightOn = offsetof(SettingsBlock, lightOn);
inline constexpr std::size_t kLightEffect = offsetof(SettingsBlock, lightEffect);
inline constexpr std::size_t kLightSpeed = offsetof(SettingsBlock, lightSpeed);
inline constexpr std::size_t kBrightness = offsetof(SettingsBlock, brightness);
inline constexpr std::size_t kStages = offsetof(SettingsBlock, dpiStage);
inline constexpr std::size_t kStageRecordSize = sizeof(DpiStageRecord);
inline constexpr std::size_t kStageCount = SettingsBlock::kStageRecords;
inline constexpr std::size_t kLightColour = offsetof(SettingsBlock, lightColour);
}  // namespace settings

// Additive 16-bit checksum with the memory's seed.
std::uint16_t memoryChecksum(std::span<const std::uint8_t> bytes);

class SimMemory {
public:
    SimMemory();  // factory contents

    // Copies `out.size()` bytes from `address`; false when the range is not all inside one region.
    bool read(std::uint16_t address, std::span<std::uint8_t> out) const;
    // Stores bytes at `address`; false (nothing stored) when the range leaves its region.
    bool write(std::uint16_t address, std::span<const std::uint8_t> bytes);

    std::span<std::uint8_t, kSettingsSize> settingsBlock() { return BytesOf(settings_); }
    std::span<const std::uint8_t, kSettingsSize> settingsBlock() const { return BytesOf(settings_); }
    std::span<std::uint8_t, kKeyBlockSize> keyBlock(std::size_t key);
    std::span<const std::uint8_t, kKeyBlockSize> keyBlock(std::size_t key) const;

    // Factory settings and key blocks (those of a factory profile), with correct checksums.
    void resetToFactory();
    // Gives the stage records the codes of a 6- or 8-stage mouse: the index of the table entry
    // that equals a stage's DPI, else the step code (5 + step); the checksum follows.
    void useTableCodes(const std::uint16_t (&table)[5]);
    // Breaks every stored checksum (a fault for the host to repair).
    void corruptChecksums();
    // True when the settings block and all key blocks carry correct checksums.
    bool checksumsValid() const;

    std::uint16_t version() const { return version_; }
    void setVersion(std::uint16_t version) { version_ = version; }

    // File image: settings block, key blocks, version (little-endian). Loading refuses a file of
    // another size and leaves the memory unchanged; saving writes a temporary file and renames it.
    static constexpr std::size_t kFileSize = kSettingsSize + kKeyBlockSize * kKeyBlockCount + 2;
    bool load(const std::string& path);
    bool save(const std::string& path) const;

private:
    SettingsBlock settings_;
    KeyBlocks keys_{};
    std::uint16_t version_ = 0x0012;
};

}  // namespace qtxsim
