// The 16-bit event word of macros and button functions.
//   bits 15-14: 00 press, 01 release, 11 delay (bits 13-0 = milliseconds), 10 unused
//   press/release bits 13-12: 00 keyboard usage, 01 consumer usage (bits 11-0),
//                             10 mouse (bits 11-8 wheel step, bits 7-0 button bits), 11 device function
#pragma once

#include <cstdint>

using MacroEvent = std::uint16_t;
using KeyCode = std::uint16_t;  // keyboard usage 1-255, or consumer usage + 0x8000

inline constexpr MacroEvent kEventTypeMask = 0xC000;
inline constexpr MacroEvent kEventPress = 0x0000;
inline constexpr MacroEvent kEventRelease = 0x4000;
inline constexpr MacroEvent kEventDelay = 0xC000;
inline constexpr MacroEvent kEventClassMask = 0x3000;
inline constexpr MacroEvent kEventClassKeyboard = 0x0000;
inline constexpr MacroEvent kEventClassConsumer = 0x1000;
inline constexpr MacroEvent kEventClassMouse = 0x2000;
inline constexpr MacroEvent kEventClassDevice = 0x3000;
inline constexpr std::uint16_t kMaxDelayMs = 0x3FFF;
inline constexpr KeyCode kConsumerKeyMark = 0x8000;

// Modifier markers of key combinations: press words whose key code is the marker.
inline constexpr MacroEvent kModifierCtrl = 0x0100;
inline constexpr MacroEvent kModifierShift = 0x0200;
inline constexpr MacroEvent kModifierAlt = 0x0400;
inline constexpr MacroEvent kModifierWin = 0x0800;

// Mouse button bits of mouse events.
inline constexpr std::uint8_t kMouseLeft = 0x01;
inline constexpr std::uint8_t kMouseRight = 0x02;
inline constexpr std::uint8_t kMouseMiddle = 0x04;
inline constexpr std::uint8_t kMouseBackward = 0x08;
inline constexpr std::uint8_t kMouseForward = 0x10;

constexpr bool IsPressEvent(MacroEvent e) { return (e & kEventTypeMask) == kEventPress; }
constexpr bool IsReleaseEvent(MacroEvent e) { return (e & kEventTypeMask) == kEventRelease; }
constexpr bool IsDelayEvent(MacroEvent e) { return (e & kEventTypeMask) == kEventDelay; }

constexpr MacroEvent ReleaseOf(MacroEvent press)
{
    return static_cast<MacroEvent>((press & 0x3FFF) | kEventRelease);
}
// A delay of ms milliseconds; values above 16383 are cut to it.
constexpr MacroEvent DelayEvent(std::uint32_t ms)
{
    return static_cast<MacroEvent>(kEventDelay | (ms > kMaxDelayMs ? kMaxDelayMs : ms));
}
constexpr std::uint16_t DelayOf(MacroEvent e) { return e & kMaxDelayMs; }

// The press word of a key: consumer keys carry their mark as bit 12.
constexpr MacroEvent KeyPressEvent(KeyCode key)
{
    return static_cast<MacroEvent>((key & 0x0FFF) | ((key & kConsumerKeyMark) ? kEventClassConsumer : 0));
}
// The key of a keyboard or consumer press or release word; 0 for other words.
constexpr KeyCode KeyOfEvent(MacroEvent e)
{
    if (IsDelayEvent(e) || (e & kEventTypeMask) == 0x8000)
        return 0;
    switch (e & kEventClassMask) {
    case kEventClassKeyboard: return e & 0x0FFF;
    case kEventClassConsumer: return static_cast<KeyCode>((e & 0x0FFF) | kConsumerKeyMark);
    default: return 0;
    }
}
constexpr MacroEvent MousePressEvent(std::uint8_t buttonBit)
{
    return static_cast<MacroEvent>(kEventClassMouse | buttonBit);
}
