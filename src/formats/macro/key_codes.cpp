#include "formats/macro/key_codes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// A scan code is used directly as an array index and must lie in 0-127. Because kTable is
// constexpr, a row outside that range fails to compile.
struct Row {
    int scanCode;
    KeyVariant variant;
    std::string_view name;
    KeyCode code;
};

// The mark keeps the two code spaces apart: 0xE2 alone is L-ALT, 0xE2 with the mark is Mute.
constexpr KeyCode kMedia = kConsumerKeyMark;
using V = KeyVariant;

// Every named key; rows and variants not listed have no name and no code.
constexpr Row kRows[] = {
    {0x01, V::Plain, "Esc", 0x29},
    {0x02, V::Plain, "1", 0x1E}, {0x03, V::Plain, "2", 0x1F}, {0x04, V::Plain, "3", 0x20},
    {0x05, V::Plain, "4", 0x21}, {0x06, V::Plain, "5", 0x22}, {0x07, V::Plain, "6", 0x23},
    {0x08, V::Plain, "7", 0x24}, {0x09, V::Plain, "8", 0x25}, {0x0A, V::Plain, "9", 0x26},
    {0x0B, V::Plain, "0", 0x27},
    {0x0C, V::Plain, "-_", 0x2D}, {0x0D, V::Plain, "=+", 0x2E}, {0x0E, V::Plain, "Backspace", 0x2A},
    {0x0F, V::Plain, "TAB", 0x2B},
    {0x10, V::Plain, "Q", 0x14}, {0x11, V::Plain, "W", 0x1A}, {0x12, V::Plain, "E", 0x08},
    {0x13, V::Plain, "R", 0x15}, {0x14, V::Plain, "T", 0x17}, {0x15, V::Plain, "Y", 0x1C},
    {0x16, V::Plain, "U", 0x18}, {0x17, V::Plain, "I", 0x0C}, {0x18, V::Plain, "O", 0x12},
    {0x19, V::Plain, "P", 0x13},
    {0x1A, V::Plain, "[{", 0x2F}, {0x1B, V::Plain, "]}", 0x30}, {0x1C, V::Plain, "Enter", 0x28},
    {0x1D, V::Plain, "L-CTRL", 0xE0},
    {0x1E, V::Plain, "A", 0x04}, {0x1F, V::Plain, "S", 0x16}, {0x20, V::Plain, "D", 0x07},
    {0x21, V::Plain, "F", 0x09}, {0x22, V::Plain, "G", 0x0A}, {0x23, V::Plain, "H", 0x0B},
    {0x24, V::Plain, "J", 0x0D}, {0x25, V::Plain, "K", 0x0E}, {0x26, V::Plain, "L", 0x0F},
    {0x27, V::Plain, ";:", 0x33}, {0x28, V::Plain, "'\"", 0x34}, {0x29, V::Plain, "`~", 0x35},
    {0x2A, V::Plain, "L-SHIFT", 0xE1}, {0x2B, V::Plain, "\\|", 0x31},
    {0x2C, V::Plain, "Z", 0x1D}, {0x2D, V::Plain, "X", 0x1B}, {0x2E, V::Plain, "C", 0x06},
    {0x2F, V::Plain, "V", 0x19}, {0x30, V::Plain, "B", 0x05}, {0x31, V::Plain, "N", 0x11},
    {0x32, V::Plain, "M", 0x10},
    {0x33, V::Plain, ",<", 0x36}, {0x34, V::Plain, ".>", 0x37}, {0x35, V::Plain, "/?", 0x38},
    {0x37, V::Plain, "NPAD *", 0x55}, {0x38, V::Plain, "L-ALT", 0xE2}, {0x39, V::Plain, "Spacebar", 0x2C},
    {0x3A, V::Plain, "CapsLock", 0x39},
    {0x3B, V::Plain, "F1", 0x3A}, {0x3C, V::Plain, "F2", 0x3B}, {0x3D, V::Plain, "F3", 0x3C},
    {0x3E, V::Plain, "F4", 0x3D}, {0x3F, V::Plain, "F5", 0x3E}, {0x40, V::Plain, "F6", 0x3F},
    {0x41, V::Plain, "F7", 0x40}, {0x42, V::Plain, "F8", 0x41}, {0x43, V::Plain, "F9", 0x42},
    {0x44, V::Plain, "F10", 0x43},
    {0x45, V::Plain, "Pause", 0x48}, {0x46, V::Plain, "ScrollLock", 0x47},
    {0x47, V::Plain, "NPAD 7", 0x5F}, {0x48, V::Plain, "NPAD 8", 0x60}, {0x49, V::Plain, "NPAD 9", 0x61},
    {0x4A, V::Plain, "NPAD -", 0x56}, {0x4B, V::Plain, "NPAD 4", 0x5C}, {0x4C, V::Plain, "NPAD 5", 0x5D},
    {0x4D, V::Plain, "NPAD 6", 0x5E}, {0x4E, V::Plain, "NPAD +", 0x57}, {0x4F, V::Plain, "NPAD 1", 0x59},
    {0x50, V::Plain, "NPAD 2", 0x5A}, {0x51, V::Plain, "NPAD 3", 0x5B}, {0x52, V::Plain, "NPAD 0", 0x62},
    {0x53, V::Plain, "NPAD .", 0x63},
    {0x56, V::Plain, "\\|", 0x64}, {0x57, V::Plain, "F11", 0x44}, {0x58, V::Plain, "F12", 0x45},
    {0x64, V::Plain, "F13", 0x68}, {0x65, V::Plain, "F14", 0x69}, {0x66, V::Plain, "F15", 0x6A},
    {0x67, V::Plain, "F16", 0x6B}, {0x68, V::Plain, "F17", 0x6C}, {0x69, V::Plain, "F18", 0x6D},
    {0x6A, V::Plain, "F19", 0x6E}, {0x6B, V::Plain, "F20", 0x6F}, {0x6C, V::Plain, "F21", 0x70},
    {0x6D, V::Plain, "F22", 0x71}, {0x6E, V::Plain, "F23", 0x72},
    {0x70, V::Plain, "KANA", 0x88}, {0x71, V::Plain, "HANJA/KANJI", 0x91}, {0x72, V::Plain, "KANA/HANGUL", 0x90},
    {0x73, V::Plain, "\\", 0x87}, {0x76, V::Plain, "F24", 0x73}, {0x79, V::Plain, "Convert", 0x8A},
    {0x7B, V::Plain, "NonConvert", 0x8B}, {0x7D, V::Plain, "Yen", 0x89},

    {0x1C, V::Extended, "NPAD Enter", 0x58}, {0x1D, V::Extended, "R-CTRL", 0xE4},
    {0x35, V::Extended, "NPAD /", 0x54}, {0x36, V::Extended, "R-SHIFT", 0xE5},
    {0x37, V::Extended, "PrintScreen", 0x46}, {0x38, V::Extended, "R-ALT", 0xE6},
    {0x45, V::Extended, "NumLock", 0x53}, {0x47, V::Extended, "Home", 0x4A}, {0x48, V::Extended, "Up", 0x52},
    {0x49, V::Extended, "PageUp", 0x4B}, {0x4B, V::Extended, "Left", 0x50}, {0x4D, V::Extended, "Right", 0x4F},
    {0x4F, V::Extended, "End", 0x4D}, {0x50, V::Extended, "Down", 0x51}, {0x51, V::Extended, "PageDown", 0x4E},
    {0x52, V::Extended, "Insert", 0x49}, {0x53, V::Extended, "Delete", 0x4C},
    {0x5B, V::Extended, "L-WIN", 0xE3}, {0x5C, V::Extended, "R-WIN", 0xE7}, {0x5D, V::Extended, "Menu", 0x65},

    {0x10, V::Media, "Prev Track", kMedia | 0xB6}, {0x19, V::Media, "Next Track", kMedia | 0xB5},
    {0x20, V::Media, "Mute", kMedia | 0xE2}, {0x21, V::Media, "Calculator", kMedia | 0x192},
    {0x22, V::Media, "Play/Pause", kMedia | 0xCD}, {0x24, V::Media, "Stop", kMedia | 0xB7},
    {0x2E, V::Media, "Volume-", kMedia | 0xEA}, {0x30, V::Media, "Volume+", kMedia | 0xE9},
    {0x32, V::Media, "WWW Home", kMedia | 0x223}, {0x65, V::Media, "WWW Search", kMedia | 0x221},
    {0x66, V::Media, "WWW Favorites", kMedia | 0x22A}, {0x67, V::Media, "WWW Refresh", kMedia | 0x227},
    {0x68, V::Media, "WWW Stop", kMedia | 0x226}, {0x69, V::Media, "WWW Forward", kMedia | 0x225},
    {0x6A, V::Media, "WWW Back", kMedia | 0x224}, {0x6B, V::Media, "MyComputer", kMedia | 0x194},
    {0x6C, V::Media, "E-Mail", kMedia | 0x18A}, {0x6D, V::Media, "MediaSelect", kMedia | 0x183},
};

