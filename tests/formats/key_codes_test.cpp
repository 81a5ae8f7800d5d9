/*
 * Tests the translation between keyboard hook events, key codes, key names and the 16-bit event
 * words stored in macros, and then the text that describes a recorded action. Key names come from
 * a SystemKeyNames object first and from a built-in table when that object returns nothing. Most
 * tests pass the plain base class to see the table alone, while FakeSystemNames supplies chosen
 * names and logs the queries. The event words checked here are the ones DescribeAction later turns
 * back into text.
 */
#include "formats/macro/key_codes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A keyboard layout that names a few keys and records what it was asked.
class FakeSystemNames : public SystemKeyNames {
public:
    std::map<std::pair<int, bool>, std::u16string> names;
    int scanForVirtualKey = 0;
    // Mutable because keyName is const but still has to log each query, in order.
    mutable std::vector<std::pair<int, bool>> asked;

    std::u16string keyName(int scanCode, bool extended) const override
    {
        asked.emplace_back(scanCode, extended);
        const auto it = names.find({scanCode, extended});
        // Empty text means the layout has no name, which lets the caller try another query or the
        // table.
        return it == names.end() ? std::u16string() : it->second;
    }
    int scanCodeOfVirtualKey(int) const override { return scanForVirtualKey; }
};

constexpr std::uint32_t kExt = kHookFlagExtended;
constexpr std::uint32_t kInj = kHookFlagInjected;

TEST(KeyCodes, HookEventsWithoutSystemNames)
{
    const SystemKeyNames none;
    // The same scan code can mean different keys depending on the flags: 0x30 is B when plain,
    // Volume+ with both flags, and no key when only injected. Scan codes without a key, such as
    // -1, 0 and 0x80, give code 0 and an empty name.
    const struct {
        int scan;
        std::uint32_t flags;
        KeyCode code;
        std::u16string name;
    } cases[] = {
        {0x1E, 0, 0x04, u"A"},
        {0x1D, kExt, 0xE4, u"R-CTRL"},
        {0x1C, kExt, 0x58, u"NPAD Enter"},
        {0x30, kExt | kInj, 0x80E9, u"Volume+"},
        {0x30, 0, 0x05, u"B"},
        {0x30, kInj, 0, u""},  // injected without extended: no key
        {0x45, 0, 0x48, u"Pause"},
        {0x45, kExt, 0x53, u"NumLock"},
        {0x36, 0, 0, u""},
        {0x36, kExt, 0xE5, u"R-SHIFT"},
        {0xF1, kExt, 0x91, u"HANJA/KANJI"},
        {0xF2, kExt, 0x90, u"KANA/HANGUL"},
        {0xF1, kExt | kInj, 0, u""},
        {0x80, 0, 0, u""},
        {-1, 0, 0, u""},
        {0, 0, 0, u""},
    };
    for (const auto& c : cases) {
        const HookKey key = KeyFromHookEvent(0, c.scan, c.flags, none);
        EXPECT_EQ(key.code, c.code) << std::hex << c.scan << " " << c.flags;
        EXPECT_EQ(key.name, c.name) << std::hex << c.scan << " " << c.flags;
    }
}

TEST(KeyCodes, SystemNamesWinOverTableNames)
{
    FakeSystemNames layout;
    layout.names[{0x1E, false}] = u"Q";  // AZERTY
    layout.names[{0x36, false}] = u"Umschalt rechts";
    layout.names[{0x73, false}] = u"\uFFE5";
    layout.names[{0xF2, true}] = u"한/영";
    // Every virtual key now maps to scan code 0x30, so the event below with scan code 0 and both
    // flags resolves to Volume+.
    layout.scanForVirtualKey = 0x30;

    EXPECT_EQ(KeyFromHookEvent(0, 0x1E, 0, layout).name, u"Q");
    // The layout changes only the name; the code still follows from the scan code.
    EXPECT_EQ(KeyFromHookEvent(0, 0x1E, 0, layout).code, 0x04);
    EXPECT_EQ(KeyFromHookEvent(0, 0x36, kExt, layout).name, u"Umschalt rechts");  // asked again without extended
    // The layout's fullwidth yen sign is replaced by a fullwidth backslash.
    EXPECT_EQ(KeyFromHookEvent(0, 0x73, 0, layout).name, u"\uFF3C");
    EXPECT_EQ(KeyFromHookEvent(0, 0xF2, kExt, layout).name, u"한/영");
    // Media keys always take the table name; scan code 0 is looked up from the virtual key.
    const HookKey volume = KeyFromHookEvent(0xAF, 0, kExt | kInj, layout);
    EXPECT_EQ(volume.code, 0x80E9);
    EXPECT_EQ(volume.name, u"Volume+");

    // Earlier queries are dropped so that front() is the first one made by the next call.
    layout.asked.clear();
    const KeyNameInfo hangul = KeyNameFromCode(0x90, layout);
    EXPECT_EQ(hangul.name, u"한/영");
    EXPECT_EQ(hangul.scanCode, 0xF2);
    EXPECT_EQ(hangul.variant, KeyVariant::Extended);
    EXPECT_EQ(layout.asked.front(), std::make_pair(0xF2, true));
}

