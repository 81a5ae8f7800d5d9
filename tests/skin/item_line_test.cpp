/*
 * Runs ParseItemLine over a table of item lines and compares the name, the numbers and the once
 * flag with what is expected. A line has a name up to the first comma, a flags field without
 * digits, and then four to eight numbers. Numbers left out get fixed defaults, as the shorter rows
 * show.
 */
#include "skin/item_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* line;
    bool parses;
    const char* name;
    int x, y, w, h, a, b, c, d;
    bool once;
};

// ONCE counts only with a comma behind it, as the two rows with that word show. A number too large
// for int stops at 2147483647 and does not fail the line.
const Case kCases[] = {
    {"Close, 10,10,20,20", true, "Close", 10, 10, 20, 20, -32768, -32768, -1, -1, false},
    // The flags field needs at least one non-digit: a digit right after the comma gives nothing.
    {"Close,10,10,20,20", false, "", 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"Close,ONCE, 10,10,20,20", true, "Close", 10, 10, 20, 20, -32768, -32768, -1, -1, true},
    {"Close,ONCE 10,10,20,20", true, "Close", 10, 10, 20, 20, -32768, -32768, -1, -1, false},
    {"Two Words,x 1,2,3,4,5", true, "Two Words", 1, 2, 3, 4, 5, -32768, -1, -1, false},
    {"T, 1,2,3,4,5,6,7,8", true, "T", 1, 2, 3, 4, 5, 6, 7, 8, false},
    {"T, 1, 2, 3, 4", true, "T", 1, 2, 3, 4, -32768, -32768, -1, -1, false},
    // The flag field takes the minus sign, as the scan format does.
    {"T, -5,3,4,4", true, "T", 5, 3, 4, 4, -32768, -32768, -1, -1, false},
    {"T, 1,-2,3,4", true, "T", 1, -2, 3, 4, -32768, -32768, -1, -1, false},
    {"T, 1,2,3", false, "", 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"T, 1 ,2,3,4", false, "", 0, 0, 0, 0, 0, 0, 0, 0, false},
    {",x 1,2,3,4", false, "", 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"NoComma 1,2,3,4", false, "", 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"T,", false, "", 0, 0, 0, 0, 0, 0, 0, 0, false},
    {"T, 1,2,3,4,", true, "T", 1, 2, 3, 4, -32768, -32768, -1, -1, false},
    {"T, 1,2,3,99999999999", true, "T", 1, 2, 3, 2147483647, -32768, -32768, -1, -1, false},
};

TEST(ItemLine, ParsesAsTheScanFormat)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        const auto line = ParseItemLine(c.line);
        // Stops at a wrong outcome, so the fields are read only from a line that was meant to
        // parse.
        ASSERT_EQ(line.has_value(), c.parses);
        if (!line)
            continue;
        EXPECT_EQ(line->name, c.name);
        EXPECT_EQ((std::array{line->x, line->y, line->w, line->h, line->a, line->b, line->c, line->d}),
                  (std::array{c.x, c.y, c.w, c.h, c.a, c.b, c.c, c.d}));
        EXPECT_EQ(line->once(), c.once);
    }
}

TEST(ItemLine, FieldsLongerThanTheBufferGiveNothing)
{
    // The name is exactly as long as allowed; one more character fails the line, and the flags
    // field has the same limit.
    const std::string name(kItemLineFieldMax, 'n');
    EXPECT_TRUE(ParseItemLine(name + ", 1,2,3,4"));
    EXPECT_FALSE(ParseItemLine(name + "n, 1,2,3,4"));
    EXPECT_FALSE(ParseItemLine("n," + std::string(kItemLineFieldMax + 1, ' ') + "1,2,3,4"));
}

}  // namespace
