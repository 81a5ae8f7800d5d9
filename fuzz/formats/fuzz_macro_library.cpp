// The macro library file and the library operations that work in memory.
#include "formats/macro/macro_library.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

// Loads the input as a library image, then searches, names, copies and deletes records in memory,
// aborting if the count leaves 0 to 100.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto image = MacroLibraryFromFile({data, size});
    if (!image)
        return 0;
    // One library serves all inputs of the process, so adoptImage must come before any use of it.
    static auto library = std::make_unique<MacroLibrary>("/nonexistent/macro.qel");
    library->adoptImage(*image);
    const int count = library->count();
    if (count < 0 || count > 100)
        std::abort();
    for (int i = 0; i < count; ++i) {
        (void)library->FindMacroByName(library->record(i).displayName());
        (void)library->FindMacroByEvents(library->record(i).action, i);
    }
    library->NameUnnamedMacros(true);
    // With a count of 0, count - 1 would be index -1 and there would be no record 0 to delete.
    if (count > 0) {
        library->editBuffer() = library->record(count - 1);
        (void)library->CopyEditRecord();
        (void)library->DeleteMacro(0, 0);
    }
    return 0;
}
