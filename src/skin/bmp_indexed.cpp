#include "skin/bmp_indexed.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelsOffsetNoPalette = kFileHeaderSize + kInfoHeaderSize;
constexpr std::int64_t kMaxSide = 1 << 15;
// A few bytes of RLE8 codes can stand for a picture of any size: the decoded pixels are held to
// the toolkit's own limit for a picture it reads (256 MB).
constexpr std::int64_t kMaxDecodedBytes = std::int64_t(256) << 20;

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

struct Header {
    std::int64_t width = 0, height = 0;  // height negative: top row first
    std::uint32_t compression = 0;
    std::uint32_t pixelOffset = 0;
    std::size_t palette = 0;  // offset of the palette
    std::uint32_t colours = 0;
};

std::optional<Header> readHeader(std::span<const std::uint8_t> b)
{
    if (b.size() < kPixelsOffsetNoPalette || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    const std::uint32_t headerSize = u32(b, kFileHeaderSize);
    if (headerSize < kInfoHeaderSize || headerSize > b.size() - kFileHeaderSize)
        return std::nullopt;
    Header h;
    h.width = static_cast<std::int32_t>(u32(b, kFileHeaderSize + 4));
    h.height = static_cast<std::int32_t>(u32(b, kFileHeaderSize + 8));
    const std::uint32_t planes = u16(b, kFileHeaderSize + 12), bits = u16(b, kFileHeaderSize + 14);
    h.compression = u32(b, kFileHeaderSize + 16);
    h.colours = u32(b, kFileHeaderSize + 32);
    h.pixelOffset = u32(b, 10);
    h.palette = kFileHeaderSize + headerSize;
    if (planes != 1 || bits != 8 || (h.compression != kBiRgb && h.compression != kBiRle8))
        return std::nullopt;
    if (h.colours == 0 || h.colours > 256)
        h.colours = 256;
    return h;
}

// The palette as blue-green-red triples; entries the file does not hold are black.
std::array<std::uint8_t, 256 * 3> readPalette(std::span<const std::uint8_t> b, const Header& h)
{
    std::array<std::uint8_t, 256 * 3> palette{};
    for (std::uint32_t i = 0; i < h.colours; ++i) {
        const std::size_t at = h.palette + 4 * std::size_t(i);
        if (at + 3 > b.size() || at + 3 > h.pixelOffset)
            break;
        std::memcpy(palette.data() + 3 * i, b.data() + at, 3);
    }
    return palette;
}

}  // namespace

void FillPixels(std::uint8_t* out, const std::uint8_t* colour, std::size_t count)
{
    if (count == 0)
        return;
    std::memcpy(out, colour, 3);
    // Doubling copies: a long run takes a few large copies rather than one per pixel.
    std::size_t done = 1;
    while (done < count) {
        const std::size_t n = std::min(done, count - done);
        std::memcpy(out + done * 3, out, n * 3);
        done += n;
    }
}

bool IsIndexedBitmap(std::span<const std::uint8_t> file) { return readHeader(file).has_value(); }

std::optional<IndexedBitmapSize> SizeOfIndexedBitmap(std::span<const std::uint8_t> b)
{
    const auto header = readHeader(b);
    if (!header)
        return std::nullopt;
    const Header& h = *header;
    const bool topDown = h.height < 0;
    const std::int64_t width = h.width, height = topDown ? -h.height : h.height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || h.pixelOffset > b.size()
        || (topDown && h.compression != kBiRgb) || width * height * 3 > kMaxDecodedBytes)
        return std::nullopt;
    // Uncompressed rows must all be in the file before anything is made for them.
    const std::int64_t fileStride = (width + 3) & ~std::int64_t(3);
    if (h.compression == kBiRgb && static_cast<std::int64_t>(b.size() - h.pixelOffset) < fileStride * (height - 1) + width)
        return std::nullopt;
    return IndexedBitmapSize{static_cast<int>(width), static_cast<int>(height)};
}

