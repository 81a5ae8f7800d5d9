// TClassDevice: the interface of one mouse model. The base class keeps what every model shares
// (USB identity, the checked-out HID device, attach/release bookkeeping, the four page windows,
// the selected profile and page, the built-in firmware description) and the HID transfers; every
// model-specific behaviour sits behind the virtual operations below, in virtual-table order.
#pragma once

#include "formats/menu/key_assignment.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QLoggingCategory>

class DeviceHost;
class HidDevice;
class QWidget;
class TSkin;
struct ColorChoiceRecord;
struct LightSyncRecord;
struct MacroRecord;

Q_DECLARE_LOGGING_CATEGORY(lcDevice)

// One page of a model: the language text numbers of its tab and of its caption.
struct PageTableEntry {
    int tabTextId;
    int captionTextId;
};

inline constexpr int kPageCount = 4;             // page windows a model may own
inline constexpr int kModelProfileCount = 5;          // profiles 0..4
inline constexpr int kMaxCommandData = 251;      // data bytes a command can carry
inline constexpr int kCommandBufferSize = 256;   // zeroed buffer a command is built in
inline constexpr std::uint32_t kTransferGapMs = 2;
inline constexpr std::uint32_t kCommandAckTimeoutMs = 5000;
// The device version of a mouse that runs only its boot loader: its firmware was erased by a
// flash that did not complete.
inline constexpr std::int32_t kNoFirmwareDeviceVersion = 0x0000;

class TClassDevice {
public:
    TClassDevice(DeviceHost* host, int vendorId, int productId);
    TClassDevice(const TClassDevice&) = delete;
    TClassDevice& operator=(const TClassDevice&) = delete;

