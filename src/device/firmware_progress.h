// Where a firmware download shows its progress and state texts (the update window's progress bar
// and state caption). The download only talks to this interface; an update window implements it.
#pragma once

#include <string>

class FirmwareProgress {
public:
    virtual ~FirmwareProgress() = default;
    virtual void ProgressRange(int min, int max, int pos) = 0;
    virtual void ProgressPos(int pos) = 0;
    // Moves the progress to its maximum.
    virtual void ProgressDone() = 0;
    virtual void ShowStateText(const std::u16string& text) = 0;
    // A state text by its number in the language table.
    virtual void ShowStateTextId(int id) = 0;
};

// State texts of the download, by language-table number.
inline constexpr int kTextFirmwareFileError = 220;
inline constexpr int kTextConfirmUpdate = 221;
inline constexpr int kTextDeviceInitial = 222;
inline constexpr int kTextDeviceInitialFailed = 223;
inline constexpr int kTextDataWriting = 224;
inline constexpr int kTextDataWriteFailed = 225;
inline constexpr int kTextDataVerifying = 226;
inline constexpr int kTextDataVerifyFailed = 227;
inline constexpr int kTextDeviceReboot = 228;
inline constexpr int kTextDeviceRestartFailed = 229;
inline constexpr int kTextUpdateSuccessful = 230;
// The status warning for a mouse whose firmware an interrupted update left incomplete.
inline constexpr int kTextFirmwareNeedsRepair = 290;