TEST(KeyCodes, NamesFromCodes)
{
    const SystemKeyNames none;
    // The way back from code to key: codes that stand for no key give an empty name and scan code
    // 0, whether they are small, just past one byte or have the high bit set.
    const struct {
        KeyCode code;
        std::u16string name;
        int scan;
    } cases[] = {
        {0x8223, u"WWW Home", 0x32},
        {0x32, u"\\|", 0x2B},  // the non-US hash key shows as the backslash key
        {0x31, u"\\|", 0x2B},
        {0x64, u"\\|", 0x56},
        {0x91, u"HANJA/KANJI", 0xF1},
        {0xE4, u"R-CTRL", 0x1D},
        {0x04, u"A", 0x1E},
        {0x00, u"", 0},
        {0x01, u"", 0},
        {0x100, u"", 0},
        {0x8000, u"", 0},
        {0x8400, u"", 0},
        {0x80B8, u"", 0},
        {0xFFFF, u"", 0},
    };
    for (const auto& c : cases) {
        const KeyNameInfo info = KeyNameFromCode(c.code, none);
        EXPECT_EQ(info.name, c.name) << std::hex << c.code;
        EXPECT_EQ(info.scanCode, c.scan) << std::hex << c.code;
    }
}

TEST(KeyCodes, EventWordsOfKeys)
{
    EXPECT_EQ(KeyPressEvent(0x04), 0x0004);
    // A media code swaps its leading 0x8000 for 0x1000 in the event word. Release then adds
    // 0x4000, giving 0x50E9.
    EXPECT_EQ(KeyPressEvent(0x80E9), 0x10E9);
    EXPECT_EQ(ReleaseOf(KeyPressEvent(0x80E9)), 0x50E9);
    EXPECT_EQ(KeyOfEvent(0x50E9), 0x80E9);
    EXPECT_EQ(KeyOfEvent(0x6001), 0);  // mouse
    EXPECT_EQ(KeyOfEvent(0xC014), 0);  // delay
    // 20000 exceeds 16383, the largest value that fits below the 0xC000 marker, so the delay is
    // capped there.
    EXPECT_EQ(DelayEvent(20000), 0xFFFF);
    EXPECT_EQ(MousePressEvent(kMouseForward), 0x2010);
}

}  // namespace

#include "formats/macro/describe_action.h"

namespace {

TEST(DescribeAction, ByWindowMode)
{
    const SystemKeyNames none;
    const TextTable* english = &GetTextTable(TextLanguage::English);
    MacroRecord r{};
    r.setName(u"Sprint");
    r.action.eventCount = 5;
    // A combination uses five slots: up to four modifiers, with empty ones left 0, then the key
    // itself.
    const MacroEvent combination[5] = {0x0100, 0x0200, 0, 0, 0x003E};
    for (std::size_t i = 0; i < 5; ++i)
        r.action.setEvent(i, combination[i]);
    r.modifierOn = {1, 1, 0, 0};
    EXPECT_EQ(DescribeAction(kModeKeyCombination, r, english, none), u"Ctrl+Shift+F5");
    // The modifier events and modifierOn stay set; noModifier alone keeps them out of the text.
    r.noModifier = 1;
    EXPECT_EQ(DescribeAction(kModeKeyCombination, r, english, none), u"F5");
    r.action.setEvent(4, 0x10E9);
    EXPECT_EQ(DescribeAction(kModeKeyCombination, r, english, none), u"Volume+");
    // The macro modes show the record's name and ignore its events.
    EXPECT_EQ(DescribeAction(kModeMacroManager, r, english, none), u"Sprint");
    EXPECT_EQ(DescribeAction(kModeMacroSelect, r, english, none), u"Sprint");

    r.action.setEvent(0, 0x2004);
    EXPECT_EQ(DescribeAction(kModeMouseRepeat, r, english, none), u"MB Click");
    r.action.setEvent(0, 0x2001);
    EXPECT_EQ(DescribeAction(kModeMouseRepeat, r, english, none), u"LB Click");
    r.action.setEvent(0, 0x0004);
    EXPECT_EQ(DescribeAction(kModeKeyRepeat, r, english, none), u"A");
    // Event 0 still holds the A key, but with a count of 0 it is not read.
    r.action.eventCount = 0;
    EXPECT_EQ(DescribeAction(kModeKeyRepeat, r, english, none), u"");
}

}  // namespace
