/*
 * Turns a macro record into a short label, with the mode deciding which part of the record counts:
 * its name, the modifier flags plus one key event, or the first event alone. Key names go through
 * KeyNameFromCode().
 */
#include "formats/macro/describe_action.h"

namespace {

constexpr int kTextLeftButtonClick = 102;  // then right 103, middle 104
constexpr std::size_t kCombinationKeyEvent = 4;

// The key of an event word as the key box reads it: low 12 bits, consumer keys marked.
KeyCode keyOfWord(MacroEvent e)
{
    // Without the mark, KeyNameFromCode() would look a consumer code up among the keyboard keys.
    const KeyCode code = e & 0x0FFF;
    return (e & kEventClassMask) == kEventClassConsumer ? static_cast<KeyCode>(code | kConsumerKeyMark) : code;
}

std::u16string keyName(const ActionBlock& block, std::size_t event, const SystemKeyNames& keyNames)
{
    // An unused event gives an empty name, which append() skips, so "Ctrl+Shift" gets no trailing
    // plus sign.
    if (event >= block.usedEvents())
        return {};
    return KeyNameFromCode(keyOfWord(block.event(event)), keyNames).name;
}

}  // namespace

std::u16string DescribeAction(int mode, const MacroRecord& record, const TextTable* texts,
                              const SystemKeyNames& keyNames)
{
    switch (mode) {
    case kModeMacroManager:
    case kModeMacroSelect:
        return record.displayName();
    case kModeKeyCombination: {
        static constexpr const char16_t* kModifierNames[4] = {u"Ctrl", u"Shift", u"Alt", u"Win"};
        std::u16string text;
        auto append = [&text](std::u16string_view part) {
            if (part.empty())
                return;
            if (!text.empty())
                text += u'+';
            text += part;
        };
        // A noModifier of 1 overrides modifierOn, even where flags are still set.
        if (record.noModifier != 1) {
            for (std::size_t i = 0; i < 4; ++i) {
                if (record.modifierOn[i])
                    append(kModifierNames[i]);
            }
        }
        append(keyName(record.action, kCombinationKeyEvent, keyNames));
        return text;
    }
    case kModeMouseRepeat: {
        const MacroEvent first = record.action.usedEvents() > 0 ? record.action.event(0) : 0;
        // Right is tested before middle, so a word with both bits gives text 103. Neither bit, or
        // no event at all, gives 102.
        const int tag = (first & kMouseRight) ? 1 : (first & kMouseMiddle) ? 2 : 0;
        return Text(texts, kTextLeftButtonClick + tag);
    }
    case kModeKeyRepeat:
        return keyName(record.action, 0, keyNames);
    default:
        return {};
    }
}
