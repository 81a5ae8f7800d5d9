#include "formats/menu/function_catalogue.h"

#include "formats/menu/menu_tree.h"

#include <array>

namespace {

struct RowData {
    std::uint8_t functionCode;
    std::uint8_t kind;
    std::uint8_t repeat;
    std::uint8_t count;
    std::array<std::uint16_t, 9> events;
};

// Row: function code (text number), kind, repeat, event count, events.
constexpr std::array<RowData, kCatalogueRows> kRows = {{
    {7, 8, 1, 0, {}},  // 0 "Assign Macro"
    {17, 4, 0, 0, {}},  // 1 "Keyboard keys"
    {18, 2, 0, 0, {}},  // 2 "Mouse click"
    {19, 3, 0, 0, {}},  // 3 "Combo Key"
    {13, 0, 0, 1, {0x2001}},  // 4 "Left Click"
    {14, 0, 0, 1, {0x2002}},  // 5 "Right Click"
    {15, 0, 0, 1, {0x2004}},  // 6 "Middle Click"
    {20, 0, 0, 1, {0x2008}},  // 7 "Browser backward"
    {21, 0, 0, 1, {0x2010}},  // 8 "Browser forward"
    {16, 0, 2, 4, {0x2001, 0xC014, 0x6001, 0xC014}},  // 9 "Double Click"
    {57, 0, 0, 1, {0x2080}},  // 10 "Tilt wheel Left click"
    {58, 0, 0, 1, {0x2040}},  // 11 "Tilt wheel Right click"
    {61, 0, 0, 4, {0x2001, 0xC014, 0x6001, 0xC014}},  // 12 "Fire button"
    {59, 0, 1, 1, {0x2100}},  // 13 "Scroll up"
    {60, 0, 1, 1, {0x2F00}},  // 14 "Scroll down"
    {22, 5, 0, 1, {0x1183}},  // 15 "Open player"
    {23, 5, 0, 1, {0x10B6}},  // 16 "Pre Track"
    {24, 5, 0, 1, {0x10B5}},  // 17 "Next Track"
    {25, 5, 0, 1, {0x10CD}},  // 18 "Play / pause"
    {26, 5, 0, 1, {0x10B7}},  // 19 "Stop"
    {27, 5, 0, 1, {0x10E2}},  // 20 "Mute"
    {28, 5, 0, 1, {0x10E9}},  // 21 "Volume +"
    {29, 5, 0, 1, {0x10EA}},  // 22 "Volume -"
    {36, 6, 0, 2, {0x0100, 0x0006}},  // 23 "Copy"
    {37, 6, 0, 2, {0x0100, 0x001B}},  // 24 "Cut"
    {38, 6, 0, 2, {0x0100, 0x0011}},  // 25 "New"
    {39, 6, 0, 2, {0x0100, 0x0012}},  // 26 "Open"
    {40, 6, 0, 2, {0x0100, 0x0019}},  // 27 "Paste"
    {41, 6, 0, 2, {0x0100, 0x0013}},  // 28 "Print"
    {42, 6, 0, 2, {0x0100, 0x001C}},  // 29 "Redo"
    {43, 6, 0, 2, {0x0100, 0x0016}},  // 30 "Save"
    {44, 6, 0, 2, {0x0100, 0x0004}},  // 31 "Select All"
    {45, 6, 0, 2, {0x0100, 0x001D}},  // 32 "Undo"
    {49, 7, 0, 2, {0x0100, 0x0009}},  // 33 "Find"
    {46, 7, 0, 1, {0x1194}},  // 34 "My computer"
    {47, 7, 0, 1, {0x1223}},  // 35 "www Home"
    {48, 7, 1, 5, {0x0400, 0x003D, 0xC00A, 0x403D, 0x4400}},  // 36 "Close windows"
    {50, 7, 1, 9, {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x001B, 0xC00A, 0x401B}},  // 37 "Maximized"
    {51, 7, 1, 9, {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x0011, 0xC00A, 0x4011}},  // 38 "Minimized"
    {52, 7, 0, 2, {0x0800, 0x0007}},  // 39 "Show Desktop"
    {53, 7, 0, 2, {0x0800, 0x0015}},  // 40 "Run"
    {63, 7, 0, 1, {0x1192}},  // 41 "Calculator"
    {64, 7, 0, 1, {0x118A}},  // 42 "E-Mail"
    {65, 7, 0, 1, {0x122A}},  // 43 "www Favorites"
    {66, 7, 0, 1, {0x1225}},  // 44 "www Forward"
    {67, 7, 0, 1, {0x1224}},  // 45 "www Back"
    {68, 7, 0, 1, {0x1226}},  // 46 "www Stop"
    {69, 7, 0, 1, {0x1227}},  // 47 "www Refresh"
    {70, 7, 0, 1, {0x1221}},  // 48 "www Search"
    {30, 9, 1, 1, {0x3004}},  // 49 "DPI cycle"
    {31, 9, 1, 1, {0x3005}},  // 50 "DPI up"
    {32, 9, 1, 1, {0x3006}},  // 51 "DPI down"
    {33, 9, 1, 1, {0x3001}},  // 52 "Report rate cycle"
    {34, 9, 1, 1, {0x3002}},  // 53 "Report rate +"
    {35, 9, 1, 1, {0x3003}},  // 54 "Report rate -"
    {56, 9, 1, 1, {0x3007}},  // 55 "FN"
    {77, 7, 1, 0, {}},  // 56 "Button off"
    {62, 7, 0, 1, {0x0800}},  // 57 "Windows key"
    {106, 7, 0, 1, {0x0400}},  // 58 "ALT key" (no menu entry)
    {105, 7, 0, 1, {0x0100}},  // 59 "CTRL key" (no menu entry)
    {107, 7, 0, 1, {0x0200}},  // 60 "SHIFT key" (no menu entry)
    {71, 9, 1, 1, {0x30F0}},  // 61 "Open Driver"
    {73, 9, 1, 1, {0x30F1}},  // 62 "Profile cycle"
    {74, 9, 1, 1, {0x30F2}},  // 63 "Profile up"
    {75, 9, 1, 1, {0x30F3}},  // 64 "Profile down"
    {76, 9, 1, 1, {0x3080}},  // 65 "Launch Program"
    {101, 9, 1, 1, {0x30C0}},  // 66 "Assign a string"
}};

}  // namespace

