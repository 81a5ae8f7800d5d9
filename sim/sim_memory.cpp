#include "sim_memory.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace qtxsim {
namespace {

void storeChecksum(std::span<std::uint8_t> block, std::size_t offset) {
    const std::uint16_t sum = memoryChecksum(block.first(offset));
    block[offset] = static_cast<std::uint8_t>(sum & 0xFF);
    block[offset + 1] = static_cast<std::uint8_t>(sum >> 8);
}

bool checksumMatches(std::span<const std::uint8_t> block, std::size_t offset) {
    const std::uint16_t sum = memoryChecksum(block.first(offset));
    return block[offset] == (sum & 0xFF) && block[offset + 1] == (sum >> 8);
}

// Factory DPI stages: 400, 800, 1600, 3200, 6400 DPI (code = bit 7 + step, DPI = step * 200 + 200),
// each with its own colour.
struct FactoryStage {
    std::uint8_t code, red, green, blue;
};
constexpr FactoryStage kFactoryStages[5] = {
    {0x81, 0xFF, 0x00, 0x00}, {0x83, 0x00, 0xFF, 0x00}, {0x87, 0x00, 0x00, 0xFF},
    {0x8F, 0xFF, 0xFF, 0x00}, {0x9F, 0xFF, 0x00, 0xFF},
};

// Factory key functions, the same in both layers: left, right, middle click, browser back and
// forward, DPI up, DPI down, fire button. Each is an action block: kind, function code, repeat,
// event count, then the 16-bit events.
struct FactoryKey {
    std::uint8_t kind, functionCode, repeat, eventCount;
    std::uint16_t events[4];
};
constexpr FactoryKey kFactoryKeys[kKeyBlockCount] = {
    {0, 13, 0, 1, {0x2001}},
    {0, 14, 0, 1, {0x2002}},
    {0, 15, 0, 1, {0x2004}},
    {0, 20, 0, 1, {0x2008}},
    {0, 21, 0, 1, {0x2010}},
    {9, 31, 1, 1, {0x3005}},
    {9, 32, 1, 1, {0x3006}},
    {0, 61, 0, 4, {0x2001, 0xC014, 0x6001, 0xC014}},
};
constexpr std::size_t kActionBlockSize = 254;

void putActionBlock(std::span<std::uint8_t> out, const FactoryKey& key) {
    out[0] = key.kind;
    out[1] = key.functionCode;
    out[2] = key.repeat;
    out[3] = key.eventCount;
    for (std::size_t i = 0; i < key.eventCount; ++i) {
        out[4 + 2 * i] = static_cast<std::uint8_t>(key.events[i] & 0xFF);
        out[5 + 2 * i] = static_cast<std::uint8_t>(key.events[i] >> 8);
    }
}

}  // namespace

std::uint16_t memoryChecksum(std::span<const std::uint8_t> bytes) {
    std::uint16_t sum = kChecksumSeed;
    for (std::uint8_t b : bytes) sum = static_cast<std::uint16_t>(sum + b);
    return sum;
}

SimMemory::SimMemory() { resetToFactory(); }

bool SimMemory::read(std::uint16_t address, std::span<std::uint8_t> out) const {
    const std::size_t end = std::size_t(address) + out.size();
    if (end <= kSettingsSize) {
        std::copy_n(settings_.begin() + address, out.size(), out.begin());
        return true;
    }
    if (address >= kKeyBlocksAddress && end <= kKeyBlocksAddress + keys_.size()) {
        std::copy_n(keys_.begin() + (address - kKeyBlocksAddress), out.size(), out.begin());
        return true;
    }
    return false;
}

bool SimMemory::write(std::uint16_t address, std::span<const std::uint8_t> bytes) {
    const std::size_t end = std::size_t(address) + bytes.size();
    if (end <= kSettingsSize) {
        std::copy(bytes.begin(), bytes.end(), settings_.begin() + address);
        return true;
    }
    if (address >= kKeyBlocksAddress && end <= kKeyBlocksAddress + keys_.size()) {
        std::copy(bytes.begin(), bytes.end(), keys_.begin() + (address - kKeyBlocksAddress));
        return true;
    }
    return false;
}

std::span<std::uint8_t, kKeyBlockSize> SimMemory::keyBlock(std::size_t key) {
    return std::span<std::uint8_t, kKeyBlockSize>(keys_.data() + key * kKeyBlockSize, kKeyBlockSize);
}

std::span<const std::uint8_t, kKeyBlockSize> SimMemory::keyBlock(std::size_t key) const {
    return std::span<const std::uint8_t, kKeyBlockSize>(keys_.data() + key * kKeyBlockSize,
                                                        kKeyBlockSize);
}

void SimMemory::resetToFactory() {
    settings_.fill(0);
    settings_[settings::kReportRate] = 1;
    settings_[settings::kActiveStage] = 1;
    settings_[settings::kLightOn] = 1;
    settings_[settings::kLightEffect] = 1;
    settings_[settings::kLightSpeed] = 2;
    settings_[settings::kBrightness] = 2;
    for (std::size_t s = 0; s < 5; ++s) {
        std::uint8_t* record = &settings_[settings::kStages + s * settings::kStageRecordSize];
        record[0] = 1;
        record[1] = kFactoryStages[s].code;
        record[2] = kFactoryStages[s].red;
        record[3] = kFactoryStages[s].green;
        record[4] = kFactoryStages[s].blue;
    }
    settings_[35] = 0x14;  // reserved bytes 33-37: 00 00 14 00 00
    settings_[settings::kLightColour + 0] = 0x20;
    settings_[settings::kLightColour + 1] = 0xB7;
    settings_[settings::kLightColour + 2] = 0xFB;
    settings_[41] = 0xFF;  // reserved bytes 41-43: ff 00 00
    storeChecksum(settings_, kSettingsChecksumOffset);

    keys_.fill(0);
    for (std::size_t k = 0; k < kKeyBlockCount; ++k) {
        auto block = keyBlock(k);
        putActionBlock(block.subspan(0, kActionBlockSize), kFactoryKeys[k]);
        putActionBlock(block.subspan(kActionBlockSize, kActionBlockSize), kFactoryKeys[k]);
        storeChecksum(block, kKeyBlockChecksumOffset);
    }
}

void SimMemory::corruptChecksums() {
    settings_[kSettingsChecksumOffset] ^= 0x5A;
    for (std::size_t k = 0; k < kKeyBlockCount; ++k) keyBlock(k)[kKeyBlockChecksumOffset] ^= 0x5A;
}

bool SimMemory::checksumsValid() const {
    if (!checksumMatches(settings_, kSettingsChecksumOffset)) return false;
    for (std::size_t k = 0; k < kKeyBlockCount; ++k)
        if (!checksumMatches(keyBlock(k), kKeyBlockChecksumOffset)) return false;
    return true;
}

bool SimMemory::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (bytes.size() != kFileSize) return false;
    std::copy_n(bytes.begin(), kSettingsSize, settings_.begin());
    std::copy_n(bytes.begin() + kSettingsSize, keys_.size(), keys_.begin());
    version_ = static_cast<std::uint16_t>(bytes[kFileSize - 2] | (bytes[kFileSize - 1] << 8));
    return true;
}

bool SimMemory::save(const std::string& path) const {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(settings_.data()), settings_.size());
        out.write(reinterpret_cast<const char*>(keys_.data()), keys_.size());
        const char version[2] = {static_cast<char>(version_ & 0xFF), static_cast<char>(version_ >> 8)};
        out.write(version, 2);
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace qtxsim
