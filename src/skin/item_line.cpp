/*
 * Walks one line from left to right with a single position: name up to the comma, flags up to the
 * first digit, then up to eight comma-separated numbers. Parsing stops at the first number that
 * does not fit, and the line counts once four have been read. Later fields that were not reached
 * keep their defaults.
 */
#include "skin/item_line.h"

#include <cctype>
#include <climits>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// %d: leading white space, an optional sign, at least one digit.
bool scanInt(std::string_view s, std::size_t& pos, int& out)
{
    std::size_t p = pos;
    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p])))
        ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        negative = s[p] == '-';
        ++p;
    }
    if (p >= s.size() || !isDigit(s[p]))
        return false;
    long long v = 0;
    while (p < s.size() && isDigit(s[p])) {
        // Stops growing once past the int range but still consumes the digits, so a long number
        // cannot overflow v and the next comma is still found. The clamps below then settle the
        // value.
        if (v <= static_cast<long long>(INT_MAX) + 1)
            v = v * 10 + (s[p] - '0');
        ++p;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    out = static_cast<int>(v);
    pos = p;
    return true;
}

}  // namespace

std::optional<ItemLine> ParseItemLine(std::string_view s)
{
    ItemLine line;
    std::size_t pos = 0;
    while (pos < s.size() && s[pos] != ',')
        ++pos;
    if (pos == 0 || pos > kItemLineFieldMax || pos >= s.size())
        return std::nullopt;
    line.name.assign(s.substr(0, pos));
    ++pos;  // the comma

    const std::size_t flagStart = pos;
    // A minus sign before x is a non-digit and goes into the flags, so "A,B-5,1,2,3" gives flags
    // "B-" and x 5. The later numbers can be negative.
    while (pos < s.size() && !isDigit(s[pos]))
        ++pos;
    if (pos == flagStart || pos - flagStart > kItemLineFieldMax)
        return std::nullopt;
    line.flags.assign(s.substr(flagStart, pos - flagStart));

    int* const fields[] = {&line.x, &line.y, &line.w, &line.h, &line.a, &line.b, &line.c, &line.d};
    int scanned = 0;
    for (int* field : fields) {
        if (scanned > 0) {
            // The comma must follow the digits directly; blanks are accepted only after it.
            if (pos >= s.size() || s[pos] != ',')
                break;
            ++pos;
        }
        int value = 0;
        if (!scanInt(s, pos, value))
            break;
        *field = value;
        ++scanned;
    }
    if (scanned < 4)
        return std::nullopt;
    return line;
}