ActionBlock CatalogueBlock(int row)
{
    if (row < 0 || row >= static_cast<int>(kCatalogueRows))
        row = kRowButtonOff;
    const RowData& data = kRows[static_cast<std::size_t>(row)];
    ActionBlock block;
    block.kindFlags = data.kind;
    block.functionCode = data.functionCode;
    block.repeat = data.repeat;
    block.eventCount = data.count;
    for (std::size_t i = 0; i < data.count; ++i)
        block.setEvent(i, data.events[i]);
    return block;
}

ActionBlock DefaultMacroBlock()
{
    return CatalogueBlock(kRowMacro);
}

bool NameFunctionRecord(ActionBlock& block)
{
    if (block.functionCode != 0 || block.eventCount == 0)
        return false;
    const std::uint8_t kind = block.kindFlags & 0x7F;
    // Entries of a submenu stand before the submenu in the depth-first order the menu is searched
    // in; a submenu itself carries no function, so the flat order of the entries is that order.
    for (const MenuNode& node : ButtonMenuTree()) {
        if (node.row < 0)
            continue;
        const ActionBlock candidate = CatalogueBlock(node.row);
        if ((candidate.kindFlags & 0x7F) != kind)
            continue;
        if (kind == kKindMacro)
            return false;
        if (candidate.repeat == block.repeat && candidate.sameEvents(block)) {
            block.functionCode = candidate.functionCode;
            return true;
        }
    }
    block = CatalogueBlock(kRowButtonOff);
    return true;
}
