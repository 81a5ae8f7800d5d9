#include "skin/bmp_mask.h"

#include "skin/bmp_indexed.h"

#include <cstddef>

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::int64_t kMaxSide = 1 << 15;

// Does no bounds check: the caller must know that at + 1, or at + 3 for u32, lies inside the span.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8);
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    // The top byte is widened to unsigned before the shift, since shifting a byte of 0x80 or more
    // by 24 as an int would run into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

enum class Layout { Palette8, Rgb555, Rgb565, Bgr24, Bgr32 };

// The runs of one row: opaque(x) tells whether pixel x differs from the key colour. One loop per
// layout (the test is inlined), alternating between looking for a run's start and for its end.
template <typename Opaque>
void scanRow(MaskRuns& out, int row, Opaque opaque)
{
    const int width = out.width;
    int x = 0;
    while (x < width) {
        while (x < width && !opaque(x))
            ++x;
        // Reached when the rest of the row is key colour, so a row without opaque pixels adds no
        // run. With K for key and O for opaque, the row K K O O K gives one run with left 2 and
        // right 4.
        if (x == width)
            break;
        const int start = x;
        while (x < width && opaque(x))
            ++x;
        out.runs.push_back({start, x, row});
    }
}

// An RLE8 mask: its palette indexes as their colours, compared with the key colour.
std::optional<MaskRuns> readRle8(std::span<const std::uint8_t> file, std::int64_t width, std::int64_t height,
                                 std::uint32_t keyColour)
{
    const auto picture = DecodeIndexedBitmap(file);
    if (!picture || picture->width != width || picture->height != height)
        return std::nullopt;
    const std::uint8_t key[3] = {static_cast<std::uint8_t>(keyColour >> 16), static_cast<std::uint8_t>(keyColour >> 8),
                                 static_cast<std::uint8_t>(keyColour)};
    MaskRuns result;
    result.width = picture->width;
    result.height = picture->height;
    result.runs.reserve(50);
    for (int row = 0; row < result.height; ++row) {
        const std::uint8_t* line = picture->bgr.data() + std::size_t(row) * std::size_t(result.width) * 3;
        scanRow(result, row, [&](int x) {
            const std::uint8_t* p = line + 3 * x;
            return p[0] != key[0] || p[1] != key[1] || p[2] != key[2];
        });
    }
    return result;
}

}  // namespace

