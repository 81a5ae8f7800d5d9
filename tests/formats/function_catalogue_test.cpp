/*
 * Checks how the function catalogue and the button menu tree fit together. One test takes
 * catalogue blocks, clears their function code and lets NameFunctionRecord work it out again from
 * the remaining contents. The other walks ButtonMenuTree, looks up each node's row in the
 * catalogue and compares codes with captions, then tests which nodes are shown for given offers.
 */
#include "formats/menu/function_catalogue.h"
#include "formats/menu/menu_tree.h"

#include <gtest/gtest.h>

#include <set>

namespace {

ActionBlock unnamed(int row)
{
    ActionBlock block = CatalogueBlock(row);
    // With the code at 0, NameFunctionRecord has to find the row by content; a code already set,
    // such as 31 below, is left alone.
    block.functionCode = 0;
    return block;
}

TEST(FunctionCatalogue, NameFunctionRecord)
{
    const struct {
        const char* what;
        ActionBlock block;
        bool changed;
        std::uint8_t code;
    } cases[] = {
        {"left click", unnamed(kRowLeftClick), true, 13},
        {"hidden entry Max", unnamed(37), true, 50},
        {"double click, not fire button", unnamed(9), true, 16},
        {"fire button", unnamed(kRowFireButton), true, 61},
        {"launch program 3 matches no row", [] { auto b = unnamed(kRowAssignLaunch); b.setEvent(0, 0x3083); return b; }(), true, 77},
        {"ALT key row has no entry", unnamed(58), true, 77},
        {"wrong repeat", [] { auto b = unnamed(kRowLeftClick); b.repeat = 1; return b; }(), true, 77},
        {"macro kind", [] { auto b = unnamed(kRowMacro); b.eventCount = 2; b.kindFlags = 0x88; return b; }(), false, 0},
        {"already named", CatalogueBlock(kRowDpiUp), false, 31},
        {"no events", unnamed(kRowButtonOff), false, 0},
    };
    // Each case is copied because NameFunctionRecord changes the block in place and the table is
    // const.
    for (auto c : cases) {
        EXPECT_EQ(NameFunctionRecord(c.block), c.changed) << c.what;
        EXPECT_EQ(c.block.functionCode, c.code) << c.what;
        // A block that matches no entry is also emptied: no events, kind 7.
        if (c.code == 77) {
            EXPECT_EQ(c.block.eventCount, 0) << c.what;
            EXPECT_EQ(c.block.kindFlags, 7) << c.what;
        }
    }
}

TEST(FunctionCatalogue, RowsAndTree)
{
    const ActionBlock max = CatalogueBlock(37);
    EXPECT_EQ(max.eventCount, 9);
    EXPECT_EQ(max.event(8), 0x401B);
    EXPECT_EQ(DefaultMacroBlock().kindFlags, 8);
    EXPECT_EQ(DefaultMacroBlock().repeat, 1);
    EXPECT_EQ(CatalogueBlock(67).functionCode, 77);

    // Every row except 58-60 belongs to at least one entry; the caption is the row's code.
    std::set<int> rows;
    for (const MenuNode& node : ButtonMenuTree()) {
        if (node.row < 0)
            continue;
        rows.insert(node.row);
        // Captions 54 and 55 share function code 7, so they are the exception to caption equals
        // code.
        EXPECT_EQ(CatalogueBlock(node.row).functionCode, node.captionText == 54 || node.captionText == 55 ? 7 : node.captionText) << node.name;
    }
    EXPECT_EQ(rows.size(), 64u);
    EXPECT_FALSE(rows.count(58) || rows.count(59) || rows.count(60));

    // Answers for the first node of that name; an unlisted name gives false too.
    auto shown = [](std::string_view name, MenuOffers offers) {
        for (const MenuNode& node : ButtonMenuTree()) {
            if (node.name == name)
                return IsMenuNodeShown(node, offers);
        }
        return false;
    };
    const MenuOffers k27FnLayer{true, true, true, false};
    EXPECT_TRUE(shown("ReportRate", k27FnLayer));
    EXPECT_FALSE(shown("Shift", k27FnLayer));
    EXPECT_TRUE(shown("Shift", {true, true, true, true}));
    EXPECT_FALSE(shown("Dpi", {false, true, true, true}));
    // Max stays hidden even with all four offers on, although its row can still be named.
    EXPECT_FALSE(shown("Max", {true, true, true, true}));
    EXPECT_TRUE(shown("KeyDisabled", {}));
}

}  // namespace
