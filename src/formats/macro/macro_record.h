// The 300-byte record of one button's function, shared by device profiles, the macro library and
// the macro window: a 46-byte editor header and the 254-byte ActionBlock the mouse receives.
#pragma once

#include "formats/byte_fields.h"
#include "formats/macro/macro_event.h"

#include <cstddef>
#include <cstdint>

// Action kinds (low nibble of kindFlags).
enum ActionKind : std::uint8_t {
    kKindMouse = 0,  // mouse button or wheel
    kKindMouseRepeat = 2,  // fire button
    kKindKeyCombination = 3,
    kKindKeyRepeat = 4,  // fire keyboard
    kKindMultimedia = 5,
    kKindEditing = 6,
    kKindSystem = 7,
    kKindMacro = 8,
    kKindDeviceFunction = 9,
};
inline constexpr std::uint8_t kKindMask = 0x0F;
inline constexpr std::uint8_t kRepeatUntilPressFlag = 0x80;  // macro kind: loop until pressed again

struct ActionBlock {
    static constexpr std::size_t kMaxEvents = 125;

    std::uint8_t kindFlags = 0;  // low nibble kind; bit 7 loop until pressed again (macros)
    std::uint8_t functionCode = 0;  // text number of the function's name; 0 = not yet named
    std::uint8_t repeat = 0;  // plays per press; 0 = while the button is held
    std::uint8_t eventCount = 0;  // used event words, 0-125
    std::array<LeU16, kMaxEvents> events{};

    std::uint8_t kind() const { return kindFlags & kKindMask; }
    // The number of event words a reader may use: eventCount, never more than 125.
    std::size_t usedEvents() const { return eventCount < kMaxEvents ? eventCount : kMaxEvents; }
    MacroEvent event(std::size_t i) const { return events[i].get(); }
    void setEvent(std::size_t i, MacroEvent e) { events[i].set(e); }
    // The first eventCount words are byte-equal (counts must match).
    bool sameEvents(const ActionBlock& other) const;
};
static_assert(sizeof(ActionBlock) == 254);

// Offsets of the editor header; the header is the first 46 bytes.
struct MacroRecord {
    static constexpr std::size_t kMaxNameLength = 15;
    static constexpr std::size_t kHeaderSize = 46;

    Utf16Field<16> name;  // at most 15 characters, zero-terminated
    std::uint8_t repeatCount = 0;  // repeat box of the editor; 0 shows as 1
    std::uint8_t recordFlags = 0;  // bit 0 record delays, bit 1 fixed delay, bit 2 "Record After"
    LeI32 fixedDelay;  // milliseconds
    std::uint8_t loopTimes = 0;  // exactly one of the three loop bytes is 1
    std::uint8_t loopUntilPress = 0;
    std::uint8_t loopUntilRelease = 0;
    std::uint8_t noModifier = 0;  // key combination: no modifier keys
    std::array<std::uint8_t, 4> modifierOn{};  // Ctrl, Shift, Alt, Win: 1 = used
    ActionBlock action;

    // The name as read for lists and menus: the 16th unit is taken as 0.
    std::u16string displayName() const;
    void setName(std::u16string_view text) { name.setText(text, kMaxNameLength); }
    std::span<const std::uint8_t, kHeaderSize> header() const { return BytesOf(*this).first<kHeaderSize>(); }
    void copyHeaderFrom(const MacroRecord& other);
};
static_assert(sizeof(MacroRecord) == 300);
static_assert(offsetof(MacroRecord, repeatCount) == 32);
static_assert(offsetof(MacroRecord, recordFlags) == 33);
static_assert(offsetof(MacroRecord, fixedDelay) == 34);
static_assert(offsetof(MacroRecord, loopTimes) == 38);
static_assert(offsetof(MacroRecord, noModifier) == 41);
static_assert(offsetof(MacroRecord, modifierOn) == 42);
static_assert(offsetof(MacroRecord, action) == MacroRecord::kHeaderSize);

// Record defaults of a new macro.
inline constexpr std::uint8_t kDefaultRecordFlags = 0x05;
inline constexpr std::int32_t kDefaultFixedDelay = 20;

// Sets the modifier choice of a key combination from its first four event words.
void ModifiersFromCombination(MacroRecord& record);
// Writes the record's loop choice into its macro block: loopTimes gives repeat = repeatCount and
// clears bit 7; loopUntilPress sets bit 7 and keeps repeat; loopUntilRelease gives repeat = 0 and
// clears bit 7.
void ApplyLoopChoice(MacroRecord& record);
