// The K27 profile files: five stored profiles "Default1.QTX-K27" ... "Default5.QTX-K27" in the
// configuration folder, exported and imported profile files, and "Config_QTX-K27.ini" with the
// index of the profile that is active in the mouse.
#pragma once

#include "formats/k27/profile_record.h"
#include "platform/files/atomic_file.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string_view>

inline constexpr std::string_view kProfileFileExtension = ".QTX-K27";
inline constexpr std::string_view kProfileFileDescription = "QTX-K27 Profile";
inline constexpr std::string_view kModelIniFileName = "Config_QTX-K27.ini";

// The stored-profile file of index 0-4; the folder alone for other values.
std::filesystem::path ProfileFilePath(const std::filesystem::path& configFolder, int index);

// Checks and takes the bytes of a profile file: true only for exactly one record with a matching
// checksum field; otherwise record is unchanged.
bool ProfileRecordFromFile(std::span<const std::uint8_t> bytes, ProfileRecord& record);
// Reads a profile file: true only when the file is exactly one record long and its checksum
// field matches; otherwise record is unchanged.
bool ReadProfileFile(const std::filesystem::path& path, ProfileRecord& record);
// Recomputes the record's checksum and replaces the file atomically; false on failure.
bool WriteProfileFile(const std::filesystem::path& path, ProfileRecord& record);

// The five profiles of the model as kept on disk.
class ProfileStore {
public:
    explicit ProfileStore(std::filesystem::path configFolder);

    const std::filesystem::path& configFolder() const { return configFolder_; }
    ProfileRecord& profile(std::size_t index) { return profiles_[index]; }
    const ProfileRecord& profile(std::size_t index) const { return profiles_[index]; }
    std::array<ProfileRecord, kProfileCount>& profiles() { return profiles_; }

    // Factory defaults into profile index, or all five when index < 0; above 4 does nothing.
    void ResetProfileRecord(int index);
    // Reads profile index (all five when < 0) from its file; a missing or damaged file is
    // replaced by the defaults, which are saved at once. A file that cannot be read gives the
    // defaults in memory and is left alone (see ReadUserFile).
    void LoadProfiles(int index);
    // Writes profile index (all five when < 0) to its file, creating the folder when needed.
    // A file that still holds exactly the record's bytes (as this store last read or wrote it,
    // untouched since) is not written again; the folder is synced once after the files written.
    // Files that cannot be written are skipped; the result tells whether all were written.
    bool SaveProfiles(int index);
    // Device form and checksums of all five profiles (the pointer settings are the caller's).
    void PrepareProfilesForWrite();

    bool ExportProfile(int index, const std::filesystem::path& path);
    // A valid file replaces the whole record (name and bound program included); an invalid one
    // changes nothing and gives false.
    bool ImportProfile(int index, const std::filesystem::path& path);
    // False when path is, letter for letter, one of the five stored-profile paths.
    bool IsForeignProfileFile(const std::filesystem::path& path) const;
    // Deletes "Config_QTX-K27.ini" and the five stored-profile files.
    void DeleteStoredSettings();

    // "ActiveProfile" of section "Setting": 0 when the file or value is missing (an empty value is
    // written back as 0); a value outside 0-4 is taken as 0.
    int ReadActiveProfileIndex();
    bool SaveActiveProfileIndex(int index);
    // "DeviceWriteIncomplete" of section "Setting": 1 while the mouse holds part of a write that
    // did not reach it in full (kept over a restart of the program); missing means 0.
    bool ReadDeviceWriteIncomplete();
    bool SaveDeviceWriteIncomplete(bool incomplete);

private:
    bool validIndex(int index) const { return index >= 0 && index < static_cast<int>(kProfileCount); }
    // What the file of a profile holds, as far as this store knows.
    bool fileHolds(int index, const ProfileRecord& record) const;
    void remember(int index);
    void forget(int index) { onDisk_[static_cast<std::size_t>(index)].reset(); }

    struct OnDisk {
        FileStamp stamp;
        ProfileRecord record;
    };

    std::filesystem::path configFolder_;
    std::array<ProfileRecord, kProfileCount> profiles_{};
    std::array<std::unique_ptr<OnDisk>, kProfileCount> onDisk_;
};
