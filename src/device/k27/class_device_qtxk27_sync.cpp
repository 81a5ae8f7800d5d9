// Reading the mouse's memory at attach, reconciling it with the stored profile, and writing
// profiles back to the mouse (Apply, Reset).
#include "device/k27/class_device_qtxk27.h"

#include "device/device_host.h"
#include "device/k27/k27_page_view.h"
#include "device/profile_texts.h"
#include "formats/menu/function_catalogue.h"

#include <QLoggingCategory>

#include <cstring>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcK27)

bool TClassDeviceQTXK27::ReadDeviceImage()
{
    EnsureProfilesLoaded();
    profiles.LoadProfiles(activeProfile);
    SyncTextMirrors(activeProfile);
    SetDeviceCopiesFrom(activeProfile);
    // A read that fails, also part-way, leaves copies that need not match the mouse.
    deviceCopiesKnown = false;
    // A virtual device (Demo) has no mouse to read.
    if (!IsOpen())
        return false;

    // The read command is acknowledged by a status report: what it shows beside the stored
    // profile is the mouse's own.
    liveState.Reset(deviceSettingsCopy);
    liveProfile = activeProfile;
    if (!SendCommand(kK27CommandPrepareRead, 0, nullptr, 0)) {
        qCDebug(lcK27) << "attach: read command not acknowledged";
        return false;
    }
    if (!ReadDeviceMemory(kSettingsAddress, BytesOf(deviceSettingsCopy).data(), sizeof(SettingsBlock))
        || !ReadDeviceMemory(kKeyBlocksAddress, BytesOf(deviceKeyCopy).data(), sizeof(KeyBlocks))) {
        qCDebug(lcK27) << "attach: memory read failed";
        return false;
    }
    deviceCopiesKnown = true;
    // Just plugged in, the mouse shows what it holds.
    liveState.Reset(deviceSettingsCopy);
    return true;
}

bool TClassDeviceQTXK27::ReconcileDeviceImage()
{
    bool valid = deviceSettingsCopy.checksumValid();
    for (const KeyBlock& block : deviceKeyCopy)
        valid = valid && block.checksumValid();

    ProfileRecord& active = profiles.profile(static_cast<std::size_t>(activeProfile));
    if (valid) {
        active.settings = deviceSettingsCopy;
        active.keyBlocks = deviceKeyCopy;
        for (std::size_t k = 0; k < kPhysicalKeys; ++k) {
            for (std::size_t l = 0; l < kKeyLayers; ++l) {
                ActionBlock half = deviceKeyCopy[k].layer[l];
                if (NameFunctionRecord(half))
                    valid = false;
                MacroRecord& record = active.keyRecord(k, l);
                if (!SameBytes(record.action, half))
                    record.action = half;
                if (record.action.kind() == kKindMacro) {
                    if (Host() && Host()->mergeDeviceMacro)
                        Host()->mergeDeviceMacro(record);
                } else if (record.action.kind() == kKindKeyCombination) {
                    ModifiersFromCombination(record);
                }
            }
        }
    }
    profiles.SaveProfiles(activeProfile);
    qCDebug(lcK27) << "attach: device memory" << (valid ? "adopted" : "not trustworthy");
    return valid;
}

void TClassDeviceQTXK27::SyncWithDevice()
{
    // What the mouse reports while it is read is what it held: the memory read decides which
    // profile, if any, takes it.
    const bool nestedWrite = std::exchange(writingProfile, true);
    const bool read = ReadDeviceImage();
    writingProfile = nestedWrite;
    // After a write that did not reach the mouse in full, what it holds is part of one profile
    // and part of another (or the one it held before a switch): nothing of it is taken into a
    // profile, and the stored active profile is written in full.
    if (read && deviceWriteIncomplete)
        WriteProfileToDevice(false, true);
    else if (read && !ReconcileDeviceImage())
        WriteProfileToDevice(false, false);
    ApplyPointerSettings(activeProfile);
    synchronised = true;
}

