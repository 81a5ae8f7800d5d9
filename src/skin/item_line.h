// The item line of a skin's BUTTONPOS section: "name,flags x,y,w,h[,a,b[,c,d]]", read with the
// rules of the scanf format "%[^,],%[^0-9]%d,%d,%d,%d,%d,%d,%d,%d" the skin files are written for.
// Plain C++ so that tools and fuzzers can use it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline constexpr int kItemLineAbsentAB = -32768;  // a and b when the line does not give them
inline constexpr int kItemLineAbsentCD = -1;      // c and d when the line does not give them
inline constexpr std::size_t kItemLineFieldMax = 259;  // longest name and flag field

struct ItemLine {
    std::string name;   // up to the first comma, blanks kept
    std::string flags;  // the non-digit characters after the comma (at least one)
    int x = 0, y = 0, w = 0, h = 0;
    int a = kItemLineAbsentAB, b = kItemLineAbsentAB;
    int c = kItemLineAbsentCD, d = kItemLineAbsentCD;

    // "ONCE," among the flags: the item is disarmed while its callback runs.
    bool once() const { return flags.find("ONCE,") != std::string::npos; }
};

// The fields of one line, or nothing when the scan does not reach h (a name followed directly by
// a digit, a missing number, a field longer than kItemLineFieldMax). Numbers outside the 32-bit
// range are clamped. Empty names and non-positive sizes are left to the caller to skip.
std::optional<ItemLine> ParseItemLine(std::string_view line);
