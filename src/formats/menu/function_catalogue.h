// The 67 ready-made button functions behind the entries of the button-function menu. Each row's
// functionCode is also the text number of the function's name.
#pragma once

#include "formats/macro/macro_record.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kCatalogueRows = 67;

// Rows that other code names directly.
enum CatalogueRow : int {
    kRowMacro = 0,  // "Assign Macro": MacroManagement and MacroSelect
    kRowKeyboardRepeat = 1,
    kRowMouseRepeat = 2,
    kRowHotKey = 3,
    kRowLeftClick = 4,
    kRowRightClick = 5,
    kRowMiddleClick = 6,
    kRowBrowserBackward = 7,
    kRowBrowserForward = 8,
    kRowFireButton = 12,
    kRowDpiUp = 50,
    kRowDpiDown = 51,
    kRowShift = 55,  // "FN"
    kRowButtonOff = 56,
    kRowAssignLaunch = 65,
    kRowAssignString = 66,
};

// Function codes (text numbers) that code tests for.
inline constexpr std::uint8_t kFunctionLeftClick = 13;
inline constexpr std::uint8_t kFunctionFn = 56;
inline constexpr std::uint8_t kFunctionLaunchProgram = 76;
inline constexpr std::uint8_t kFunctionButtonOff = 77;
inline constexpr std::uint8_t kFunctionAssignString = 101;

// The ActionBlock of a catalogue row (0-66); rows outside give the "Button off" block.
ActionBlock CatalogueBlock(int row);

// The block new macro records start from: kind 8, "Assign Macro", repeat 1, no events.
ActionBlock DefaultMacroBlock();

// Gives a block read from the device or a file its catalogue name. Unnamed blocks with events
// are looked up in the menu tree (hidden entries included); a block that matches no entry becomes
// "Button off". True when the block was changed.
bool NameFunctionRecord(ActionBlock& block);
