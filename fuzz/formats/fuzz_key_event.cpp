// Key events and key codes: (virtual key, scan code, flags) and key codes from the input bytes.
#include "formats/macro/key_codes.h"

#include <cstdint>
#include <cstring>

namespace {

// A keyboard layout that answers every question with a name, so that every path runs.
class NamingLayout : public SystemKeyNames {
public:
    std::u16string keyName(int scanCode, bool extended) const override
    {
        return scanCode % 3 == 0 ? std::u16string() : extended ? u"\\" : u"\uFFE5";
    }
    int scanCodeOfVirtualKey(int virtualKey) const override { return virtualKey * 7; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const SystemKeyNames none;
    const NamingLayout layout;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::int16_t virtualKey;
        std::int32_t scanCode;
        std::uint16_t flags;
        std::memcpy(&virtualKey, data + at, 2);
        std::memcpy(&scanCode, data + at + 2, 4);
        std::memcpy(&flags, data + at + 6, 2);
        (void)KeyFromHookEvent(virtualKey, scanCode, flags, none);
        (void)KeyFromHookEvent(virtualKey, scanCode, flags, layout);
        (void)KeyNameFromCode(static_cast<KeyCode>(scanCode), layout);
        (void)KeyNameFromCode(flags, none);
    }
    return 0;
}