constexpr int kScanCodes = 128;
// KeyVariant values serve as column indexes, so each must stay below this count. Their numeric
// order also decides which variant wins when reverseTables() meets the same code twice.
constexpr std::size_t kVariants = 3;

struct Table {
    std::array<std::array<KeyTableEntry, kVariants>, kScanCodes> rows{};
};

constexpr Table buildTable()
{
    // Slots without a row keep an empty name and code 0, which the rest of the code reads as "no
    // key".
    Table table;
    for (const Row& row : kRows)
        table.rows[static_cast<std::size_t>(row.scanCode)][static_cast<std::size_t>(row.variant)] = {row.name, row.code};
    return table;
}

constexpr Table kTable = buildTable();

// The name is a view of a string literal in kRows, so it stays valid for the whole run. The flag
// present tells a filled slot from an untouched one.
struct ReverseEntry {
    std::string_view name;
    int scanCode = 0;
    KeyVariant variant = KeyVariant::Plain;
    bool present = false;
};

// Indexed by key code without the mark. The sizes match the masks 0xFF and 0x3FF used when
// filling; the highest consumer code in kRows, 0x22A, fits.
struct ReverseTables {
    std::array<ReverseEntry, 256> keyboard{};
    std::array<ReverseEntry, 1024> consumer{};
};

