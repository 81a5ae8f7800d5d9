#include "platform/typing/typed_text.h"

namespace {

constexpr unsigned long kUnicodeKeySymBase = 0x01000000;
constexpr unsigned long kReturn = 0xFF0D, kTab = 0xFF09, kBackSpace = 0xFF08, kEscape = 0xFF1B;

}  // namespace

std::vector<char32_t> CodePointsOf(std::u16string_view text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                points.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
                ++i;
            }
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF)
            continue;
        points.push_back(u);
    }
    return points;
}

unsigned long KeySymOf(char32_t c)
{
    switch (c) {
    case U'\n':
    case U'\r': return kReturn;
    case U'\t': return kTab;
    case U'\b': return kBackSpace;
    case 0x1B: return kEscape;
    default: break;
    }
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return c;
    return kUnicodeKeySymBase | c;
}
