// The K27's five profiles as the rest of the program sees them: key, program and text records,
// names, import and export, the active-profile setting, the pointer settings of a profile, and
// the built-in firmware description.
#include "device/k27/class_device_qtxk27.h"
#include "platform/pointer/pointer_settings.h"

#include "device/device_host.h"
#include "device/k27/builtin_firmware.h"
#include "device/k27/k27_page_view.h"
#include "device/k27/k27_pointer.h"
#include "formats/menu/function_catalogue.h"

#include <QLoggingCategory>

// Keeps two forms of each profile's texts: the packed fields in the profile store and aligned
// UTF-16 buffers whose pointers are handed to callers. Loading copies the fields into the buffers,
// and a commit copies the buffers back, which has to happen before records are saved or exported.
// Key actions have no such buffer; callers get a pointer straight into the store. The accessors
// resolve a negative profile to the edited one, check ranges, and load the store on first use.
Q_LOGGING_CATEGORY(lcK27, "qtx.k27")

namespace {

template <std::size_t Units>
void FieldToMirror(const Utf16Field<Units>& field, std::array<char16_t, Units>& mirror)
{
    // Both sides share the template's Units, so the loop cannot run past either; units after the
    // text's end are copied too.
    for (std::size_t i = 0; i < Units; ++i)
        mirror[i] = field.unit(i);
    mirror[Units - 1] = 0;
}

template <std::size_t Units>
void MirrorToField(std::array<char16_t, Units>& mirror, Utf16Field<Units>& field)
{
    mirror[Units - 1] = 0;  // whatever a caller wrote, the text ends inside the buffer
    // The view ends at the first zero unit, so the terminator set above bounds this scan. An
    // unchanged text leaves the field's bytes as they are.
    const std::u16string_view text(mirror.data());
    if (field.text() != text)
        field.setText(text);
}

}  // namespace

int TClassDeviceQTXK27::ProfileIndex(int profile) const
{
    // With editedProfile at 2, -1 gives 2 and 4 stays 4. The result is not range-checked; callers
    // do that afterwards.
    return profile < 0 ? editedProfile : profile;
}

// Later calls return at once, so edits held in memory are not overwritten by a second load. Unlike
// ReloadProfiles, this leaves the device copies alone.
void TClassDeviceQTXK27::EnsureProfilesLoaded()
{
    if (profilesLoaded)
        return;
    profilesLoaded = true;
    profiles.LoadProfiles(-1);
    SyncTextMirrors(-1);
}

// Loads again even when profiles are already in memory, so uncommitted text in the mirrors is
// replaced. The device copies then equal the stored active profile, while deviceCopiesKnown keeps
// its value.
void TClassDeviceQTXK27::ReloadProfiles()
{
    profilesLoaded = true;
    profiles.LoadProfiles(-1);
    SyncTextMirrors(-1);
    SetDeviceCopiesFrom(activeProfile);
}

// Copies by value, so later edits to the profile show up as differences when WriteProfileToDevice
// compares blocks. The index is not checked here.
void TClassDeviceQTXK27::SetDeviceCopiesFrom(int profile)
{
    const ProfileRecord& record = profiles.profile(static_cast<std::size_t>(profile));
    deviceSettingsCopy = record.settings;
    deviceKeyCopy = record.keyBlocks;
}

// A negative profile refreshes all five. Buffers are overwritten in place, so pointers already
// handed out stay usable and show the new text.
void TClassDeviceQTXK27::SyncTextMirrors(int profile)
{
    for (int i = 0; i < kK27Profiles; ++i) {
        if (profile >= 0 && profile != i)
            continue;
        const ProfileRecord& record = profiles.profile(static_cast<std::size_t>(i));
        TextMirror& mirror = textMirrors[static_cast<std::size_t>(i)];
        FieldToMirror(record.profileName, mirror.name);
        FieldToMirror(record.programPath, mirror.programPath);
        // Key texts nobody has asked for yet need no refresh: KeyMirrors fills them from the
        // record when it creates them.
        if (!mirror.keys)
            continue;
        for (std::size_t k = 0; k < kKeyRecordCount; ++k) {
            FieldToMirror(record.launchPaths[k], mirror.keys->launchPaths[k]);
            FieldToMirror(record.texts[k], mirror.keys->texts[k]);
        }
    }
}

