/*
 * Turns raw numbers and strings into what the main window shows or acts on, keeping no state
 * between calls. FirmwareText settles the cases without a version to show and passes the rest to
 * FirmwareVersionText. The decoder and the address check refuse by default, so input must pass
 * every test to have an effect.
 */
#include "shell/status_text.h"

#include <algorithm>
#include <cctype>

std::u16string FirmwareVersionText(int version)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // The mask keeps word >> 12 within 0 to 15, inside kDigits; 0x11234 gives "12.34".
    const unsigned word = static_cast<unsigned>(version) & 0xFFFFu;
    std::u16string text;
    if (word >> 12)
        text += kDigits[word >> 12];
    text += kDigits[(word >> 8) & 0xF];
    text += u'.';
    text += kDigits[(word >> 4) & 0xF];
    text += kDigits[word & 0xF];
    return text;
}

std::u16string FirmwareText(const FirmwareState& state)
{
    if (!state.anyPresent)
        return u"---";
    // Tested before the version, so a closed device reads as virtual even when its version is
    // unknown; a running update skips this.
    if (!state.physicallyOpen && !state.updateRunning)
        return u"(Virtual Device)";
    if (state.version < 0)
        return u"---";
    return FirmwareVersionText(state.version);
}

ButtonAction DecodeButtonAction(std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t appToken,
                                int deviceCount)
{
    const int model = static_cast<int>((wParam >> 8) & 0xFF);
    const unsigned code = static_cast<unsigned>(wParam & 0xFF);
    ButtonAction action;
    // Codes 0xF0-0xF3 are the device functions "Open Driver", "Profile cycle", "Profile up" and
    // "Profile down": the mouse handles them itself.
    if (model >= deviceCount || !(code & 0x80) || lParam != appToken || (code >= 0xF0 && code <= 0xF3))
        return action;
    action.model = model;
    // 0xC5 gives TypeText with buffer 5, 0x85 LaunchProgram with buffer 5.
    action.buffer = static_cast<int>(code & 0x3F);
    action.kind = (code & 0x40) ? ButtonAction::Kind::TypeText : ButtonAction::Kind::LaunchProgram;
    return action;
}

bool IsOpenableWebAddress(std::string_view address)
{
    auto startsWith = [&](std::string_view prefix) {
        if (address.size() < prefix.size())
            return false;
        // Only the address is lowered, so prefixes must be passed in lower case.
        return std::equal(prefix.begin(), prefix.end(), address.begin(), [](char p, char c) {
            return std::tolower(static_cast<unsigned char>(c)) == p;
        });
    };
    std::string_view rest;
    if (startsWith("https://"))
        rest = address.substr(8);
    else if (startsWith("http://"))
        rest = address.substr(7);
    else
        return false;
    // A host must follow; no blanks or control characters anywhere.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return false;
    // Without the cast, bytes from 0x80 up would count as control characters where char is signed.
    return std::none_of(address.begin(), address.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}
