#include "platform/x11/key_scan_codes.h"

#include "formats/macro/key_codes.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::uint32_t kExt = kHookFlagExtended;
constexpr std::uint32_t kMedia = kHookFlagExtended | kHookFlagInjected;

struct Mapping {
    int evdev;
    int scanCode;
    std::uint32_t flags;
};

// Keys outside the plain range 1-88, where the evdev code is the set-1 scan code.
constexpr Mapping kMappings[] = {
    {69, 0x45, kExt},    // Num Lock (the hook reports it extended; Pause is the plain 0x45)
    {89, 0x73, 0},       // RO
    {92, 0x79, 0},       // Henkan (Convert)
    {93, 0x70, 0},       // Katakana/Hiragana
    {94, 0x7B, 0},       // Muhenkan (NonConvert)
    {96, 0x1C, kExt},    // keypad Enter
    {97, 0x1D, kExt},    // right Ctrl
    {98, 0x35, kExt},    // keypad /
    {99, 0x37, kExt},    // Print Screen
    {100, 0x38, kExt},   // right Alt
    {102, 0x47, kExt},   // Home
    {103, 0x48, kExt},   // Up
    {104, 0x49, kExt},   // Page Up
    {105, 0x4B, kExt},   // Left
    {106, 0x4D, kExt},   // Right
    {107, 0x4F, kExt},   // End
    {108, 0x50, kExt},   // Down
    {109, 0x51, kExt},   // Page Down
    {110, 0x52, kExt},   // Insert
    {111, 0x53, kExt},   // Delete
    {113, 0x20, kMedia}, // Mute
    {114, 0x2E, kMedia}, // Volume down
    {115, 0x30, kMedia}, // Volume up
    {119, 0x45, 0},      // Pause
    {122, 0xF2, kExt},   // Hangeul
    {123, 0xF1, kExt},   // Hanja
    {124, 0x7D, 0},      // Yen
    {125, 0x5B, kExt},   // left Meta (Windows key)
    {126, 0x5C, kExt},   // right Meta
    {127, 0x5D, kExt},   // Menu (Compose)
    {128, 0x68, kMedia}, // Stop (browser)
    {140, 0x21, kMedia}, // Calculator
    {155, 0x6C, kMedia}, // Mail
    {156, 0x66, kMedia}, // Bookmarks
    {157, 0x6B, kMedia}, // Computer
    {158, 0x6A, kMedia}, // Back
    {159, 0x69, kMedia}, // Forward
    {163, 0x19, kMedia}, // Next track
    {164, 0x22, kMedia}, // Play/Pause
    {165, 0x10, kMedia}, // Previous track
    {166, 0x24, kMedia}, // Stop
    {172, 0x32, kMedia}, // Home page
    {173, 0x67, kMedia}, // Refresh
    {183, 0x64, 0}, {184, 0x65, 0}, {185, 0x66, 0}, {186, 0x67, 0},  // F13-F16
    {187, 0x68, 0}, {188, 0x69, 0}, {189, 0x6A, 0}, {190, 0x6B, 0},  // F17-F20
    {191, 0x6C, 0}, {192, 0x6D, 0}, {193, 0x6E, 0}, {194, 0x76, 0},  // F21-F24
    {217, 0x65, kMedia}, // Search
    {226, 0x6D, kMedia}, // Media
};

}  // namespace

HookScanCode ScanCodeFromEvdev(int evdevCode)
{
    // Right Shift is reported extended by the hook the key table follows.
    if (evdevCode == 54)
        return {0x36, kExt};
    if (evdevCode >= 1 && evdevCode <= 88 && evdevCode != 69 && evdevCode != 84 && evdevCode != 85)
        return {evdevCode, 0};
    for (const Mapping& m : kMappings) {
        if (m.evdev == evdevCode)
            return {m.scanCode, m.flags};
    }
    return {};
}

int EvdevFromScanCode(int scanCode, bool extended)
{
    static const auto table = [] {
        // [extended][scan code]; the first evdev code of a scan code wins, as the plain range
        // comes first.
        std::array<std::array<int, 256>, 2> codes{};
        for (int evdev = 1; evdev < 256; ++evdev) {
            const HookScanCode scan = ScanCodeFromEvdev(evdev);
            if (scan.scanCode <= 0 || scan.scanCode > 255 || (scan.flags & kHookFlagInjected))
                continue;
            int& slot = codes[(scan.flags & kHookFlagExtended) ? 1 : 0][static_cast<std::size_t>(scan.scanCode)];
            if (slot == 0)
                slot = evdev;
        }
        return codes;
    }();
    if (scanCode <= 0 || scanCode > 255)
        return 0;
    return table[extended ? 1 : 0][static_cast<std::size_t>(scanCode)];
}
