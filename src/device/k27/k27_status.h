// Input report 4 of the K27: status reports (first data byte 0x01) and key events (0x11). Plain
// C++: parsing and applying a status report to a settings block is separate from the model so the
// rules can be tested on their own.
#pragma once

#include "formats/k27/settings_block.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t kK27InputReportId = 4;
inline constexpr std::size_t kK27InputDataLength = 63;  // data bytes after the report ID
inline constexpr std::uint8_t kK27StatusReport = 0x01;
inline constexpr std::uint8_t kK27KeyEventReport = 0x11;

inline constexpr int kK27DefaultStageCount = 5;
inline constexpr int kK27MaxDpiStep = 250;
inline constexpr std::size_t kK27DpiTableSize = 5;

// What a status report says, after validation. Data bytes (after the report ID):
//  [1] hardware ok (0 = fault)  [2] stage count (5, 6, 8)  [3] max DPI step (0-250)
//  [4] report-rate code  [5] active stage  [6] light on  [7] effect  [8] brightness  [9] speed
//  [10-12] single colour  [13-22] DPI table, five 16-bit LE values
struct K27Status {
    bool hardwareError = false;
    int stageCount = kK27DefaultStageCount;
    int maxStep = 0;
    std::array<std::uint16_t, kK27DpiTableSize> dpiTable{};
};

// Validates the status values: a fault flag, a stage count other than 5, 6 or 8 (taken as 5) or a
// max step above 250 (taken as 0) raise hardwareError. Then copies the live state into `settings`:
// the report rate only when it is 1, 2, 4 or 8; the active stage only when below 5; the lighting
// bytes always. A stage named active that is disabled is enabled. `data` holds 63 bytes.
K27Status ApplyStatusReport(const std::uint8_t* data, SettingsBlock& settings);

// What the mouse shows live, as far as the host knows: the state last sent to it or reported by
// it, and the state before the host's last change while a status report of that one may still be
// on its way (input reports arrive through the event loop, after transfers sent since).
//
// A status report describes the whole live state; only what differs from both is a change the
// mouse made by itself (its DPI or report-rate button) and belongs to the profile it shows. What
// the host changed in a profile without sending it (the report rate on the performance page)
// stays as the host set it.
class K27LiveState {
public:
    // The host made the mouse show `block` (a live settings report, the end of a write).
    void Set(const SettingsBlock& block);
    // The mouse is known to show `block` with no change of the host under way (attach).
    void Reset(const SettingsBlock& block);
    const SettingsBlock& Current() const { return current; }
    // Takes a status report, given as the current state with the report applied
    // (ApplyStatusReport). The fields the mouse changed by itself become the current state and
    // are copied into `profile` when one is given; an active stage taken there is enabled.
    // True when any field was taken.
    bool Take(const SettingsBlock& reported, SettingsBlock* profile);

private:
    SettingsBlock current{};
    SettingsBlock previous{};
    bool previousPending = false;
};
