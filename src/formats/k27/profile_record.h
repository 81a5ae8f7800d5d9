// The K27 profile record: everything the tool keeps about one of the five profiles, 43455 bytes.
// A profile file (stored, exported or imported) is a byte-for-byte copy of it.
#pragma once

#include "formats/byte_fields.h"
#include "formats/k27/key_block.h"
#include "formats/k27/settings_block.h"
#include "formats/macro/macro_record.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kProfileCount = 5;
inline constexpr std::size_t kKeyRecordCount = kPhysicalKeys * kKeyLayers;  // 16
inline constexpr std::size_t kPathUnits = 521;  // 520 characters and the terminating zero
inline constexpr std::size_t kProfileNameUnits = 21;

using PathField = Utf16Field<kPathUnits>;

struct ProfileRecord {
    static constexpr std::size_t kChecksummedBytes = 43453;  // bytes 0-43452

    Utf16Field<kProfileNameUnits> profileName;
    PathField programPath;  // executable bound to the profile for per-application switching
    // Memory order: key k, layer l at [2 k + l]; use keyRecord() rather than indexing.
    std::array<MacroRecord, kKeyRecordCount> keyRecords{};
    std::array<PathField, kKeyRecordCount> launchPaths{};  // by key index 8 l + k
    std::array<PathField, kKeyRecordCount> texts{};  // by key index 8 l + k
    KeyBlocks keyBlocks{};  // device form of keyRecords, rebuilt before each write
    SettingsBlock settings;
    LeI32 cursorSpeed;  // pointer speed 1-20
    std::uint8_t pointerAcceleration = 0;  // enhanced pointer precision 0/1
    LeI32 doubleClickTime;  // milliseconds
    std::array<std::uint8_t, 5> reserved43380{};
    std::array<LeU32, 8> basicColours{};  // 0x00BBGGRR colours of the backlight page's buttons
    LeI32 colourIndex;  // 0-7 a basic colour, 8 multi-colour
    std::array<std::uint8_t, 32> reserved43421{};
    LeU16 checksum;  // of bytes 0-43452

    // Key index 8 l + k (all normal-layer keys first), as the assignment page numbers them.
    static constexpr std::size_t MemoryIndex(std::size_t keyIndex)
    {
        return 2 * (keyIndex % kPhysicalKeys) + keyIndex / kPhysicalKeys;
    }
    MacroRecord& keyRecord(std::size_t key, std::size_t layer) { return keyRecords[2 * key + layer]; }
    const MacroRecord& keyRecord(std::size_t key, std::size_t layer) const { return keyRecords[2 * key + layer]; }
    MacroRecord& keyRecordByIndex(std::size_t keyIndex) { return keyRecords[MemoryIndex(keyIndex)]; }
    const MacroRecord& keyRecordByIndex(std::size_t keyIndex) const { return keyRecords[MemoryIndex(keyIndex)]; }

    std::uint16_t computeChecksum() const;
    void updateChecksum() { checksum.set(computeChecksum()); }
    bool checksumValid() const { return checksum.get() == computeChecksum(); }
};
static_assert(sizeof(ProfileRecord) == 43455);
static_assert(offsetof(ProfileRecord, programPath) == 42);
static_assert(offsetof(ProfileRecord, keyRecords) == 1084);
static_assert(offsetof(ProfileRecord, launchPaths) == 5884);
static_assert(offsetof(ProfileRecord, texts) == 22556);
static_assert(offsetof(ProfileRecord, keyBlocks) == 39228);
static_assert(offsetof(ProfileRecord, settings) == 43324);
static_assert(offsetof(ProfileRecord, cursorSpeed) == 43371);
static_assert(offsetof(ProfileRecord, pointerAcceleration) == 43375);
static_assert(offsetof(ProfileRecord, doubleClickTime) == 43376);
static_assert(offsetof(ProfileRecord, reserved43380) == 43380);
static_assert(offsetof(ProfileRecord, basicColours) == 43385);
static_assert(offsetof(ProfileRecord, colourIndex) == 43417);
static_assert(offsetof(ProfileRecord, reserved43421) == 43421);
static_assert(offsetof(ProfileRecord, checksum) == 43453);

// Fills record with the factory defaults of profile index 0-4 (the name is "PROFILE" + index + 1),
// checksums included.
void ResetProfileRecord(ProfileRecord& record, int index);

// Rebuilds the device form of a profile from its key records: fnKeyMask, the settings checksum,
// the eight key blocks with their checksums (bytes 508-509 stay as they are), and the record
// checksum. The host's pointer settings are applied by the caller.
void PrepareProfileForWrite(ProfileRecord& record);