std::optional<MaskRuns> ReadMaskRuns(std::span<const std::uint8_t> file, std::uint32_t keyColour)
{
    if (file.size() < kFileHeaderSize + kCoreHeaderSize || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    const std::uint32_t pixelOffset = u32(file, 10);
    const std::uint32_t headerSize = u32(file, kFileHeaderSize);
    if (headerSize < kCoreHeaderSize || kFileHeaderSize + headerSize > file.size())
        return std::nullopt;

    const std::size_t h = kFileHeaderSize;
    std::int64_t width = 0, height = 0;
    std::uint32_t bitCount = 0, compression = kBiRgb, paletteUsed = 0;
    std::size_t paletteEntrySize = 4;
    std::size_t afterHeader = h + headerSize;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    if (headerSize == kCoreHeaderSize) {
        width = u16(file, h + 4);
        height = u16(file, h + 6);
        bitCount = u16(file, h + 10);
        paletteEntrySize = 3;
    } else {
        if (headerSize < kInfoHeaderSize)
            return std::nullopt;
        width = static_cast<std::int32_t>(u32(file, h + 4));
        height = static_cast<std::int32_t>(u32(file, h + 8));
        bitCount = u16(file, h + 14);
        compression = u32(file, h + 16);
        paletteUsed = u32(file, h + 32);
        if (compression == kBiBitFields) {
            std::size_t masks = h + kInfoHeaderSize;
            if (headerSize == kInfoHeaderSize)
                afterHeader += 12;  // the three masks follow the short header
            if (masks + 12 > file.size())
                return std::nullopt;
            redMask = u32(file, masks);
            greenMask = u32(file, masks + 4);
            blueMask = u32(file, masks + 8);
        } else if (compression != kBiRgb && !(compression == kBiRle8 && bitCount == 8)) {
            return std::nullopt;
        }
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return std::nullopt;

    Layout layout;
    switch (bitCount) {
    case 8:
        if (compression == kBiRle8)
            return readRle8(file, width, height, keyColour);
        if (compression != kBiRgb)
            return std::nullopt;
        layout = Layout::Palette8;
        break;
    case 16:
        if (compression == kBiRgb || (redMask == 0x7C00 && greenMask == 0x03E0 && blueMask == 0x001F))
            layout = Layout::Rgb555;
        else if (redMask == 0xF800 && greenMask == 0x07E0 && blueMask == 0x001F)
            layout = Layout::Rgb565;
        else
            return std::nullopt;
        break;
    case 24:
        if (compression != kBiRgb)
            return std::nullopt;
        layout = Layout::Bgr24;
        break;
    case 32:
        if (compression == kBiBitFields &&
            !(redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF))
            return std::nullopt;
        layout = Layout::Bgr32;
        break;
    default:
        return std::nullopt;
    }

    const std::uint32_t red = keyColour & 0xFF, green = (keyColour >> 8) & 0xFF,
                        blue = (keyColour >> 16) & 0xFF;
    const std::uint32_t keyRgb = red << 16 | green << 8 | blue;
    const std::uint8_t keyBgr[3] = {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
                                    static_cast<std::uint8_t>(red)};
    std::uint32_t key16 = 0;
    if (layout == Layout::Rgb565)
        key16 = (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3);
    else if (layout == Layout::Rgb555)
        key16 = (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);

    // For 8 bits: which palette index is the key colour (indexes past the palette read as black).
    bool indexIsKey[256] = {};
    if (layout == Layout::Palette8) {
        std::uint32_t entries = paletteUsed == 0 || paletteUsed > 256 ? 256 : paletteUsed;
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t rgb = 0;
            const std::size_t at = afterHeader + i * paletteEntrySize;
            if (i < entries && at + 3 <= file.size())
                rgb = file[at + 2] << 16 | file[at + 1] << 8 | file[at];
            indexIsKey[i] = rgb == keyRgb;
        }
    }

    const std::int64_t stride = ((width * bitCount + 31) / 32) * 4;
    if (pixelOffset > file.size() || static_cast<std::int64_t>(file.size() - pixelOffset) < stride * height)
        return std::nullopt;

    MaskRuns result;
    result.width = static_cast<int>(width);
    result.height = static_cast<int>(height);
    result.runs.reserve(50);
    for (int row = 0; row < result.height; ++row) {
        const std::int64_t fileRow = topDown ? row : result.height - 1 - row;
        const std::uint8_t* line = file.data() + pixelOffset + fileRow * stride;
        switch (layout) {
        case Layout::Palette8:
            scanRow(result, row, [&](int x) { return !indexIsKey[line[x]]; });
            break;
        case Layout::Rgb555:
            scanRow(result, row, [&](int x) {
                return (static_cast<std::uint32_t>(line[2 * x] | line[2 * x + 1] << 8) & 0x7FFF) != key16;
            });
            break;
        case Layout::Rgb565:
            scanRow(result, row,
                    [&](int x) { return static_cast<std::uint32_t>(line[2 * x] | line[2 * x + 1] << 8) != key16; });
            break;
        case Layout::Bgr24:
            scanRow(result, row, [&](int x) {
                const std::uint8_t* p = line + 3 * x;
                return p[0] != keyBgr[0] || p[1] != keyBgr[1] || p[2] != keyBgr[2];
            });
            break;
        case Layout::Bgr32:
            scanRow(result, row, [&](int x) {
                const std::uint8_t* p = line + 4 * x;
                return p[0] != keyBgr[0] || p[1] != keyBgr[1] || p[2] != keyBgr[2];
            });
            break;
        }
    }
    return result;
}
