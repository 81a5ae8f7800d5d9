#include "sim_memory.h"

#include "formats/checksum.h"
#include "formats/k27/profile_record.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace qtxsim {
namespace {

std::span<std::uint8_t> keyBytes(KeyBlocks& keys) { return BytesOf(keys); }
std::span<const std::uint8_t> keyBytes(const KeyBlocks& keys) { return BytesOf(keys); }

}  // namespace

std::uint16_t memoryChecksum(std::span<const std::uint8_t> bytes) {
    return Checksum16(bytes, kDeviceChecksumSeed);
}

SimMemory::SimMemory() { resetToFactory(); }

bool SimMemory::read(std::uint16_t address, std::span<std::uint8_t> out) const {
    // Adding in size_t keeps the end from wrapping at 16 bits: 32 bytes at 0xFFF0 end at 0x10010
    // and are refused.
    const std::size_t end = std::size_t(address) + out.size();
    if (end <= kSettingsSize) {
        std::copy_n(settingsBlock().begin() + address, out.size(), out.begin());
        return true;
    }
    // A range may cross key blocks: 32 bytes at 0xE1F0 run from key 0 into key 1.
    if (address >= kKeyBlocksAddress && end <= kKeyBlocksAddress + sizeof(KeyBlocks)) {
        std::copy_n(keyBytes(keys_).begin() + (address - kKeyBlocksAddress), out.size(), out.begin());
        return true;
    }
    return false;
}

bool SimMemory::write(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    const std::size_t end = std::size_t(address) + bytes.size();
    if (end <= kSettingsSize) {
        std::copy(bytes.begin(), bytes.end(), settingsBlock().begin() + address);
        return true;
    }
    if (address >= kKeyBlocksAddress && end <= kKeyBlocksAddress + sizeof(KeyBlocks)) {
        std::copy(bytes.begin(), bytes.end(), keyBytes(keys_).begin() + (address - kKeyBlocksAddress));
        return true;
    }
    return false;
}

std::span<std::uint8_t, kKeyBlockSize> SimMemory::keyBlock(std::size_t key) {
    return BytesOf(keys_[key]);
}

std::span<const std::uint8_t, kKeyBlockSize> SimMemory::keyBlock(std::size_t key) const {
    return BytesOf(keys_[key]);
}

void SimMemory::resetToFactory() {
    // The mouse leaves the factory with what a fresh first profile holds (built once).
    static const std::unique_ptr<const ProfileRecord> factory = [] {
        auto profile = std::make_unique<ProfileRecord>();
        ResetProfileRecord(*profile, 0);
        PrepareProfileForWrite(*profile);
        return std::unique_ptr<const ProfileRecord>(std::move(profile));
    }();
    // The version is not part of the reset; the SimMouse constructor sets it separately.
    settings_ = factory->settings;
    keys_ = factory->keyBlocks;
}

void SimMemory::useTableCodes(const std::uint16_t (&table)[5]) {
    for (DpiStageRecord& stage : settings_.dpiStage) {
        const int step = stage.dpiCode & 0x7F;
        const int dpi = step * 200 + 200;
        const auto* entry = std::find(std::begin(table), std::end(table), dpi);
        stage.dpiCode = static_cast<std::uint8_t>(entry != std::end(table) ? entry - std::begin(table) : step + 5);
    }
    settings_.updateChecksum();
}

void SimMemory::corruptChecksums() {
    // XOR with a non-zero value is sure to change the byte, but a second call undoes it: 0x34
    // becomes 0x6E, then 0x34 again.
    settings_.checksum.raw[0] ^= 0x5A;
    for (KeyBlock& block : keys_) block.checksum.raw[0] ^= 0x5A;
}

bool SimMemory::checksumsValid() const {
    return settings_.checksumValid() &&
           std::all_of(keys_.begin(), keys_.end(), [](const KeyBlock& b) { return b.checksumValid(); });
}

bool SimMemory::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Only the size is tested, 47 + 4096 + 2 = 4145 bytes, so an image with broken checksums loads
    // as it is.
    if (bytes.size() != kFileSize) return false;
    std::copy_n(bytes.begin(), kSettingsSize, settingsBlock().begin());
    std::copy_n(bytes.begin() + kSettingsSize, sizeof(KeyBlocks), keyBytes(keys_).begin());
    version_ = static_cast<std::uint16_t>(bytes[kFileSize - 2] | (bytes[kFileSize - 1] << 8));
    return true;
}

bool SimMemory::save(const std::string& path) const {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(&settings_), sizeof(settings_));
        out.write(reinterpret_cast<const char*>(&keys_), sizeof(keys_));
        const char version[2] = {static_cast<char>(version_ & 0xFF), static_cast<char>(version_ >> 8)};
        out.write(version, 2);
        // Flushing brings out a late write error while the temporary file can still be discarded;
        // leaving the scope closes it before the rename.
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace qtxsim