bool DecodeIndexedBitmapInto(std::span<const std::uint8_t> b, std::uint8_t* rows, std::size_t stride)
{
    const auto size = SizeOfIndexedBitmap(b);
    if (!size || stride < std::size_t(size->width) * 3)
        return false;
    const Header h = *readHeader(b);
    const bool topDown = h.height < 0;
    const std::int64_t width = size->width, height = size->height;
    const auto palette = readPalette(b, h);
    const std::span<const std::uint8_t> pixels = b.subspan(h.pixelOffset);

    if (h.compression == kBiRgb) {
        const std::int64_t fileStride = (width + 3) & ~std::int64_t(3);  // all present (see above)
        for (std::int64_t y = 0; y < height; ++y) {
            const std::uint8_t* in = pixels.data() + (topDown ? y : height - 1 - y) * fileStride;
            std::uint8_t* o = rows + std::size_t(y) * stride;
            for (std::int64_t x = 0; x < width; ++x, o += 3)
                std::memcpy(o, palette.data() + 3 * in[x], 3);
        }
        return true;
    }

    // RLE8, bottom row first. The codes write in raster order (a delta only moves on), so all
    // that lies before the pen is decided: what a code skips is filled with palette entry 0.
    std::int64_t x = 0, row = 0;  // the pen; row counted from the bottom
    auto line = [&](std::int64_t r) { return rows + std::size_t(height - 1 - r) * stride; };
    auto fill = [&](std::int64_t r, std::int64_t from, std::int64_t to, const std::uint8_t* colour) {
        from = std::min(from, width);
        to = std::min(to, width);
        if (r >= height || to <= from)
            return;
        FillPixels(line(r) + std::size_t(from) * 3, colour, std::size_t(to - from));
    };
    // Fills from the pen to (toX, toRow) with entry 0 and moves the pen there.
    auto skipTo = [&](std::int64_t toX, std::int64_t toRow) {
        for (; row < toRow && row < height; ++row, x = 0)
            fill(row, x, width, palette.data());
        fill(row, x, toX, palette.data());
        row = toRow;
        x = std::max(x, toX);
    };
    std::size_t at = 0;
    while (true) {
        if (at + 2 > pixels.size())
            return false;  // no end-of-bitmap code
        const std::uint8_t count = pixels[at], value = pixels[at + 1];
        at += 2;
        if (count > 0) {
            fill(row, x, x + count, palette.data() + 3 * value);
            x += count;
            continue;
        }
        if (value == 0) {  // end of line
            skipTo(0, row + 1);
        } else if (value == 1) {  // end of bitmap
            skipTo(0, height);
            break;
        } else if (value == 2) {  // delta
            if (at + 2 > pixels.size())
                return false;
            const std::int64_t toX = x + pixels[at], toRow = row + pixels[at + 1];
            at += 2;
            if (toRow > height)
                return false;
            if (toRow > row) {
                skipTo(0, toRow);
                x = 0;
            }
            skipTo(toX, row);
        } else {  // a literal run of `value` indexes, padded to a 16-bit boundary
            const std::size_t n = value, padded = (n + 1) & ~std::size_t(1);
            if (at + padded > pixels.size())
                return false;
            if (row < height)
                for (std::size_t i = 0; i < n && x + std::int64_t(i) < width; ++i)
                    std::memcpy(line(row) + std::size_t(x + std::int64_t(i)) * 3, palette.data() + 3 * pixels[at + i], 3);
            x += std::int64_t(n);
            at += padded;
        }
        if (row > height)
            return false;
    }
    return true;
}

std::optional<DecodedPicture> DecodeIndexedBitmap(std::span<const std::uint8_t> file)
{
    const auto size = SizeOfIndexedBitmap(file);
    if (!size)
        return std::nullopt;
    DecodedPicture out;
    out.width = size->width;
    out.height = size->height;
    out.bgr.resize(std::size_t(size->width) * 3 * std::size_t(size->height));
    if (!DecodeIndexedBitmapInto(file, out.bgr.data(), std::size_t(size->width) * 3))
        return std::nullopt;
    return out;
}