    // ---- virtual operations, in virtual-table order -------------------------------------------
    // Device left or version changed: forget device-reported state. Base: nothing.
    virtual void ResetDeviceState();
    // After attach (and at every poll of a virtual object): read and reconcile the device, then
    // set `synchronised`. Base: nothing.
    virtual void SyncWithDevice();
    // An input report of this object's device (data excludes the report ID). Returns true when the
    // model takes it; the first data byte then counts as the reply to a command. Base: false.
    virtual bool HandleInputReport(std::uint8_t reportId, const std::uint8_t* data, std::size_t size);
    // Describes the firmware image built into the program in the firmware fields. Base: no image
    // (version -1, empty name, no data, length 0).
    virtual void LoadBuiltInFirmware();
    // Feature report ID of the boot loader's unlock report. Base: 0.
    virtual std::uint8_t GetBootUnlockReportId();
    // Feature report ID of the boot loader's command reports. Base: 0.
    virtual std::uint8_t GetBootReportId();
    // Feature report ID of the heartbeat sent after attach; 0 = none. Base: 0.
    virtual std::uint8_t GetHeartbeatReportId();
    // Output/input report ID of acknowledged commands. Pure.
    virtual std::uint8_t GetCommandReportId() = 0;
    // Destroys the pages and the firmware lines.
    virtual ~TClassDevice();
    // Whether this object should own `device` (offered by PollConnection). Base: false.
    virtual bool MatchHidDevice(HidDevice* device);
    // Maps a requested profile index before SelectProfile uses it. Base: unchanged.
    virtual int CheckProfileIndex(int index);
    // The edited profile changed to `index` (0..4). Base: nothing.
    virtual void ActivateProfile(int index);
    // Before a page is shown; a negative result cancels the show. Base: returns index.
    virtual int BeforeShowPage(int index);
    // A page was shown. Base: nothing.
    virtual void PageShown(int index);
    // Reload the edited state from the stored profiles. Base: if virtual or open,
    // SelectProfile(activeProfile).
    virtual void RefreshFromStore(bool flag);
    // The main window closes; discard unsaved edits unless exiting. Base: nothing.
    virtual void RevertChanges(bool exiting);
    // Ok/Apply. Base: if makeActive, switchedProfile = editedProfile.
    virtual void ApplyChanges(bool makeActive);
    // Factory defaults for the edited profile. Base: nothing.
    virtual void ResetProfile();
    // Whether `path` is not one of the model's own stored profile files. Base: true.
    virtual bool IsForeignProfileFile(const std::u16string& path);
    // Import (true) or export (false) `profile` (-1 = edited) from/to `path`. Base: false.
    virtual bool ImportExportProfile(bool import, int profile, const std::u16string& path);
    // Button record of key index `key` in `profile` (-1 = edited). Base: null.
    virtual MacroRecord* GetKeyRecord(int key, int profile);
    // Program-path buffer (520 characters + zero) of `key`; its device index in keyIndex.
    // Base: null.
    virtual char16_t* GetLaunchRecord(int key, std::uint8_t* keyIndex, int profile);
    // Text buffer (520 characters + zero) of `key`; its device index in keyIndex. Base: null.
    virtual char16_t* GetTextRecord(int key, std::uint8_t* keyIndex, int profile);
    // Name buffer of `profile` (-1 = edited) and, in programPath, its bound program's path buffer.
    // Base: null, programPath null.
    virtual char16_t* GetProfileName(int profile, char16_t** programPath);
    // The page table (tab text, caption text per page); returns the number of pages. Base: three
    // pages (87, 87), (88, 88), (89, 89).
    virtual int GetPageTable(const PageTableEntry** table);
    // `switchedProfile` when `path` equals (ignoring case) the program bound to `profile`, or names
    // the same file once links are followed; else -1.
    virtual int FindProfileForProgram(int profile, const std::u16string& path);
    // Whether the program bound to `profile` is non-empty and an existing file.
    virtual bool ProfileProgramExists(int profile);
    // Builds the page windows on `mainForm`; returns a bit mask of the pages built, 0 on failure.
    // Base: destroys the pages, shownPage = 0, returns 1.
    virtual int BuildPages(const std::u16string& skinFolder, QWidget* mainForm, int left, int top);
    // Passes the language's font to each existing page.
    virtual void SetPagesFont(const std::u16string& fontName, int charset);
    // Sets every caption of the pages from the text table. Base: nothing.
    virtual void UpdatePageTexts();
    // The main window was moved. Base: nothing.
    virtual void OnWindowMoved();
    // Light-sync data handed out by the shell (data may be null). Base: nothing.
    virtual void SetLightSync(const LightSyncRecord* data, int mode, int flag);
    // Live colour preview from the colour chooser. Base: nothing.
    virtual void PreviewColor(const ColorChoiceRecord* choice);
    // Whether the model takes light-sync data. Base: true.
    virtual bool SupportsLightSync();
    // Button-function menu: mouse-button and fire-button entries. Base: true.
    virtual bool OffersMouseButtonFunctions();
    // Button-function menu: DPI entry. Base: true.
    virtual bool OffersDpiFunctions();
    // Button-function menu: report-rate entry. Base: true.
    virtual bool OffersReportRateFunctions();
    // Button-function menu: Shift entry. Base: false.
    virtual bool OffersShiftFunction();
    // Filter description of firmware files. Base: "Hex file".
    virtual std::u16string GetFirmwareFileDescription();
    // Deletes the model's stored settings and profile files. Pure.
    virtual void DeleteStoredSettings() = 0;
    // Device picture, relative to the skins folder. Pure.
    virtual std::u16string GetDeviceImageFile() = 0;
    // The model's name as shown to the user. Pure.
    virtual void GetDisplayName(std::u16string& name) = 0;
    // Device-type bit mask for light sync. Pure.
    virtual int GetLightSyncZones() = 0;
    // Lowest supported device version. Pure.
    virtual std::uint16_t GetMinDeviceVersion() = 0;
    // Highest supported device version. Pure.
    virtual std::uint16_t GetMaxDeviceVersion() = 0;
    // Extension of exported profile files (with the dot). Pure.
    virtual std::u16string GetProfileFileExtension() = 0;
    // Filter description of exported profile files. Pure.
    virtual std::u16string GetProfileFileDescription() = 0;
    // Whether firmware can be flashed. Pure.
    virtual bool SupportsFirmwareUpdate() = 0;
    // Boot-loader protocol kind. Pure.
    virtual int GetFirmwareLoaderKind() = 0;
    // File-dialog mask of firmware files. Pure.
    virtual std::u16string GetFirmwareFileMask() = 0;
    // Image name in the firmware header. Pure.
    virtual std::string GetFirmwareImageName() = 0;
    // Version and checksum from a firmware file name (no folders); either out pointer may be null.
    // Pure.
    virtual bool ParseFirmwareFileName(const std::string& name, int* version, int* checksum) = 0;

