// The text that names a button's action, as the macro window's controls would show the record.
#pragma once

#include "formats/lang/text_tables.h"
#include "formats/macro/key_codes.h"
#include "formats/macro/macro_record.h"

#include <string>

// Modes of the macro window.
enum MacroWindowMode : int {
    kModeKeyCombination = 0,
    kModeMouseRepeat = 1,
    kModeKeyRepeat = 2,
    kModeMacroManager = 3,
    kModeMacroSelect = 4,
};

// Manager and selection: the record's name. Key combination: the used modifiers ("Ctrl", "Shift",
// "Alt", "Win"; none when noModifier) and the key name joined with "+", e.g. "Ctrl+Shift+F5".
// Mouse-button repeat: text 102, 103 or 104 for the left, right or middle button. Key repeat: the
// key's name.
std::u16string DescribeAction(int mode, const MacroRecord& record, const TextTable* texts,
                              const SystemKeyNames& keyNames);