// Built once: later variants and scan codes overwrite earlier ones, then the three fix-ups.
const ReverseTables& reverseTables()
{
    static const ReverseTables tables = [] {
        ReverseTables t;
        for (int scan = 0; scan < kScanCodes; ++scan) {
            for (std::size_t v = 0; v < kVariants; ++v) {
                const KeyTableEntry& e = kTable.rows[static_cast<std::size_t>(scan)][v];
                // Code 0 means an empty slot; without this test such slots would land in
                // keyboard[0] marked as present.
                if (e.code == 0)
                    continue;
                const ReverseEntry entry{e.name, scan, static_cast<KeyVariant>(v), true};
                if (e.code & kConsumerKeyMark)
                    t.consumer[e.code & 0x3FF] = entry;
                else
                    t.keyboard[e.code & 0xFF] = entry;
            }
        }
        // No row carries code 0x32, so it borrows the entry of 0x31: both codes give the name "\|"
        // and scan code 0x2B.
        if (!t.keyboard[0x32].present)
            t.keyboard[0x32] = t.keyboard[0x31];
        // kRows lists this key under 0x71, but KeyFromHookEvent() also accepts it as 0xF1 with the
        // extended flag. Reporting that form here makes the system get asked for the name with the
        // same scan code as in the hook path. The same holds for 0x72 and 0xF2 below.
        if (t.keyboard[0x91].scanCode == 0x71) {
            t.keyboard[0x91].scanCode = 0xF1;
            t.keyboard[0x91].variant = KeyVariant::Extended;
        }
        if (t.keyboard[0x90].scanCode == 0x72) {
            t.keyboard[0x90].scanCode = 0xF2;
            t.keyboard[0x90].variant = KeyVariant::Extended;
        }
        return t;
    }();
    return tables;
}

std::u16string widen(std::string_view ascii)
{
    // Copies one char to one UTF-16 unit, which is right only for ASCII; the names in kRows keep
    // to that.
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string systemName(const SystemKeyNames& system, int scanCode, bool extended)
{
    std::u16string name = system.keyName(scanCode, extended);
    // kRows has R-SHIFT as extended 0x36. If the system has no name for that form, it is asked
    // again without the flag.
    if (name.empty() && scanCode == 0x36 && extended)
        name = system.keyName(scanCode, false);
    // A backslash or full-width yen sign (U+FFE5) reported for this key becomes the full-width
    // backslash U+FF3C; other names pass unchanged.
    if (scanCode == 0x73 && !extended && (name == u"\\" || name == u"\uFFE5"))
        name.assign(1, u'\uFF3C');
    return name;
}

std::u16string nameOrTable(const SystemKeyNames& system, int scanCode, bool extended, std::string_view tableName)
{
    std::u16string name = systemName(system, scanCode, extended);
    return name.empty() ? widen(tableName) : name;
}

}  // namespace

