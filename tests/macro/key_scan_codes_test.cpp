// Linux key codes reach the key table as the scan codes and flags it expects.
#include "formats/macro/key_codes.h"
#include "platform/x11/key_scan_codes.h"

#include <gtest/gtest.h>

namespace {

// Takes a key through both conversions, evdev code to scan code and flags, then those to a key
// table code; no release flag is added.
KeyCode codeOfEvdev(int evdev)
{
    const HookScanCode scan = ScanCodeFromEvdev(evdev);
    return KeyFromHookEvent(0, scan.scanCode, scan.flags, SystemKeyNames()).code;
}

}  // namespace

TEST(KeyScanCodes, EvdevKeysGiveTheirUsbCodes)
{
    const struct {
        int evdev;
        // Consumer keys need the mark to stay distinct: Mute's 0xE2 without it would equal left
        // Alt's code.
        KeyCode code;
        const char* what;
    } cases[] = {
        {1, 0x29, "Esc"},          {30, 0x04, "A"},           {37, 0x0E, "K"},
        {29, 0xE0, "left Ctrl"},   {97, 0xE4, "right Ctrl"},  {42, 0xE1, "left Shift"},
        {54, 0xE5, "right Shift"}, {56, 0xE2, "left Alt"},    {100, 0xE6, "right Alt"},
        {125, 0xE3, "left Meta"},  {87, 0x44, "F11"},         {88, 0x45, "F12"},
        {69, 0x53, "Num Lock"},    {119, 0x48, "Pause"},      {96, 0x58, "keypad Enter"},
        {103, 0x52, "Up"},         {111, 0x4C, "Delete"},     {99, 0x46, "Print Screen"},
        {183, 0x68, "F13"},        {194, 0x73, "F24"},        {122, 0x90, "Hangeul"},
        {123, 0x91, "Hanja"},      {113, kConsumerKeyMark | 0xE2, "Mute"},
        {164, kConsumerKeyMark | 0xCD, "Play/Pause"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codeOfEvdev(c.evdev), c.code) << c.what;
}

TEST(KeyScanCodes, UnknownCodesHaveNoScanCode)
{
    // Zero, negative and large inputs must all give scan code 0, the value the recorder's handler
    // in the X11 insert test drops.
    for (int evdev : {0, -5, 84, 85, 240, 1000})
        EXPECT_EQ(ScanCodeFromEvdev(evdev).scanCode, 0) << evdev;
    // 38 - 8 = 30, the evdev code of A, whose scan code is also 30.
    EXPECT_EQ(ScanCodeFromXKeycode(38).scanCode, 30) << "X key codes are evdev + 8";
}
