// Item lines of arbitrary bytes: the parser must return or refuse, never read past the text.
#include "skin/item_line.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that a read past the end is caught.
    const std::string line(reinterpret_cast<const char*>(data), size);
    if (const auto item = ParseItemLine(line)) {
        if (item->name.empty() || item->name.size() > kItemLineFieldMax || item->flags.empty() ||
            item->flags.size() > kItemLineFieldMax)
            __builtin_trap();
    }
    return 0;
}