std::u16string SystemKeyNames::keyName(int, bool) const
{
    // The empty name makes nameOrTable() fall back to the names in kRows.
    return {};
}

int SystemKeyNames::scanCodeOfVirtualKey(int) const
{
    // KeyFromHookEvent() takes 0 as "no scan code" and then returns an empty result.
    return 0;
}

KeyTableEntry KeyTableLookup(int scanCode, KeyVariant variant)
{
    // Keeps 0xF1 and 0xF2 out of the 128-row table as well; KeyFromHookEvent() maps them to 0x71
    // and 0x72 before it calls this.
    if (scanCode < 0 || scanCode >= kScanCodes)
        return {};
    return kTable.rows[static_cast<std::size_t>(scanCode)][static_cast<std::size_t>(variant)];
}

HookKey KeyFromHookEvent(int virtualKey, int scanCode, std::uint32_t flags, const SystemKeyNames& system)
{
    const bool extended = flags & kHookFlagExtended;
    const bool injected = flags & kHookFlagInjected;
    // Such an event carries no scan code, so it is derived from the virtual key. This is the one
    // place where virtualKey matters.
    if (scanCode == 0 && extended && injected)
        scanCode = system.scanCodeOfVirtualKey(virtualKey);

    if (scanCode >= 1 && scanCode < kScanCodes) {
        // The two flags select the column: none is Plain, extended alone is Extended, both
        // together are Media. Injected without extended has no column and is dropped. Scan code
        // 0x10 is thus Q without flags and Prev Track with both.
        if (injected && !extended)
            return {};
        const KeyVariant variant = !extended ? KeyVariant::Plain : injected ? KeyVariant::Media : KeyVariant::Extended;
        const KeyTableEntry entry = KeyTableLookup(scanCode, variant);
        // The system can be asked only by scan code and extended flag, which does not express the
        // media variant, so it might name a different key.
        if (variant == KeyVariant::Media)
            return {widen(entry.name), entry.code};
        // The system may name a key that has no row in kRows; the result then has a name but code
        // 0.
        return {nameOrTable(system, scanCode, extended, entry.name), entry.code};
    }
    if ((scanCode == 0xF1 || scanCode == 0xF2) && extended && !injected) {
        // The table is searched with the 7-bit scan code, giving code 0x91 or 0x90, while the
        // system is asked with the original one.
        const KeyTableEntry entry = KeyTableLookup(scanCode == 0xF1 ? 0x71 : 0x72, KeyVariant::Plain);
        return {nameOrTable(system, scanCode, true, entry.name), entry.code};
    }
    return {};
}

KeyNameInfo KeyNameFromCode(KeyCode code, const SystemKeyNames& system)
{
    const ReverseTables& tables = reverseTables();
    if (code & kConsumerKeyMark) {
        const unsigned usage = code & 0x7FFF;
        // The range is tested rather than masked, so 0x592 is refused instead of being folded onto
        // 0x192, Calculator. The test must precede the array access.
        if (usage < 1 || usage > 1023 || !tables.consumer[usage].present)
            return {};
        const ReverseEntry& e = tables.consumer[usage];
        return {widen(e.name), e.scanCode, e.variant};
    }
    if (code < 1 || code > 255 || !tables.keyboard[code].present)
        return {};
    const ReverseEntry& e = tables.keyboard[code];
    if (e.variant == KeyVariant::Media)
        return {widen(e.name), e.scanCode, e.variant};
    // The scan code comes from the reverse table, so code 0x91 reports 0xF1 and Extended, not the
    // 0x71 of its row.
    return {nameOrTable(system, e.scanCode, e.variant == KeyVariant::Extended, e.name), e.scanCode, e.variant};
}

KeyCode KeyCodeFromName(std::string_view name)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const Row& row : kRows) {
        if (row.name.size() == name.size()
            && std::equal(name.begin(), name.end(), row.name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return row.code;
    }
    return 0;
}
