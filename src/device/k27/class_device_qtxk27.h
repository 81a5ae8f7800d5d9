// TClassDeviceQTXK27: the QTX-K27 mouse model. Identity, page table, report IDs, firmware naming
// and the device match live here; protocol, profiles, pages and firmware grow in files beside it.
#pragma once

#include "device/class_device.h"
#include "device/k27/k27_memory.h"
#include "device/k27/k27_status.h"
#include "formats/k27/profile_files.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class K27PageView;
class PointerSettings;
class QTimer;

// The vendor-defined top-level collection of the mouse and its report layout.
inline constexpr std::uint16_t kK27UsagePage = 0xFF19;
inline constexpr std::uint16_t kK27Usage = 0xFF19;
inline constexpr std::uint16_t kK27InputReportLength = 64;   // with the report ID byte
inline constexpr std::uint16_t kK27OutputReportLength = 64;  // with the report ID byte
inline constexpr std::uint8_t kK27CommandReportId = 4;
inline constexpr std::uint8_t kK27BootReportId = 5;
inline constexpr std::uint8_t kK27BootUnlockReportId = 6;
inline constexpr std::uint16_t kK27MinDeviceVersion = 0x0000;
inline constexpr std::uint16_t kK27MaxDeviceVersion = 0x0099;
inline constexpr int kK27LightSyncZones = 2;
inline constexpr int kK27FirmwareLoaderKind = 4;
inline constexpr int kK27Profiles = 5;
// Page indices.
inline constexpr int kK27PerformancePage = 0;
inline constexpr int kK27DpiPage = 1;
inline constexpr int kK27BacklightPage = 2;
inline constexpr int kK27AssignmentPage = 3;

inline constexpr char16_t kK27DisplayName[] = u"QTX-K27";
inline constexpr char16_t kK27DeviceImageFile[] = u"QTX-K27/Device_Image.bmp";
inline constexpr char16_t kK27ProfileFileExtension[] = u".QTX-K27";
inline constexpr char16_t kK27ProfileFileDescription[] = u"QTX-K27 Profile";
inline constexpr char16_t kK27SettingsFile[] = u"Config_QTX-K27.ini";
inline constexpr char16_t kK27FirmwareFileDescription[] = u"QTX-K27 F/W file";
inline constexpr char16_t kK27FirmwareFileMask[] = u"PX20517-QTX-K27-\?\?\?\?\?\?-*.\?\?-\?\?\?\?-\?\?\?\?";
inline constexpr char kK27FirmwareImageName[] = "PX20517-QTX-K27";

class TClassDeviceQTXK27 : public TClassDevice {
public:
    explicit TClassDeviceQTXK27(DeviceHost* host);
    ~TClassDeviceQTXK27() override;

    std::uint8_t GetBootUnlockReportId() override { return kK27BootUnlockReportId; }
    std::uint8_t GetBootReportId() override { return kK27BootReportId; }
    std::uint8_t GetCommandReportId() override { return kK27CommandReportId; }
    bool MatchHidDevice(HidDevice* device) override;
    int GetPageTable(const PageTableEntry** table) override;
    bool SupportsLightSync() override { return false; }
    std::u16string GetFirmwareFileDescription() override { return kK27FirmwareFileDescription; }
    void DeleteStoredSettings() override;
    std::u16string GetDeviceImageFile() override { return kK27DeviceImageFile; }
    void GetDisplayName(std::u16string& name) override { name = kK27DisplayName; }
    int GetLightSyncZones() override { return kK27LightSyncZones; }
    std::uint16_t GetMinDeviceVersion() override { return kK27MinDeviceVersion; }
    std::uint16_t GetMaxDeviceVersion() override { return kK27MaxDeviceVersion; }
    std::u16string GetProfileFileExtension() override { return kK27ProfileFileExtension; }
    std::u16string GetProfileFileDescription() override { return kK27ProfileFileDescription; }
    bool SupportsFirmwareUpdate() override { return true; }
    int GetFirmwareLoaderKind() override { return kK27FirmwareLoaderKind; }
    std::u16string GetFirmwareFileMask() override { return kK27FirmwareFileMask; }
    std::string GetFirmwareImageName() override { return kK27FirmwareImageName; }
    bool ParseFirmwareFileName(const std::string& name, int* version, int* checksum) override;

