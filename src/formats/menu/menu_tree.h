// The tree of the button-function menu as data: entry names, caption text numbers, catalogue
// rows, and which entries are hidden or shown by a rule.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class MenuVisibility : std::uint8_t {
    Shown,
    Hidden,  // never shown
    RuleMouse,  // shown when the model offers mouse-button functions
    RuleDpi,  // ... and DPI functions
    RuleReportRate,  // ... and report-rate functions
    RuleShift,  // ... and the shift (FN) function
};

struct MenuNode {
    std::string_view name;  // the entry's name, e.g. "MouseBtnLeft"
    int captionText;  // text number of its caption
    int row;  // catalogue row, -1 for a submenu
    MenuVisibility visibility;
    int depth;  // 0 for top-level entries, 1 for entries of a submenu
};

// The whole tree, top to bottom: a submenu is followed by its entries (depth 1).
std::span<const MenuNode> ButtonMenuTree();

// What the current device model offers; decides the rule entries.
struct MenuOffers {
    bool mouseButtons = false;
    bool dpi = false;
    bool reportRate = false;
    bool shift = false;
};

bool IsMenuNodeShown(const MenuNode& node, const MenuOffers& offers);
// The rules alone: entries the menu never shows count as offered (the command line sets them).
bool IsMenuNodeOffered(const MenuNode& node, const MenuOffers& offers);