// Expects a checked index and loaded profiles, because the first call for a profile fills its
// buffers from the record. Later calls return the same buffers with whatever callers wrote into
// them.
TClassDeviceQTXK27::KeyTextMirror& TClassDeviceQTXK27::KeyMirrors(int profile)
{
    TextMirror& mirror = textMirrors[static_cast<std::size_t>(profile)];
    if (!mirror.keys) {
        mirror.keys = std::make_unique<KeyTextMirror>();
        const ProfileRecord& record = profiles.profile(static_cast<std::size_t>(profile));
        for (std::size_t k = 0; k < kKeyRecordCount; ++k) {
            FieldToMirror(record.launchPaths[k], mirror.keys->launchPaths[k]);
            FieldToMirror(record.texts[k], mirror.keys->texts[k]);
        }
    }
    return *mirror.keys;
}

// The mirrors win over the records. Code that changes a record's texts must therefore call
// SyncTextMirrors afterwards, or the next commit puts the old text back. Profiles must be loaded
// first, since unfilled mirrors would blank the stored names and paths.
void TClassDeviceQTXK27::CommitTextMirrors()
{
    for (int i = 0; i < kK27Profiles; ++i) {
        ProfileRecord& record = profiles.profile(static_cast<std::size_t>(i));
        TextMirror& mirror = textMirrors[static_cast<std::size_t>(i)];
        MirrorToField(mirror.name, record.profileName);
        MirrorToField(mirror.programPath, record.programPath);
        if (!mirror.keys)
            continue;
        for (std::size_t k = 0; k < kKeyRecordCount; ++k) {
            MirrorToField(mirror.keys->launchPaths[k], record.launchPaths[k]);
            MirrorToField(mirror.keys->texts[k], record.texts[k]);
        }
    }
}

void TClassDeviceQTXK27::SaveActiveProfileIndex(int index)
{
    if (index < 0)
        index = editedProfile;
    // Also catches an edited profile that is itself out of range; the active profile then stays
    // unchanged.
    if (index < 0 || index >= kK27Profiles)
        return;
    activeProfile = index;
    profiles.SaveActiveProfileIndex(index);
}

void TClassDeviceQTXK27::RefreshPages()
{
    if (!pageView)
        return;
    pageView->RefreshPerformancePage();
    pageView->RefreshDpiPage();
    pageView->RefreshBacklightPage();
    pageView->RefreshAssignmentPage();
}

MacroRecord* TClassDeviceQTXK27::GetKeyRecord(int key, int profile)
{
    profile = ProfileIndex(profile);
    if (key < 0 || key >= static_cast<int>(kKeyRecordCount) || profile < 0 || profile >= kK27Profiles)
        return nullptr;
    EnsureProfilesLoaded();
    // Points into the store itself, so a caller's change is in the record at once, without a
    // commit.
    return &profiles.profile(static_cast<std::size_t>(profile)).keyRecordByIndex(static_cast<std::size_t>(key));
}

// Returns a buffer of kPathUnits units that the caller may edit; the text reaches the record at
// the next CommitTextMirrors. On a bad key or profile the result is null and keyIndex is not
// written.
char16_t* TClassDeviceQTXK27::GetLaunchRecord(int key, std::uint8_t* keyIndex, int profile)
{
    profile = ProfileIndex(profile);
    if (key < 0 || key >= static_cast<int>(kKeyRecordCount) || profile < 0 || profile >= kK27Profiles)
        return nullptr;
    EnsureProfilesLoaded();
    if (keyIndex)
        *keyIndex = static_cast<std::uint8_t>(key);
    return KeyMirrors(profile).launchPaths[static_cast<std::size_t>(key)].data();
}

char16_t* TClassDeviceQTXK27::GetTextRecord(int key, std::uint8_t* keyIndex, int profile)
{
    profile = ProfileIndex(profile);
    if (key < 0 || key >= static_cast<int>(kKeyRecordCount) || profile < 0 || profile >= kK27Profiles)
        return nullptr;
    EnsureProfilesLoaded();
    if (keyIndex)
        *keyIndex = static_cast<std::uint8_t>(key);
    return KeyMirrors(profile).texts[static_cast<std::size_t>(key)].data();
}