    // Path of stored profile `index` (0..4): "Default<n>.QTX-K27" in the config folder.
    std::u16string ProfileFilePath(int index) const;

    // ---- protocol and profiles (see the files class_device_qtxk27_*.cpp) ------------------------
    void ResetDeviceState() override;
    void SyncWithDevice() override;
    bool HandleInputReport(std::uint8_t reportId, const std::uint8_t* data, std::size_t size) override;
    void LoadBuiltInFirmware() override;
    void ActivateProfile(int index) override;
    int BeforeShowPage(int index) override;
    void PageShown(int index) override;
    void RefreshFromStore(bool flag) override;
    void RevertChanges(bool exiting) override;
    void ApplyChanges(bool makeActive) override;
    void ResetProfile() override;
    bool IsForeignProfileFile(const std::u16string& path) override;
    bool ImportExportProfile(bool import, int profile, const std::u16string& path) override;
    MacroRecord* GetKeyRecord(int key, int profile) override;
    char16_t* GetLaunchRecord(int key, std::uint8_t* keyIndex, int profile) override;
    char16_t* GetTextRecord(int key, std::uint8_t* keyIndex, int profile) override;
    char16_t* GetProfileName(int profile, char16_t** programPath) override;
    bool OffersShiftFunction() override { return !fnLayerEdited; }
    // The four pages, made by the host's page builder (none without one).
    int BuildPages(const std::u16string& skinFolder, QWidget* mainForm, int left, int top) override;
    void UpdatePageTexts() override;

    // Device memory: acknowledged feature writes and chunked reads and writes.
    bool WriteAndWaitReady(std::uint8_t reportId, const std::uint8_t* data, std::uint16_t length, int polls)
    {
        return memory.WriteAndWaitReady(reportId, data, length, polls);
    }
    bool ReadDeviceMemory(std::uint16_t address, std::uint8_t* buffer, std::uint16_t length)
    {
        return memory.ReadDeviceMemory(address, buffer, length);
    }
    bool WriteDeviceMemory(std::uint16_t address, std::uint16_t length, const std::uint8_t* data)
    {
        return memory.WriteDeviceMemory(address, length, data);
    }
    // Whether an acknowledged feature write is waiting for its ready flag.
    bool ProtocolBusy() const { return memory.ProtocolBusy(); }
    // Loads the stored active profile, then reads the settings and key blocks from the mouse into
    // the device copies. False when the mouse did not answer.
    bool ReadDeviceImage();
    // Adopts the device copies into the active profile when all checksums hold and every block
    // already carried its function name; saves the active profile's file either way.
    bool ReconcileDeviceImage();
    // Apply: stores everything, then writes the settings block and the key blocks that differ from
    // what the mouse holds (all of them when forced), between commands 2 and 7. True when the
    // mouse took all of it (always for a virtual device); only then does an Apply's profile
    // become the active one ("ActiveProfile").
    bool WriteProfileToDevice(bool makeActive, bool force);
    // Live settings report: a preview (marker 0x32 0x32) or a restore of the stored state (0x00
    // 0x00); a deferred preview goes out 200 ms after the last call.
    void SendLiveSettings(bool restore, bool keepStored, bool deferred);
    // Reads the six LED zone colours and hands them to the page view when the shown page has LED
    // preview controls.
    void RefreshLedPreview();
    // The desktop pointer settings of `profile`, only while the device is open and supported.
    void ApplyPointerSettings(int profile);
    // "ActiveProfile": index < 0 means the edited profile.
    void SaveActiveProfileIndex(int index);

    // Light synchronisation waits while the counter is above 0 (device writes pause it).
    void PauseLightSync();
    void ResumeLightSync();
    bool LightSyncPaused() const { return lightSyncPauseCount > 0; }
    int LightSyncPauseCount() const { return lightSyncPauseCount; }

