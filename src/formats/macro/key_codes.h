// Key codes and key names: the table that turns a low-level keyboard event (virtual-key code,
// set-1 scan code, flags) into a USB HID key code and a display name, and a key code back into a
// name. System key names (localised by the keyboard layout) come through SystemKeyNames; without
// them the table's own names serve.
#pragma once

#include "formats/macro/macro_event.h"

#include <cstdint>
#include <string>
#include <string_view>

enum class KeyVariant : std::uint8_t { Plain, Extended, Media };

inline constexpr std::uint32_t kHookFlagExtended = 0x01;
inline constexpr std::uint32_t kHookFlagInjected = 0x10;
inline constexpr std::uint32_t kHookFlagRelease = 0x80;  // the key went up

// The system's key-name services; the default knows nothing.
class SystemKeyNames {
public:
    virtual ~SystemKeyNames() = default;
    // The localised name of the key at scanCode (set 1), or empty.
    virtual std::u16string keyName(int scanCode, bool extended) const;
    // The scan code of a virtual-key code, or 0.
    virtual int scanCodeOfVirtualKey(int virtualKey) const;
};

struct KeyTableEntry {
    std::string_view name;  // ASCII, may be empty
    KeyCode code = 0;  // 0 = not a key
};

// The table row of a scan code 0-127 in one variant (empty for other scan codes).
KeyTableEntry KeyTableLookup(int scanCode, KeyVariant variant);

struct HookKey {
    std::u16string name;
    KeyCode code = 0;
};

struct KeyNameInfo {
    std::u16string name;  // empty: not a known key
    int scanCode = 0;
    KeyVariant variant = KeyVariant::Plain;
};

HookKey KeyFromHookEvent(int virtualKey, int scanCode, std::uint32_t flags, const SystemKeyNames& system);
KeyNameInfo KeyNameFromCode(KeyCode code, const SystemKeyNames& system);
// The key of a table name ("A", "F5", "Spacebar", "NPAD +", "Volume+", ...; letter case does not
// matter), 0 for none.
KeyCode KeyCodeFromName(std::string_view name);
