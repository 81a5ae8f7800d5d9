// Linux key codes (evdev, as the kernel and the X server's evdev keymap number them; an X key
// code is the evdev code + 8) turned into the set-1 scan code and hook flags of the key table:
// extended keys carry kHookFlagExtended, media keys kHookFlagExtended | kHookFlagInjected.
#pragma once

#include <cstdint>

struct HookScanCode {
    int scanCode = 0;  // 0: the key has no scan code
    std::uint32_t flags = 0;
};

HookScanCode ScanCodeFromEvdev(int evdevCode);
// The evdev code of the key at a set-1 scan code (extended: the hook's extended flag, without
// the injected one of media keys); 0 when no key has it.
int EvdevFromScanCode(int scanCode, bool extended);
inline HookScanCode ScanCodeFromXKeycode(int xKeycode)
{
    return ScanCodeFromEvdev(xKeycode - 8);
}
