// The small rules of the main window that need no GUI: the firmware text of the status display,
// the decoding of a mouse key's action message, and which web addresses the program opens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Version word as hexadecimal digits: the top nibble only when it is not zero, then the next
// nibble, a full stop and the two low nibbles (0x0012 gives "0.12", 0x1234 gives "12.34").
std::u16string FirmwareVersionText(int version);

// What the status display shows as the current device's firmware.
struct FirmwareState {
    bool anyPresent = false;       // some model is present and synchronised
    int version = -1;              // the current model's device version word; negative = unknown
    bool physicallyOpen = false;   // the current model has its HID device open
    bool updateRunning = false;    // a firmware update is running
};
std::u16string FirmwareText(const FirmwareState& state);

// A mouse key's action, decoded from UM_BUTTON_ACTION (wParam bits 8-15 model index, bits 0-7
// action code; lParam the application token).
struct ButtonAction {
    enum class Kind { None, LaunchProgram, TypeText };
    Kind kind = Kind::None;
    int model = -1;
    int buffer = -1;  // code bits 0-5
};
ButtonAction DecodeButtonAction(std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t appToken,
                                int deviceCount);

// Told when nothing on the computer could open the web page or documentation ("%s": what).
inline constexpr int kTextNothingOpensWebPage = 306;
// True for an absolute http or https address with a host; only such addresses are opened.
bool IsOpenableWebAddress(std::string_view address);