bool TClassDeviceQTXK27::WriteProfileToDevice(bool makeActive, bool force)
{
    const BusyScope busy(Host());
    PauseLightSync();
    const bool nestedWrite = std::exchange(writingProfile, true);
    EnsureProfilesLoaded();

    CommitTextMirrors();
    profiles.PrepareProfilesForWrite();
    ApplyPointerSettings(editedProfile);
    profiles.SaveProfiles(-1);

    // The profile the mouse is to hold: the edited one for an Apply, otherwise the stored active
    // profile (attach). It becomes the active one once the mouse holds it.
    const int written = makeActive && editedProfile >= 0 && editedProfile < kK27Profiles ? editedProfile
                                                                                        : activeProfile;
    const ProfileRecord& target = profiles.profile(static_cast<std::size_t>(written));
    // The write belongs to one connection: a mouse plugged in again meanwhile gets none of it.
    const std::int32_t serial = connectionSerial;
    // A virtual device (Demo) has no memory to write: the profiles are stored, and that is all.
    bool reached = IsVirtual();
    if (reached) {
    } else if (SendCommand(kK27CommandBeginWrite, 0, nullptr, 0)) {
        bool ok = true;
        // Copies that may not match the mouse cannot tell which blocks to skip.
        force = force || !deviceCopiesKnown;
        if (force || !SameBytes(target.settings, deviceSettingsCopy)) {
            ok = WriteDeviceMemory(kSettingsAddress, sizeof(SettingsBlock), BytesOf(target.settings).data());
            // The copies follow what the mouse acknowledged, so a failed block is sent again by
            // the next Apply instead of being taken as written.
            if (ok)
                deviceSettingsCopy = target.settings;
        }
        for (std::size_t k = 0; ok && k < kPhysicalKeys; ++k) {
            if (!force && SameBytes(target.keyBlocks[k], deviceKeyCopy[k]))
                continue;
            ok = connectionSerial == serial
                && WriteDeviceMemory(KeyBlockAddress(k), sizeof(KeyBlock), BytesOf(target.keyBlocks[k]).data());
            if (ok)
                deviceKeyCopy[k] = target.keyBlocks[k];
        }
        // A block whose write failed may be in the mouse in part or in full: its copy no longer
        // tells, so the next Apply writes every block.
        deviceCopiesKnown = ok;
        if (!ok)
            qCDebug(lcK27) << "write: device memory write failed";
        if (connectionSerial == serial) {
            reached = SendCommand(kK27CommandEndWrite, 0, nullptr, 0) && ok && connectionSerial == serial;
            // The end of the write makes the settings held live.
            if (SameBytes(deviceSettingsCopy, target.settings)) {
                liveState.Set(target.settings);
                liveProfile = written;
            }
        }
        RefreshLedPreview();
    } else {
        qCDebug(lcK27) << "write: write command not acknowledged";
    }
    // "ActiveProfile" names what the mouse holds: a switch that did not reach it is not recorded.
    if (reached && makeActive)
        SaveActiveProfileIndex(written);
    if (!IsVirtual() && deviceWriteIncomplete == reached) {
        deviceWriteIncomplete = !reached;
        profiles.SaveDeviceWriteIncomplete(deviceWriteIncomplete);
    }
    if (!reached)
        qCInfo(lcK27) << "write: the mouse does not hold profile" << written + 1;
    writingProfile = nestedWrite;
    ResumeLightSync();
    return reached;
}

void TClassDeviceQTXK27::ApplyChanges(bool makeActive)
{
    TClassDevice::ApplyChanges(makeActive);
    if (pageView)
        pageView->RefreshDpiPage();
    WriteAndTell(false);
}

void TClassDeviceQTXK27::ResetProfile()
{
    EnsureProfilesLoaded();
    profiles.ResetProfileRecord(editedProfile);
    SyncTextMirrors(editedProfile);
    RefreshPages();
    WriteAndTell(true);
}

void TClassDeviceQTXK27::WriteAndTell(bool force)
{
    // A mouse that is not there (or no longer there when a switch by program comes) is not
    // expected to take the write; one that was there and did not take it in full is reported.
    const bool present = IsOpen();
    if (!WriteProfileToDevice(true, force) && present && Host())
        Host()->ShowNotice(Host()->Text(kTextApplyNotReached));
}

void TClassDeviceQTXK27::RefreshFromStore(bool /*flag*/)
{
    if (!IsVirtual() && !IsOpen()) {
        StopLedTimer();
        return;
    }
    ReloadProfiles();
    SendCommand(kK27CommandPrepareRead, 0, nullptr, 0);
    SelectProfile(activeProfile);
    StartLedTimer();
}

void TClassDeviceQTXK27::RevertChanges(bool exiting)
{
    const BusyScope busy(Host());
    StopLedTimer();
    if (!exiting) {
        ReloadProfiles();
        // The mouse shows its stored settings again before it is asked for its state: the read
        // command is acknowledged by a status report, whose live values (still the preview) would
        // otherwise be taken into the profile just reloaded and restored as the mouse's own.
        SendLiveSettings(true, false, false);
        SendCommand(kK27CommandPrepareRead, 0, nullptr, 0);
        SelectProfile(activeProfile);
    }
    SendLiveSettings(true, exiting, true);
}

void TClassDeviceQTXK27::ActivateProfile(int /*index*/)
{
    if (pageView) {
        pageView->RefreshPerformancePage();
        pageView->RefreshAssignmentPage();
    }
    SendLiveSettings(false, false, true);
}
