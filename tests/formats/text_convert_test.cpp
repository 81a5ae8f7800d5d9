/*
 * Checks the conversion between UTF-8 and UTF-16, including ill-formed input, and the fixed-size
 * UTF-16 field with its cutting, clearing and byte order.
 */
#include "formats/byte_fields.h"
#include "formats/text_convert.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConvert, RoundTripsAndReplacesIllFormedInput)
{
    const std::u16string samples[] = {u"", u"PROFILE1", u"Büro ✓", u"中文(繁體)", u"emoji \U0001F3AE"};
    for (const auto& s : samples)
        EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);

    // Each rejected byte gets its own U+FFFD: the three bytes ED A0 80 give three, not one for the
    // whole sequence.
    const struct {
        std::string utf8;
        std::u16string expected;
    } broken[] = {
        {"a\xC3", u"a\uFFFD"},  // cut sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : broken)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected);
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");  // lone surrogate
}

TEST(Utf16Field, StoresCutAndZeroFilled)
{
    Utf16Field<4> field;
    // Of the four units setText keeps the last for the zero, so six letters are cut to three.
    field.setText(u"abcdef");
    EXPECT_EQ(field.text(), u"abc");
    EXPECT_EQ(field.unit(3), 0);
    field.setText(u"x");
    EXPECT_EQ(field.text(), u"x");
    EXPECT_EQ(field.unit(1), 0);  // the rest is cleared
    // Units are stored low byte first: U+00FC becomes FC 00.
    field.setUnit(0, u'\u00FC');
    EXPECT_EQ(field.raw[0], 0xFC);
    EXPECT_EQ(field.raw[1], 0x00);
    for (std::size_t i = 0; i < 4; ++i)
        field.setUnit(i, u'z');
    EXPECT_EQ(field.text(), u"zzzz");  // no terminating zero: reading stops at the field's end
}

}  // namespace
