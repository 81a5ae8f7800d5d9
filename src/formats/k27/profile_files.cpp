#include "formats/k27/profile_files.h"

#include "platform/files/atomic_file.h"
#include "platform/files/ini_file.h"
#include "platform/files/user_files.h"

#include <string>
#include <system_error>

namespace {

constexpr std::string_view kSettingSection = "Setting";
constexpr std::string_view kActiveProfileKey = "ActiveProfile";
constexpr std::string_view kWriteIncompleteKey = "DeviceWriteIncomplete";

}  // namespace

std::filesystem::path ProfileFilePath(const std::filesystem::path& configFolder, int index)
{
    if (index < 0 || index >= static_cast<int>(kProfileCount))
        return configFolder;
    return configFolder / ("Default" + std::to_string(index + 1) + std::string(kProfileFileExtension));
}

bool ProfileRecordFromFile(std::span<const std::uint8_t> bytes, ProfileRecord& record)
{
    // Decoding into a separate candidate leaves the caller's record intact when the length or the
    // checksum does not fit.
    ProfileRecord candidate;
    if (!RecordFromBytes(candidate, bytes) || !candidate.checksumValid())
        return false;
    record = candidate;
    return true;
}

bool ReadProfileFile(const std::filesystem::path& path, ProfileRecord& record)
{
    const auto bytes = ReadFileBytes(path, sizeof(ProfileRecord));
    return bytes && ProfileRecordFromFile(*bytes, record);
}

bool WriteProfileFile(const std::filesystem::path& path, ProfileRecord& record)
{
    record.updateChecksum();
    return WriteFileAtomically(path, BytesOf(record));
}

ProfileStore::ProfileStore(std::filesystem::path configFolder) : configFolder_(std::move(configFolder))
{
    // Fills memory only, so the records are usable before LoadProfiles() touches the disk.
    ResetProfileRecord(-1);
}

void ProfileStore::ResetProfileRecord(int index)
{
    for (int i = 0; i < static_cast<int>(kProfileCount); ++i) {
        // The leading :: is needed: inside the class the member of the same name hides the
        // two-argument function.
        if (index < 0 || index == i)
            ::ResetProfileRecord(profiles_[static_cast<std::size_t>(i)], i);
    }
}

void ProfileStore::LoadProfiles(int index)
{
    for (int i = 0; i < static_cast<int>(kProfileCount); ++i) {
        if (index >= 0 && index != i)
            continue;
        const UserFileBytes file = ReadUserFile(ProfileFilePath(configFolder_, i), sizeof(ProfileRecord));
        if (file.read() && ProfileRecordFromFile(file.bytes, profiles_[static_cast<std::size_t>(i)])) {
            remember(i);
            continue;
        }
        forget(i);
        ResetProfileRecord(i);
        // A file that cannot be read is left as it is; the defaults live in memory only.
        if (!file.heldBack())
            SaveProfiles(i);
    }
}

bool ProfileStore::fileHolds(int index, const ProfileRecord& record) const
{
    const auto& known = onDisk_[static_cast<std::size_t>(index)];
    // The stamp is compared last, so the file system is asked only when the remembered bytes
    // match. A file without a stamp compares unequal and is written again.
    return known && SameBytes(known->record, record) && StampOf(ProfileFilePath(configFolder_, index)) == known->stamp;
}

// Must follow a successful read or write directly, while profiles_[index] and the file agree. The
// record is copied, so later edits in memory show up as a difference.
void ProfileStore::remember(int index)
{
    const auto stamp = StampOf(ProfileFilePath(configFolder_, index));
    auto& known = onDisk_[static_cast<std::size_t>(index)];
    // Without a stamp a later change to the file could not be noticed, so nothing is remembered
    // and the next save writes it.
    if (!stamp) {
        known.reset();
        return;
    }
    if (!known)
        known = std::make_unique<OnDisk>();
    known->stamp = *stamp;
    known->record = profiles_[static_cast<std::size_t>(index)];
}

