/*
 * Keeps the parts of a macro record in step: compares events, cuts the name, copies the header,
 * and carries modifier and loop choices between the header and the action block.
 */
#include "formats/macro/macro_record.h"

#include <cstring>

bool ActionBlock::sameEvents(const ActionBlock& other) const
{
    if (eventCount != other.eventCount)
        return false;
    return std::memcmp(events.data(), other.events.data(), usedEvents() * sizeof(LeU16)) == 0;
}

std::u16string MacroRecord::displayName() const
{
    std::u16string text = name.text();
    if (text.size() > kMaxNameLength)
        text.resize(kMaxNameLength);
    return text;
}

void MacroRecord::copyHeaderFrom(const MacroRecord& other)
{
    const auto from = BytesOf(other).first<kHeaderSize>();
    // The header ends where action begins, so the target keeps its own kind, repeat and events.
    std::copy(from.begin(), from.end(), BytesOf(*this).begin());
}

void ModifiersFromCombination(MacroRecord& record)
{
    // Fewer than four words hold no full set of modifiers, so the present choice stays.
    if (record.action.eventCount < 4)
        return;
    // A first word of 0x0100 sets modifierOn[0] to 1; a zero word gives 0.
    for (std::size_t j = 0; j < record.modifierOn.size(); ++j)
        record.modifierOn[j] = (record.action.event(j) & 0x0FFF) != 0 ? 1 : 0;
    record.noModifier = 0;
}

void ApplyLoopChoice(MacroRecord& record)
{
    ActionBlock& block = record.action;
    if (record.loopTimes) {
        block.repeat = record.repeatCount;
        block.kindFlags &= static_cast<std::uint8_t>(~kRepeatUntilPressFlag);
    } else if (record.loopUntilPress) {
        block.kindFlags |= kRepeatUntilPressFlag;
    } else if (record.loopUntilRelease) {
        block.repeat = 0;
        block.kindFlags &= static_cast<std::uint8_t>(~kRepeatUntilPressFlag);
    }
}