    // ---- non-virtual operations -----------------------------------------------------------------
    // Attach/release step: 1 = attached (always for a virtual object), -1 = released, 0 = nothing.
    int PollConnection();
    // Offers an input report; true when it was this object's and the model accepted it.
    bool DispatchInputReport(HidDevice* device, std::uint8_t reportId, std::size_t size,
                             const std::uint8_t* data);
    bool IsVirtual() const;
    void SetVirtual(bool flag);
    // hidDevice set, plugged in and checked out.
    bool IsOpen() const;
    // Present (open, virtual, or the target of a running firmware update) and, when requireSynced,
    // synchronised.
    bool IsAvailable(bool requireSynced) const;
    int SelectProfile(int index);
    void ShowPage(int index);
    void DestroyPages();
    void RelayoutPages();
    bool SendHeartbeat();
    // Tab / caption text number of page i, -1 outside the page table.
    int GetPageTabTextId(int index);
    int GetPageCaptionTextId(int index);

    // ---- HID transfers ----------------------------------------------------------------------------
    // Pumps events until 2 ms have passed since the last transfer; true if the device is still
    // open on connection `serial` (the one the transfer belongs to).
    bool WaitTransferGap(std::int32_t serial);
    void MarkTransfer();
    // Output report [id, command, param lo, param hi, length, data...]; true when acknowledged
    // within 5000 ms.
    bool SendCommand(std::uint8_t command, std::uint16_t param, const std::uint8_t* data,
                     std::size_t length);
    bool GetFeatureReport(std::uint8_t reportId, std::uint8_t* buffer, std::uint16_t length);
    bool SetFeatureReport(std::uint8_t reportId, const std::uint8_t* data, std::uint16_t length);

    DeviceHost* Host() const { return host; }

    // ---- fields, in declaration order -------------------------------------------------------------
    bool transferBusy = false;
    bool versionSupported = true;
    std::int32_t lastReplyCommand = 0;
    std::int32_t deviceVersion = -1;
    std::u16string productName;
    std::uint32_t lastTransferTick = 0;
    bool isVirtualFlag = false;
    std::int32_t connectionSerial = 0;
    std::int32_t serialAtStart = 0;
    std::int32_t vendorId = 0;
    std::int32_t productId = 0;
    HidDevice* hidDevice = nullptr;  // not owned: returned to the controller with checkIn
    bool synchronised = false;
    bool hardwareError = false;
    std::int32_t activeProfile = 0;
    std::int32_t switchedProfile = 0;
    std::int32_t editedProfile = 0;
    TSkin* pages[kPageCount] = {};  // owned; performance, DPI, backlight, key assignment
    std::int32_t shownPage = 0;
    std::int32_t requestedPage = -1;
    std::string firmwareFileName;
    std::vector<std::string> firmwareHexLines;  // owned; the built-in image as Intel HEX lines
    std::int32_t firmwareVersion = -1;
    bool updateOffered = false;
    bool updateRowUnchecked = true;
    const std::uint8_t* firmwareData = nullptr;  // not owned: static data of the model
    std::uint32_t firmwareLength = 0;
    bool firmwareIsHex = false;
    // The attached device reported kNoFirmwareDeviceVersion and can be flashed: it needs its
    // firmware repaired (versionSupported is false meanwhile).
    bool firmwareMissing = false;

    // A device reporting `version` runs only its boot loader and can be flashed (what
    // firmwareMissing records at attach).
    bool FirmwareMissingAt(std::int32_t version);
    // A device reporting `version` runs firmware this model supports (versionSupported at attach).
    bool VersionSupportedAt(std::int32_t version);

protected:
    bool IsTerminating() const;
    // The common refusals of every transfer: unsupported version, a download running on this
    // object, or no open device.
    bool TransferAllowed() const;

private:
    DeviceHost* host;
    // The last transfer on the fine clock, for the gap between transfers.
    std::chrono::steady_clock::time_point lastTransferTime;
    std::int32_t awaitedCommand = -1;  // command whose acknowledgement SendCommand waits for
};

// The function codes of the eight keys' normal layer in a profile of model (-1: the edited one);
// keys without a record count as 0.
NormalLayerCodes NormalLayerFunctionCodes(TClassDevice& model, int profile);

// After a profile was imported: every macro key of it is offered to the library (merge), which
// may give the key's record a new name.
void MergeImportedProfileMacros(TClassDevice& model, int profile, const std::function<void(MacroRecord&)>& merge);