bool ProfileStore::SaveProfiles(int index)
{
    std::error_code ignored;
    std::filesystem::create_directories(configFolder_, ignored);
    bool all = true, written = false;
    for (int i = 0; i < static_cast<int>(kProfileCount); ++i) {
        if (index >= 0 && index != i)
            continue;
        ProfileRecord& record = profiles_[static_cast<std::size_t>(i)];
        // The checksum has to be current before the comparison, because it is part of the bytes
        // compared and written.
        record.updateChecksum();
        if (fileHolds(i, record))
            continue;
        // Each file is still replaced atomically; only the folder entry is flushed once for all.
        if (WriteFileAtomically(ProfileFilePath(configFolder_, i), BytesOf(record), FolderSync::Later)) {
            written = true;
            remember(i);
        } else {
            // After a failed write the file's content is uncertain; forgetting it makes the next
            // save try again.
            forget(i);
            all = false;
        }
    }
    if (written)
        SyncFolder(configFolder_);
    return all;
}

void ProfileStore::PrepareProfilesForWrite()
{
    for (ProfileRecord& record : profiles_)
        PrepareProfileForWrite(record);
}

bool ProfileStore::ExportProfile(int index, const std::filesystem::path& path)
{
    // The index check comes first and stops a negative index from being cast to a huge array
    // position.
    return validIndex(index) && WriteProfileFile(path, profiles_[static_cast<std::size_t>(index)]);
}

bool ProfileStore::ImportProfile(int index, const std::filesystem::path& path)
{
    // Changes the record in memory only; the stored profile file follows at the next
    // SaveProfiles().
    return validIndex(index) && ReadProfileFile(path, profiles_[static_cast<std::size_t>(index)]);
}

bool ProfileStore::IsForeignProfileFile(const std::filesystem::path& path) const
{
    for (int i = 0; i < static_cast<int>(kProfileCount); ++i) {
        if (path.native() == ProfileFilePath(configFolder_, i).native())
            return false;
    }
    return true;
}

void ProfileStore::DeleteStoredSettings()
{
    // The records in memory stay as they are; with the files forgotten, the next SaveProfiles(-1)
    // tries to write all five again.
    for (int i = 0; i < static_cast<int>(kProfileCount); ++i)
        forget(i);
    std::error_code ignored;
    std::filesystem::remove(configFolder_ / kModelIniFileName, ignored);
    for (int i = 0; i < static_cast<int>(kProfileCount); ++i)
        std::filesystem::remove(ProfileFilePath(configFolder_, i), ignored);
}

int ProfileStore::ReadActiveProfileIndex()
{
    IniFile ini(configFolder_ / kModelIniFileName);
    if (!ini.exists())
        return 0;
    // Read as text first, because the default 0 of readInteger() would hide the difference between
    // an empty value and a stored 0.
    const std::string value = ini.readString(kSettingSection, kActiveProfileKey, "");
    if (value.empty()) {
        ini.writeString(kSettingSection, kActiveProfileKey, "0");
        return 0;
    }
    const int index = ini.readInteger(kSettingSection, kActiveProfileKey, 0);
    return validIndex(index) ? index : 0;
}

bool ProfileStore::SaveActiveProfileIndex(int index)
{
    if (!validIndex(index))
        return false;
    std::error_code ignored;
    std::filesystem::create_directories(configFolder_, ignored);
    IniFile ini(configFolder_ / kModelIniFileName);
    return ini.writeString(kSettingSection, kActiveProfileKey, std::to_string(index));
}

bool ProfileStore::ReadDeviceWriteIncomplete()
{
    IniFile ini(configFolder_ / kModelIniFileName);
    return ini.exists() && ini.readInteger(kSettingSection, kWriteIncompleteKey, 0) != 0;
}

bool ProfileStore::SaveDeviceWriteIncomplete(bool incomplete)
{
    std::error_code ignored;
    std::filesystem::create_directories(configFolder_, ignored);
    IniFile ini(configFolder_ / kModelIniFileName);
    return ini.writeString(kSettingSection, kWriteIncompleteKey, incomplete ? "1" : "0");
}
