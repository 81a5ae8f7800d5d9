#include "formats/menu/key_assignment.h"

#include "formats/macro/describe_action.h"
#include "formats/menu/function_catalogue.h"

#include <algorithm>

bool AnotherKeyHasLeftClick(const NormalLayerCodes& codes, int index)
{
    for (int i = 0; i < kAssignableKeys; ++i) {
        if (i != index && codes[static_cast<std::size_t>(i)] == kFunctionLeftClick)
            return true;
    }
    return false;
}

bool KeepsLastLeftClick(const NormalLayerCodes& codes, int index)
{
    const bool anyLeftClick = std::find(codes.begin(), codes.end(), kFunctionLeftClick) != codes.end();
    return anyLeftClick && !AnotherKeyHasLeftClick(codes, index);
}

bool IsFnShiftKey(const NormalLayerCodes& codes, int index)
{
    return index >= kAssignableKeys && index < 2 * kAssignableKeys
        && codes[static_cast<std::size_t>(index - kAssignableKeys)] == kFunctionFn;
}

void StoreKeyBuffer(char16_t* buffer, std::u16string_view value)
{
    std::size_t length = std::min(value.size(), kKeyBufferChars);
    if (length < value.size() && length > 0 && value[length - 1] >= 0xD800 && value[length - 1] <= 0xDBFF)
        --length;
    std::fill_n(buffer, kKeyBufferChars + 1, u'\0');
    std::copy_n(value.data(), length, buffer);
}

void AssignBufferFunction(MacroRecord& record, const ActionBlock& catalogueBlock, std::uint8_t deviceIndex)
{
    record.action = catalogueBlock;
    record.action.setEvent(0, static_cast<MacroEvent>(catalogueBlock.event(0) | deviceIndex));
}

MacroRecord MacroWindowWorkRecord(const MacroRecord* keyRecord, int mode, const ActionBlock& catalogueBlock)
{
    MacroRecord work{};
    if (keyRecord) {
        // The repeat windows edit only the function; the others keep the editor header too.
        if (mode == kModeMouseRepeat || mode == kModeKeyRepeat)
            work.action = keyRecord->action;
        else
            work = *keyRecord;
    }
    if (catalogueBlock.functionCode != work.action.functionCode)
        work.action = catalogueBlock;
    return work;
}

void SelectLibraryMacro(MacroRecord& work, const MacroRecord& entry)
{
    work.name = entry.name;
    work.action = entry.action;
}

void ConfirmMacroSelection(MacroRecord& work)
{
    const int loop = work.loopUntilPress ? 1 : work.loopUntilRelease ? 2 : 0;
    work.loopTimes = loop == 0;
    work.loopUntilPress = loop == 1;
    work.loopUntilRelease = loop == 2;
    if (work.repeatCount == 0)
        work.repeatCount = 1;
    work.action.kindFlags &= static_cast<std::uint8_t>(~kRepeatUntilPressFlag);
    ApplyLoopChoice(work);
}

namespace {

constexpr MacroEvent kModifierMarkers[] = {kModifierCtrl, kModifierShift, kModifierAlt, kModifierWin};

void buildRepeat(ActionBlock& block, MacroEvent press, int speed, int times)
{
    const MacroEvent delay = static_cast<MacroEvent>(kEventDelay | std::clamp(speed, kRepeatSpeedMin, kRepeatSpeedMax));
    block.setEvent(0, press);
    block.setEvent(1, delay);
    block.setEvent(2, ReleaseOf(press));
    block.setEvent(3, delay);
    block.eventCount = 4;
    block.repeat = static_cast<std::uint8_t>(std::clamp(times, 0, kRepeatTimesMax));
}

}  // namespace

void BuildMouseRepeat(ActionBlock& block, int button, int speed, int times)
{
    buildRepeat(block, static_cast<MacroEvent>(kEventClassMouse | (1u << std::clamp(button, 0, 2))), speed, times);
}

void BuildKeyRepeat(ActionBlock& block, MacroEvent keyPress, int speed, int times)
{
    buildRepeat(block, keyPress, speed, times);
}

bool BuildKeyCombination(MacroRecord& record, const std::array<bool, 4>& modifiers, MacroEvent keyPress)
{
    const bool any = std::find(modifiers.begin(), modifiers.end(), true) != modifiers.end();
    if (!any && keyPress == 0)
        return false;
    ActionBlock& block = record.action;
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        block.setEvent(i, modifiers[i] ? kModifierMarkers[i] : 0);
        record.modifierOn[i] = modifiers[i] ? 1 : 0;
    }
    block.setEvent(4, keyPress);
    block.eventCount = 5;
    block.repeat = 0;
    return true;
}
