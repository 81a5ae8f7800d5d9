// The macro library file "macro.qel" (its byte image is also the library in memory) and the
// single-macro exchange file ".macro".
#pragma once

#include "formats/macro/macro_record.h"

#include <filesystem>
#include <optional>
#include <string_view>

inline constexpr std::size_t kMaxMacros = 100;
inline constexpr std::string_view kMacroLibraryFileName = "macro.qel";
inline constexpr std::string_view kMacroFileExtension = ".macro";
inline constexpr std::string_view kMacroFileDescription = "Macro";

struct MacroLibraryImage {
    static constexpr std::size_t kChecksummedBytes = 30002;  // count and all 100 records

    LeU16 count;  // 0-100
    std::array<MacroRecord, kMaxMacros> records{};  // entries from count on are zero or left over
    LeU16 checksum;  // seed 0xDBDB

    std::uint16_t computeChecksum() const;
    void updateChecksum() { checksum.set(computeChecksum()); }
    // Exactly what a loader accepts: count at most 100 and a matching checksum.
    bool valid() const { return count.get() <= kMaxMacros && checksum.get() == computeChecksum(); }
};
static_assert(sizeof(MacroLibraryImage) == 30004);
static_assert(offsetof(MacroLibraryImage, records) == 2);
static_assert(offsetof(MacroLibraryImage, checksum) == 30002);

struct MacroFileImage {
    MacroRecord record;
    LeU16 checksum;  // seed 0x9999, over the 300 record bytes

    std::uint16_t computeChecksum() const;
};
static_assert(sizeof(MacroFileImage) == 302);

// Checks the bytes of a library file: nothing unless exactly 30004 bytes, count at most 100 and a
// matching checksum.
std::optional<MacroLibraryImage> MacroLibraryFromFile(std::span<const std::uint8_t> bytes);
// Reads a library file; nothing when it is missing, not exactly 30004 bytes, over-full or damaged.
std::optional<MacroLibraryImage> ReadMacroLibraryFile(const std::filesystem::path& path);
// Recomputes the checksum and replaces the file atomically, creating its folder when needed.
bool WriteMacroLibraryFile(const std::filesystem::path& path, MacroLibraryImage& image);

// Checks the bytes of a ".macro" file: nothing unless 302 bytes with a matching checksum.
std::optional<MacroRecord> MacroRecordFromFile(std::span<const std::uint8_t> bytes);
// Reads a ".macro" file; nothing unless it is exactly 302 bytes with a matching checksum.
std::optional<MacroRecord> ReadMacroFile(const std::filesystem::path& path);
bool WriteMacroFile(const std::filesystem::path& path, const MacroRecord& record);