namespace {

void put16(std::vector<std::uint8_t>& o, std::uint32_t v)
{
    o.push_back(static_cast<std::uint8_t>(v));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& o, std::uint32_t v)
{
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

std::vector<std::uint8_t> headers(int width, int height, int bits, std::uint32_t compression,
                                  std::uint32_t colours, std::size_t pixelBytes)
{
    std::vector<std::uint8_t> o;
    const std::uint32_t offset = static_cast<std::uint32_t>(kPixelsOffsetNoPalette + 4 * colours);
    o.push_back('B');
    o.push_back('M');
    put32(o, static_cast<std::uint32_t>(offset + pixelBytes));
    put32(o, 0);
    put32(o, offset);
    put32(o, kInfoHeaderSize);
    put32(o, static_cast<std::uint32_t>(width));
    put32(o, static_cast<std::uint32_t>(height));  // bottom row first
    put16(o, 1);
    put16(o, static_cast<std::uint32_t>(bits));
    put32(o, compression);
    put32(o, static_cast<std::uint32_t>(pixelBytes));
    put32(o, 2835);  // 72 dots per inch
    put32(o, 2835);
    put32(o, colours);
    put32(o, 0);
    return o;
}

// One row of indexes in RLE8: runs of two or more alike as counts, other stretches of three or
// more literally, the rest as runs of one.
void encodeRow(std::vector<std::uint8_t>& o, const std::uint8_t* in, int width)
{
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 255 && in[x + run] == in[x])
            ++run;
        if (run >= 2) {
            o.push_back(static_cast<std::uint8_t>(run));
            o.push_back(in[x]);
            x += run;
            continue;
        }
        // A literal stretch ends where two alike begin.
        int n = 1;
        while (x + n < width && n < 255 && !(x + n + 1 < width && in[x + n] == in[x + n + 1]))
            ++n;
        if (n < 3) {
            for (int i = 0; i < n; ++i) {
                o.push_back(1);
                o.push_back(in[x + i]);
            }
        } else {
            o.push_back(0);
            o.push_back(static_cast<std::uint8_t>(n));
            o.insert(o.end(), in + x, in + x + n);
            if (n & 1)
                o.push_back(0);
        }
        x += n;
    }
    o.push_back(0);
    o.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> EncodeBitmap(int width, int height, std::span<const std::uint8_t> bgr,
                                       BitmapPacking packing)
{
    bool palette = true;
    const std::size_t rowBytes = std::size_t(width) * 3;
    if (width <= 0 || height <= 0 || bgr.size() < rowBytes * std::size_t(height))
        return {};
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    std::vector<std::uint32_t> colours;
    std::vector<std::uint8_t> indexes;
    if (palette) {
        indexes.resize(std::size_t(width) * std::size_t(height));
        for (std::size_t i = 0, n = indexes.size(); i < n; ++i) {
            const std::uint8_t* p = bgr.data() + 3 * i;
            const std::uint32_t c = p[0] | p[1] << 8 | p[2] << 16;
            auto found = index.find(c);
            if (found == index.end()) {
                if (colours.size() == 256) {
                    palette = false;
                    break;
                }
                found = index.emplace(c, static_cast<std::uint8_t>(colours.size())).first;
                colours.push_back(c);
            }
            indexes[i] = found->second;
        }
    }
    if (!palette) {
        const std::size_t stride = (rowBytes + 3) & ~std::size_t(3);
        std::vector<std::uint8_t> o = headers(width, height, 24, kBiRgb, 0, stride * std::size_t(height));
        for (int y = height - 1; y >= 0; --y) {
            o.insert(o.end(), bgr.data() + std::size_t(y) * rowBytes, bgr.data() + std::size_t(y + 1) * rowBytes);
            o.resize(o.size() + stride - rowBytes, 0);
        }
        return o;
    }
    std::vector<std::uint8_t> rle;
    if (packing == BitmapPacking::Smallest) {
        for (int y = height - 1; y >= 0; --y)
            encodeRow(rle, indexes.data() + std::size_t(y) * std::size_t(width), width);
        rle.back() = 1;  // the last end of line becomes the end of the bitmap
    }
    const std::size_t stride = (std::size_t(width) + 3) & ~std::size_t(3);
    const bool compressed = !rle.empty() && rle.size() < stride * std::size_t(height);
    const std::size_t pixelBytes = compressed ? rle.size() : stride * std::size_t(height);
    const auto count = static_cast<std::uint32_t>(colours.size());
    std::vector<std::uint8_t> o = headers(width, height, 8, compressed ? kBiRle8 : kBiRgb, count, pixelBytes);
    for (const std::uint32_t c : colours)
        put32(o, c);
    if (compressed) {
        o.insert(o.end(), rle.begin(), rle.end());
    } else {
        for (int y = height - 1; y >= 0; --y) {
            o.insert(o.end(), indexes.data() + std::size_t(y) * std::size_t(width),
                     indexes.data() + std::size_t(y + 1) * std::size_t(width));
            o.resize(o.size() + stride - std::size_t(width), 0);
        }
    }
    return o;
}
