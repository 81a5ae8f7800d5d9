// The key rules shared by the assignment page, the button menu, the macro window and qtx-k27ctl,
// where a cut or a lookup can go wrong: the buffer cut at 520 characters, key names, and the
// key combinations and left-click rule at their edges.
#include "formats/macro/key_codes.h"
#include "formats/menu/function_catalogue.h"
#include "formats/menu/key_assignment.h"

#include <gtest/gtest.h>

#include <string>

TEST(KeyAssignment, BufferKeeps520CharactersAndNeverHalfAPair)
{
    struct Case {
        std::u16string value;
        std::size_t kept;
    } cases[] = {
        {std::u16string(520, u'a'), 520},
        {std::u16string(600, u'a'), 520},
        // A pair (U+1F600) across the cut: both halves go.
        {std::u16string(519, u'a') + u"\U0001F600" + u"b", 519},
        {std::u16string(518, u'a') + u"\U0001F600" + u"b", 520},
        {u"", 0},
    };
    for (const Case& c : cases) {
        char16_t buffer[kKeyBufferChars + 1];
        std::fill_n(buffer, kKeyBufferChars + 1, u'x');
        StoreKeyBuffer(buffer, c.value);
        EXPECT_EQ(std::u16string(buffer).size(), c.kept) << c.value.size();
        EXPECT_EQ(buffer[kKeyBufferChars], u'\0');
        EXPECT_EQ(std::u16string(buffer), c.value.substr(0, c.kept));
    }
}

TEST(KeyAssignment, LastLeftClickAndFnShiftKey)
{
    NormalLayerCodes codes{kFunctionLeftClick, 14, 15, 20, 21, kFunctionFn, 32, 61};
    EXPECT_TRUE(KeepsLastLeftClick(codes, 0));
    EXPECT_FALSE(KeepsLastLeftClick(codes, 1));
    EXPECT_FALSE(KeepsLastLeftClick(codes, 8));  // the FN layer of key 1: another layer
    EXPECT_TRUE(IsFnShiftKey(codes, 8 + 5));
    EXPECT_FALSE(IsFnShiftKey(codes, 5));  // its normal layer is free
    codes[0] = 14;  // no Left Click at all (a profile made elsewhere): nothing is held
    EXPECT_FALSE(KeepsLastLeftClick(codes, 0));
}

TEST(KeyAssignment, CombinationsAndKeyNames)
{
    MacroRecord record;
    record.action = CatalogueBlock(kRowHotKey);
    EXPECT_FALSE(BuildKeyCombination(record, {}, 0));  // neither modifier nor key
    EXPECT_EQ(record.action.eventCount, 0);
    ASSERT_TRUE(BuildKeyCombination(record, {true, false, true, false}, KeyPressEvent(KeyCodeFromName("f4"))));
    EXPECT_EQ(record.action.eventCount, 5);
    EXPECT_EQ(record.action.event(0), kModifierCtrl);
    EXPECT_EQ(record.action.event(2), kModifierAlt);
    EXPECT_EQ(record.action.event(4), 0x003D);
    EXPECT_EQ(record.modifierOn[2], 1);

    EXPECT_EQ(KeyCodeFromName("Spacebar"), 0x2C);
    EXPECT_EQ(KeyCodeFromName("npad +"), 0x57);
    EXPECT_EQ(KeyCodeFromName("Volume+"), kConsumerKeyMark | 0xE9);
    EXPECT_EQ(KeyCodeFromName(""), 0);
    EXPECT_EQ(KeyCodeFromName("F"), 0x09);
    EXPECT_EQ(KeyCodeFromName("F55"), 0);
}
