// ".macro" files, and the readers of a record's action and events.
#include "formats/macro/key_codes.h"
#include "formats/macro/macro_files.h"
#include "formats/macro/macro_library.h"
#include "formats/menu/function_catalogue.h"

#include <cstdint>

// Takes the input as a macro file and runs an accepted record through key naming, modifier and
// display name code, discarding the results, so only a crash or sanitizer report fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto record = MacroRecordFromFile({data, size});
    if (!record)
        return 0;
    const SystemKeyNames none;
    // Stops at the record's own count of used events, so unused slots are not decoded.
    for (std::size_t i = 0; i < record->action.usedEvents(); ++i)
        (void)KeyNameFromCode(KeyOfEvent(record->action.event(i)), none);
    ModifiersFromCombination(*record);
    (void)NameFunctionRecord(record->action);
    (void)NameWithSuffix(record->displayName(), u"#100");
    return 0;
}
