// The rules of giving a mouse key a function, shared by the assignment page, the button-function
// menu and qtx-k27ctl: which key must keep its "Left Click", which key the FN layer cannot
// change, how a program path or a text goes into a key's buffer, and the record a macro
// window works on.
#pragma once

#include "formats/macro/macro_record.h"

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int kAssignableKeys = 8;  // physical keys 0-7; key index = 8 layer + key
// The function codes of the eight keys' normal layer.
using NormalLayerCodes = std::array<std::uint8_t, kAssignableKeys>;

// Some normal-layer key other than index holds "Left Click".
bool AnotherKeyHasLeftClick(const NormalLayerCodes& codes, int index);
// Key index (0-15) holds the last "Left Click" of the normal layer and keeps it: the mouse could
// no longer click. A profile without any (one made elsewhere) stays mendable: nothing is held.
bool KeepsLastLeftClick(const NormalLayerCodes& codes, int index);
// In the FN layer, the key whose normal-layer function is "FN" is the layer's shift key: its
// FN-layer function cannot be set.
bool IsFnShiftKey(const NormalLayerCodes& codes, int index);

// Program and text buffers of a key: 520 characters and the terminating zero.
inline constexpr std::size_t kKeyBufferChars = 520;
// Puts value into buffer (kKeyBufferChars + 1 units): at most 520 characters, never half of a
// character pair at the cut, the rest zero.
void StoreKeyBuffer(char16_t* buffer, std::u16string_view value);
// "Launch Program" or "Assign a string" (catalogue block) into record, referring to the key's
// buffer by its device index (0x3080 + i, 0x30C0 + i).
void AssignBufferFunction(MacroRecord& record, const ActionBlock& catalogueBlock, std::uint8_t deviceIndex);

// The record a macro window mode (describe_action.h) works on for a key: the key's action for the
// repeat modes, its whole record for the others (none: zero), with the catalogue block in place
// of an action of another function.
MacroRecord MacroWindowWorkRecord(const MacroRecord* keyRecord, int mode, const ActionBlock& catalogueBlock);
// The macro selection: the library entry's name and action into the work record.
void SelectLibraryMacro(MacroRecord& work, const MacroRecord& entry);
// The selection confirmed without changes: the repeat count and loop choice the window shows
// (repeat count 1 for 0, "times" unless the record says otherwise) written into the block.
void ConfirmMacroSelection(MacroRecord& work);

// The functions the macro window builds, as its Ok writes them into the work record's block
// (whose kind and function code are the catalogue row's already). speed: 1-255 ms between the
// press and the release; times: 0-255 plays, 0 while the key is held.
inline constexpr int kRepeatSpeedMin = 1;
inline constexpr int kRepeatSpeedMax = 255;
inline constexpr int kRepeatTimesMax = 255;
// Mouse-button repeat of button 0 (left), 1 (right) or 2 (middle).
void BuildMouseRepeat(ActionBlock& block, int button, int speed, int times);
// Key repeat of the key whose press word is keyPress.
void BuildKeyRepeat(ActionBlock& block, MacroEvent keyPress, int speed, int times);
// Key combination of the modifiers Ctrl, Shift, Alt, Win that are set and the key keyPress (0:
// modifiers only); the record's modifier choice follows. False, with nothing changed, when there
// is neither a modifier nor a key.
bool BuildKeyCombination(MacroRecord& record, const std::array<bool, 4>& modifiers, MacroEvent keyPress);