// Name and program path come from the same mirror, so edits to either wait for a commit. A bad
// profile sets both pointers to null.
char16_t* TClassDeviceQTXK27::GetProfileName(int profile, char16_t** programPath)
{
    profile = ProfileIndex(profile);
    if (profile < 0 || profile >= kK27Profiles) {
        if (programPath)
            *programPath = nullptr;
        return nullptr;
    }
    EnsureProfilesLoaded();
    TextMirror& mirror = textMirrors[static_cast<std::size_t>(profile)];
    if (programPath)
        *programPath = mirror.programPath.data();
    return mirror.name.data();
}

bool TClassDeviceQTXK27::IsForeignProfileFile(const std::u16string& path)
{
    return profiles.IsForeignProfileFile(std::filesystem::path(path));
}

bool TClassDeviceQTXK27::ImportExportProfile(bool import, int profile, const std::u16string& path)
{
    profile = ProfileIndex(profile);
    if (profile < 0 || profile >= kK27Profiles)
        return false;
    EnsureProfilesLoaded();
    if (import) {
        // A failed import returns before the mirrors and pages are touched.
        if (!profiles.ImportProfile(profile, std::filesystem::path(path)))
            return false;
        // A file from elsewhere may carry functions without their names, or ones this program
        // does not know ("Button off" then), as a mouse may.
        ProfileRecord& record = profiles.profile(static_cast<std::size_t>(profile));
        for (std::size_t k = 0; k < kKeyRecordCount; ++k)
            NameFunctionRecord(record.keyRecordByIndex(k).action);
        // Without this, the next commit would overwrite the imported names and paths with the
        // previous ones.
        SyncTextMirrors(profile);
        RefreshPages();
        return true;
    }
    // Edited names and paths still sit in the mirrors, and the export reads the records.
    CommitTextMirrors();
    return profiles.ExportProfile(profile, std::filesystem::path(path));
}

void TClassDeviceQTXK27::DeleteStoredSettings()
{
    profiles.DeleteStoredSettings();
}

PointerSettings* TClassDeviceQTXK27::ActivePointerSettings() const
{
    return pointerSettings ? pointerSettings : (Host() ? Host()->pointerSettings : nullptr);
}

bool TClassDeviceQTXK27::PointerSettingsAvailable() const
{
    const PointerSettings* settings = ActivePointerSettings();
    return settings && settings->available();
}

void TClassDeviceQTXK27::ApplyPointerSettings(int profile)
{
    PointerSettings* settings = ActivePointerSettings();
    if (!settings || !IsOpen() || !versionSupported || profile < 0 || profile >= kK27Profiles)
        return;
    const ProfileRecord& record = profiles.profile(static_cast<std::size_t>(profile));
    ApplyPointerValues(*settings, record.cursorSpeed.get(), record.pointerAcceleration != 0,
                       record.doubleClickTime.get());
}

void TClassDeviceQTXK27::LoadBuiltInFirmware()
{
    // Accepted only if the name parses and the version lies within 0x0000 to 0x0099, that is 0 to
    // 153. Otherwise the base class's version runs and the host, if there is one, shows a message.
    int version = -1;
    if (ParseFirmwareFileName(k27::kBuiltInFirmwareName, &version, nullptr) && version >= GetMinDeviceVersion()
        && version <= GetMaxDeviceVersion()) {
        firmwareVersion = version;
        firmwareFileName = k27::kBuiltInFirmwareName;
        firmwareData = k27::kBuiltInFirmware;
        firmwareLength = static_cast<std::uint32_t>(k27::kBuiltInFirmwareLength);
        return;
    }
    TClassDevice::LoadBuiltInFirmware();
    if (Host()) {
        const std::string name = k27::kBuiltInFirmwareName;
        Host()->ShowMessage(u"!!! QTX-K27, \"" + std::u16string(name.begin(), name.end()) + u"\" define Error!");
    }
}
