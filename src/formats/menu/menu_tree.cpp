#include "formats/menu/menu_tree.h"

#include <array>

namespace {

using V = MenuVisibility;

// The third value indexes the rows of function_catalogue.cpp, so a row inserted there shifts the
// numbers here. Entries may share a row: MacroSelect and MacroManagement both use row 0.
constexpr MenuNode kTree[] = {
    {"Macro", 7, -1, V::Hidden, 0},
    {"MacroSelect", 55, 0, V::Shown, 1},
    {"MacroManagement", 54, 0, V::Shown, 0},
    {"AssignLaunch", 76, 65, V::Shown, 0},
    {"AssignString", 101, 66, V::Shown, 0},
    {"MultiMedia", 8, -1, V::Shown, 0},
    {"MediaCenter", 22, 15, V::Shown, 1},
    {"PreviousTrack", 23, 16, V::Shown, 1},
    {"NextTrack", 24, 17, V::Shown, 1},
    {"PlayPause", 25, 18, V::Shown, 1},
    {"Stop", 26, 19, V::Shown, 1},
    {"Mute", 27, 20, V::Shown, 1},
    {"VolInc", 28, 21, V::Shown, 1},
    {"VolDec", 29, 22, V::Shown, 1},
    {"Profile", 72, -1, V::Hidden, 0},
    {"ProfileCycle", 73, 62, V::Shown, 1},
    {"ProfileUp", 74, 63, V::Shown, 1},
    {"ProfileDown", 75, 64, V::Shown, 1},
    {"Dpi", 9, -1, V::RuleDpi, 0},
    {"DpiCycle", 30, 49, V::Shown, 1},
    {"DpiInc", 31, 50, V::Shown, 1},
    {"DpiDec", 32, 51, V::Shown, 1},
    {"ReportRate", 10, -1, V::RuleReportRate, 0},
    {"ReportRateCycle", 33, 52, V::Shown, 1},
    {"ReportRateInc", 34, 53, V::Shown, 1},
    {"ReportRateDec", 35, 54, V::Shown, 1},
    {"Window", 12, -1, V::Shown, 0},
    {"Calculator", 63, 41, V::Shown, 1},
    {"Email", 64, 42, V::Shown, 1},
    {"Favorites", 65, 43, V::Shown, 1},
    {"WebForward", 66, 44, V::Shown, 1},
    {"WebBackward", 67, 45, V::Shown, 1},
    {"WebStop", 68, 46, V::Shown, 1},
    {"MyComputer", 46, 34, V::Shown, 1},
    {"WebRefresh", 69, 47, V::Shown, 1},
    {"ACHome", 47, 35, V::Shown, 1},
    {"WebSearch", 70, 48, V::Shown, 1},
    {"Desktop", 52, 39, V::Shown, 1},
    {"Execute", 53, 40, V::Hidden, 1},
    {"CloseWindow", 48, 36, V::Hidden, 1},
    {"Max", 50, 37, V::Hidden, 1},
    {"Min", 51, 38, V::Hidden, 1},
    {"Editor", 11, -1, V::Shown, 0},
    {"Cut", 37, 24, V::Shown, 1},
    {"Copy", 36, 23, V::Shown, 1},
    {"Paste", 40, 27, V::Shown, 1},
    {"Cancel", 45, 32, V::Shown, 1},
    {"Repeat", 42, 29, V::Hidden, 1},
    {"SelectAll", 44, 31, V::Shown, 1},
    {"Search", 49, 33, V::Shown, 1},
    {"New", 38, 25, V::Shown, 1},
    {"Save", 43, 30, V::Shown, 1},
    {"Open", 39, 26, V::Shown, 1},
    {"Print", 41, 28, V::Hidden, 1},
    {"MouseBtnLeft", 13, 4, V::RuleMouse, 0},
    {"MouseBtnRight", 14, 5, V::RuleMouse, 0},
    {"MouseBtnMid", 15, 6, V::RuleMouse, 0},
    {"MouseBtn4B", 20, 7, V::RuleMouse, 0},
    {"MouseBtn5F", 21, 8, V::RuleMouse, 0},
    {"MouseBtnLDBClick", 16, 9, V::RuleMouse, 0},
    {"FireButton", 61, 12, V::RuleMouse, 0},
    {"MouseBtnRepeat", 18, 2, V::RuleMouse, 0},
    {"KeyboardRepeat", 17, 1, V::Shown, 0},
    {"HotKey", 19, 3, V::Shown, 0},
    {"ScrollUp", 59, 13, V::Hidden, 0},
    {"ScrollDown", 60, 14, V::Hidden, 0},
    {"TiltLeft", 57, 10, V::Hidden, 0},
    {"TiltRight", 58, 11, V::Hidden, 0},
    {"WindowsKey", 62, 57, V::Hidden, 0},
    {"Shift", 56, 55, V::RuleShift, 0},
    {"OpenDriver", 71, 61, V::Hidden, 0},
    {"KeyDisabled", 77, 56, V::Shown, 0},
};
// A row added to or removed from the table has to be counted here as well.
static_assert(std::size(kTree) == 72);

}  // namespace

std::span<const MenuNode> ButtonMenuTree()
{
    return kTree;
}

bool IsMenuNodeShown(const MenuNode& node, const MenuOffers& offers)
{
    return node.visibility != V::Hidden && IsMenuNodeOffered(node, offers);
}

bool IsMenuNodeOffered(const MenuNode& node, const MenuOffers& offers)
{
    switch (node.visibility) {
    case V::Shown: return true;
    case V::Hidden: return true;
    case V::RuleMouse: return offers.mouseButtons;
    case V::RuleDpi: return offers.mouseButtons && offers.dpi;
    case V::RuleReportRate: return offers.mouseButtons && offers.reportRate;
    case V::RuleShift: return offers.mouseButtons && offers.shift;
    }
    return false;
}