    // ---- wiring ---------------------------------------------------------------------------------
    // The pages (may be null) and the desktop pointer settings (may be null).
    void SetPageView(K27PageView* view) { pageView = view; }
    // The pages the model owns from now on (null: none); the old ones are destroyed first.
    void AdoptPageView(std::unique_ptr<K27PageView> view);
    K27PageView* PageView() const { return pageView; }
    void SetPointerSettings(PointerSettings* settings) { pointerSettings = settings; }
    // The pointer settings in use: the model's own, else the host's (null: none).
    PointerSettings* ActivePointerSettings() const;
    // Whether the desktop's pointer settings can be set here (the performance page says so).
    bool PointerSettingsAvailable() const;
    // Whether the assignment page edits the FN layer (the Shift entry is not offered then).
    bool fnLayerEdited = false;

    ProfileStore& Profiles() { return profiles; }
    bool PreviewPending() const;
    bool LedTimerRunning() const;
    // The LED poll's period now: the poll's own while the colours can be read, longer after a
    // read that failed (0 while it does not run).
    int LedPollInterval() const;

    // ---- state of the model -----------------------------------------------------------------------
    // What the tool believes the mouse memory holds; unchanged blocks are skipped on Apply.
    SettingsBlock deviceSettingsCopy{};
    KeyBlocks deviceKeyCopy{};
    // False until the copies were read from or written to the mouse in full; while false an
    // Apply writes every block.
    bool deviceCopiesKnown = false;
    // Set when a write did not reach the mouse in full: its memory is then no profile's own, and
    // the next attach (also after a restart: the model's INI file keeps it) writes the stored
    // active profile instead of taking the memory over.
    bool deviceWriteIncomplete = false;
    // Reported by the mouse in its status reports.
    std::array<std::uint16_t, kK27DpiTableSize> dpiTable{};
    bool dpiTableValid = false;
    int dpiStageCount = kK27DefaultStageCount;
    int dpiMaxStep = 0;

private:
    // Text buffers handed out by GetProfileName, GetLaunchRecord and GetTextRecord: the record's
    // UTF-16 fields are byte arrays without alignment, so callers get aligned copies that are
    // written back before the records are saved or exported.
    struct KeyTextMirror {
        std::array<std::array<char16_t, kPathUnits>, kKeyRecordCount> launchPaths{};
        std::array<std::array<char16_t, kPathUnits>, kKeyRecordCount> texts{};
    };
    struct TextMirror {
        std::array<char16_t, kProfileNameUnits> name{};
        std::array<char16_t, kPathUnits> programPath{};
        // The key records' texts (33 KB a profile), made when one of them is first asked for.
        std::unique_ptr<KeyTextMirror> keys;
    };

    int ProfileIndex(int profile) const;
    void EnsureProfilesLoaded();
    void ReloadProfiles();
    void SetDeviceCopiesFrom(int profile);
    void SyncTextMirrors(int profile);
    KeyTextMirror& KeyMirrors(int profile);
    void CommitTextMirrors();
    void RefreshPages();
    // Apply and Reset: the write of the edited profile, and a notice when it did not reach the
    // mouse.
    void WriteAndTell(bool force);
    void CreateTimers();
    void StartLedTimer();
    void StopLedTimer();
    void LedTimerTick();

    ProfileStore profiles;
    bool profilesLoaded = false;
    std::array<TextMirror, kK27Profiles> textMirrors{};
    K27Memory memory{*this};
    std::unique_ptr<QTimer> previewTimer;
    std::unique_ptr<QTimer> ledTimer;
    int lightSyncPauseCount = 0;
    // Set while a profile is written to the mouse: a status report then describes what the mouse
    // held before (the profile left, when the active one changes) and is not taken into the
    // profile being written.
    bool writingProfile = false;
    // What the mouse shows live, and the profile it belongs to: the edited one after a preview,
    // the active one after a restore, an attach or a write. A status report's changes go there.
    K27LiveState liveState;
    int liveProfile = 0;
    K27PageView* pageView = nullptr;
    std::unique_ptr<K27PageView> ownedPageView;  // destroyed before the base destroys the skins
    PointerSettings* pointerSettings = nullptr;
};
