// The simulated mouse's configuration memory: the 47-byte settings block at 0x0000 and the eight
// 512-byte key blocks at 0xE000, each ending in its 16-bit additive checksum, plus the firmware
// version (which a flash may change). Optionally persisted to a file so a "mouse" keeps its
// settings between runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qtxsim {

inline constexpr std::uint16_t kSettingsAddress = 0x0000;
inline constexpr std::size_t kSettingsSize = 47;
inline constexpr std::size_t kSettingsChecksumOffset = 45;
inline constexpr std::uint16_t kKeyBlocksAddress = 0xE000;
inline constexpr std::size_t kKeyBlockSize = 512;
inline constexpr std::size_t kKeyBlockCount = 8;
inline constexpr std::size_t kKeyBlockChecksumOffset = 510;
inline constexpr std::uint16_t kChecksumSeed = 0x0F2E;

// Settings block bytes the firmware itself acts on.
namespace settings {
inline constexpr std::size_t kReportRate = 0;   // 1 = 1000 Hz, 2 = 500, 4 = 250, 8 = 125
inline constexpr std::size_t kActiveStage = 1;  // 0-based DPI stage
inline constexpr std::size_t kLightOn = 2;      // 0 off, 1 on
inline constexpr std::size_t kLightEffect = 3;  // bits 0-6 effect, bit 7 multi-colour
inline constexpr std::size_t kLightSpeed = 4;
inline constexpr std::size_t kBrightness = 5;
inline constexpr std::size_t kStages = 7;       // 5-byte records: enabled, DPI code, red, green, blue
inline constexpr std::size_t kStageRecordSize = 5;
inline constexpr std::size_t kLightColour = 38;  // red, green, blue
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

    std::span<std::uint8_t, kSettingsSize> settingsBlock() { return settings_; }
    std::span<const std::uint8_t, kSettingsSize> settingsBlock() const { return settings_; }
    std::span<std::uint8_t, kKeyBlockSize> keyBlock(std::size_t key);
    std::span<const std::uint8_t, kKeyBlockSize> keyBlock(std::size_t key) const;

    // Factory settings and key blocks, with correct checksums.
    void resetToFactory();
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
    std::array<std::uint8_t, kSettingsSize> settings_{};
    std::array<std::uint8_t, kKeyBlockSize * kKeyBlockCount> keys_{};
    std::uint16_t version_ = 0x0012;
};

}  // namespace qtxsim
