// Profile files: only a whole record with its checksum is taken; the record then survives the
// rebuild of its device form.
#include "formats/k27/profile_files.h"
#include "formats/menu/function_catalogue.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One record for the whole run: 43 KB made and cleared per input buy nothing.
    static auto record = std::make_unique<ProfileRecord>();
    if (!ProfileRecordFromFile({data, size}, *record))
        return 0;
    if (size != sizeof(ProfileRecord))
        std::abort();
    for (std::size_t i = 0; i < kKeyRecordCount; ++i) {
        (void)NameFunctionRecord(record->keyRecordByIndex(i).action);
        (void)record->launchPaths[i].text();
    }
    PrepareProfileForWrite(*record);
    if (!record->checksumValid() || !record->settings.checksumValid())
        std::abort();
    return 0;
}
