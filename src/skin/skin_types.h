// Small value types of the skin engine: rectangles with exclusive right and bottom edges, the
// active parts of an item, text styles, item kinds and the Windows colour form 0x00BBGGRR.
#pragma once

#include <QColor>
#include <QRect>

#include <algorithm>
#include <cstdint>

// A colour argument that means "none" or "keep the current colour".
inline constexpr std::uint32_t kColorNone = 0x80000000u;
// The caption of a disabled item on the dark skins: at least 3:1 against their darkest and their
// lightest disabled grounds (3.1:1 on 0x424242, 4.0:1 on 0x323232), and still darker than an
// enabled caption (0xC0C0C0).
inline constexpr std::uint32_t kDisabledCaptionColor = 0x8F8F8F;

inline constexpr std::uint32_t ColorRed(std::uint32_t c) { return c & 0xFF; }
inline constexpr std::uint32_t ColorGreen(std::uint32_t c) { return (c >> 8) & 0xFF; }
inline constexpr std::uint32_t ColorBlue(std::uint32_t c) { return (c >> 16) & 0xFF; }
inline constexpr std::uint32_t MakeColor(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}
inline QColor ToQColor(std::uint32_t c)
{
    return QColor(int(ColorRed(c)), int(ColorGreen(c)), int(ColorBlue(c)));
}

// Font style set of a text style.
enum TSkinFontStyle : std::uint32_t {
    kFontBold = 1,
    kFontItalic = 2,
    kFontUnderline = 4,
    kFontStrikeOut = 8,
};

struct SkinRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool contains(const SkinRect& r) const
    {
        return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
    }
    SkinRect intersected(const SkinRect& r) const
    {
        return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom)};
    }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    bool operator==(const SkinRect&) const = default;
};

struct TSkinPart : SkinRect {
    bool pressed = false;
    bool hover = false;
    bool held = false;
    bool clicked = false;

    SkinRect rect() const { return *this; }
    void setRect(const SkinRect& r) { static_cast<SkinRect&>(*this) = r; }
    void clearState() { pressed = hover = held = clicked = false; }
};

struct TSkinTextStyle {
    int size = 8;               // points
    std::uint32_t style = 0;    // TSkinFontStyle bits
    std::uint32_t color = 0;    // 0x00BBGGRR
    bool operator==(const TSkinTextStyle&) const = default;
};

enum class TSkinItemKind : std::uint8_t {
    Button = 0,
    Toggle = 1,
    ColorBox = 2,
    ColorMask = 3,
    UDBox = 4,
    TrackBar = 5,
    Progress = 6,
    Picture = 7,
};

// Index of a state in TSkinButton::styles.
enum TSkinState : int { kStateNormal = 0, kStateOver = 1, kStateDown = 2, kStateDisabled = 3 };
