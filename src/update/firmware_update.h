// The firmware update procedure: choose the file (or take the built-in image), load and check it,
// ask the user, lock the main window, run the boot-loader download with progress, report a bad
// file. The dialogs and windows it needs are behind FirmwareUpdateUi, which the update window
// implements and a test can answer.
#pragma once

#include "device/firmware_progress.h"

#include <string>

class DeviceHost;
class TClassDevice;
class TSkin;
struct FirmwareImage;

// The edit box that shows the chosen file name (a Unicode edit box of the update window).
class FirmwareNameBox {
public:
    virtual ~FirmwareNameBox() = default;
    virtual void SetText(const std::u16string& text) = 0;
    virtual std::u16string Text() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void MoveCaretToEnd() = 0;
    // Gives the box the focus when it can take it (application active, box and parents visible
    // and enabled, its window in front).
    virtual void FocusIfPossible() = 0;
};

class FirmwareUpdateUi : public FirmwareProgress {
public:
    // The open-file dialog for firmware files with `filter` (a name filter as FirmwareFileFilter
    // makes it); an empty result means the dialog was cancelled.
    virtual std::u16string ChooseFirmwareFile(const std::u16string& filter) = 0;
    // The message window with `skinFile`, `caption` and `text`; returns its answer (1 = confirmed).
    virtual int ShowMessage(const std::u16string& skinFile, const std::u16string& caption,
                            const std::u16string& text) = 0;
    virtual void SetMainWindowEnabled(bool enabled) = 0;
    // Where the progress operations show progress and state texts during the download; a null
    // skin shows nothing.
    virtual void SetProgressTarget(TSkin* skin, const std::u16string& stateItem,
                                   const std::u16string& progressItem) = 0;
    virtual void ClearProgressTarget() = 0;
    // How long each restart wait of the download lasts; 0 keeps the loader kind's own (tests
    // shorten it).
    virtual unsigned RestartWaitMs() const { return 0; }
};

// Results of FirmwareUpdate.
inline constexpr int kFirmwareUpdateRan = 0;
inline constexpr int kFirmwareUpdateRefused = 1;  // bad file, or the user declined
inline constexpr int kFirmwareUpdateNoFile = -1;  // dialog cancelled, or no device

// Flashes `device` with the file the user picks, or with the model's built-in image when
// `builtIn`. Empty item names stand for the main window's own progress items.
int FirmwareUpdate(DeviceHost& host, TClassDevice* device, FirmwareNameBox* nameBox, bool askConfirm,
                   bool builtIn, std::u16string progressItem, std::u16string stateItem, TSkin* skin,
                   FirmwareUpdateUi& ui);

// The checks a firmware file passes before a download, in this order: it loads (name ending in
// "hex" or "HEX", well-formed HEX or the built-in image), its file name parses, the name's total
// equals the image's, and the header fits the model's loader kind, image name and version.
enum class FirmwareCheck { Ok, Unreadable, BadName, BadTotal, BadHeader };
// Runs them on `path` (UTF-8; the built-in image of the model when `builtIn`); the version from
// the file name is set as soon as it parses.
FirmwareCheck CheckFirmwareFile(TClassDevice& device, bool builtIn, const std::string& path,
                                FirmwareImage& image, int& version);

// Version text of a 16-bit version word: 0x0012 gives "0.12", 0x1234 gives "12.34".
std::u16string VersionText(int version);

// The firmware dialog's name filter: the model's description, then its file mask followed by the
// extension ".hex" in any letter case, as "description (pattern)". The mask alone names no file:
// every firmware file ends in ".hex".
std::u16string FirmwareFileFilter(const std::u16string& description, const std::u16string& mask);
