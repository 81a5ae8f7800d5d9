#include "skin/bmp_indexed.h"
#include "skin/bmp_mask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Pixels = std::vector<std::uint8_t>;

Pixels picture(int width, int height, const std::function<std::uint32_t(int x, int y)>& rgb)
{
    Pixels out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb(x, y);
            out.push_back(static_cast<std::uint8_t>(c));        // blue
            out.push_back(static_cast<std::uint8_t>(c >> 8));   // green
            out.push_back(static_cast<std::uint8_t>(c >> 16));  // red
        }
    return out;
}

std::uint32_t bits(const Pixels& file) { return file[28] | file[29] << 8; }
std::uint32_t compression(const Pixels& file) { return file[30] | file[31] << 8; }

// Every written picture reads back pixel for pixel, in the smallest form its colours allow.
TEST(BmpIndexed, WritesTheSmallestFormAndReadsItBack)
{
    struct Case {
        const char* what;
        int width, height;
        std::function<std::uint32_t(int, int)> rgb;
        BitmapPacking packing;
        std::uint32_t bits, compression;
    };
    const Case cases[] = {
        {"flat areas: RLE8", 37, 9, [](int x, int) { return x < 20 ? 0x323232u : 0x20B7FBu; },
         BitmapPacking::Smallest, 8, 1},
        {"odd literal runs and runs past 255", 600, 3,
         [](int x, int y) { return x >= 300 ? 0x505050u : x % 7 < 3 ? std::uint32_t(x % 61 + y) : 0x101010u; },
         BitmapPacking::Smallest, 8, 1},
        {"noise: uncompressed 8 bits", 33, 5, [](int x, int y) { return std::uint32_t((x * 37 + y * 11) % 200); },
         BitmapPacking::Smallest, 8, 0},
        {"palette without run lengths", 8, 4, [](int x, int) { return std::uint32_t(x / 4); },
         BitmapPacking::Uncompressed, 8, 0},
        {"more than 256 colours: 24 bits", 40, 10, [](int x, int y) { return std::uint32_t(x * 10 + y); },
         BitmapPacking::Smallest, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels pixels = picture(c.width, c.height, c.rgb);
        const Pixels file = EncodeBitmap(c.width, c.height, pixels, c.packing);
        ASSERT_GT(file.size(), 54u);
        EXPECT_EQ(bits(file), c.bits);
        EXPECT_EQ(compression(file), c.compression);
        if (c.bits == 24) {
            EXPECT_FALSE(IsIndexedBitmap(file));
            continue;
        }
        const auto decoded = DecodeIndexedBitmap(file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_EQ(decoded->bgr, pixels);
    }
    EXPECT_TRUE(EncodeBitmap(0, 4, {}).empty());
}

// Hand-made RLE8 streams: the codes an encoder of another program may use.
TEST(BmpIndexed, ReadsDeltasAndEarlyLineEnds)
{
    // 4 x 3, palette 0 = black, 1 = red, 2 = green; bottom row first.
    const Pixels rle = {
        2, 1, 0, 0,           // bottom row: two red, the rest left at entry 0
        0, 2, 1, 1,           // delta: one right, one up (the middle row stays at entry 0)
        0, 3, 2, 1, 2, 0,     // literal run of three, padded: green red green from x = 1
        0, 1,                 // end of bitmap
    };
    Pixels file = EncodeBitmap(4, 3, picture(4, 3, [](int x, int) { return x == 0 ? 0u : x == 1 ? 0xFF0000u : 0x00FF00u; }),
                               BitmapPacking::Uncompressed);
    ASSERT_EQ(bits(file), 8u);
    const std::size_t offset = file[10] | file[11] << 8;
    file.resize(offset);
    file.insert(file.end(), rle.begin(), rle.end());
    file[30] = 1;  // RLE8
    const auto decoded = DecodeIndexedBitmap(file);
    ASSERT_TRUE(decoded);
    auto at = [&](int x, int y) {
        const std::uint8_t* p = decoded->bgr.data() + (y * 4 + x) * 3;
        return std::uint32_t(p[2] << 16 | p[1] << 8 | p[0]);
    };
    EXPECT_EQ(at(0, 2), 0xFF0000u);
    EXPECT_EQ(at(1, 2), 0xFF0000u);
    EXPECT_EQ(at(2, 2), 0u);
    EXPECT_EQ(at(0, 1), 0u);
    EXPECT_EQ(at(3, 1), 0u);
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(1, 0), 0x00FF00u);
    EXPECT_EQ(at(2, 0), 0xFF0000u);
    EXPECT_EQ(at(3, 0), 0x00FF00u);
}

TEST(BmpIndexed, DamagedFilesAreNoPicture)
{
    const Pixels pixels = picture(20, 6, [](int x, int) { return x < 10 ? 0x111111u : 0x222222u; });
    const Pixels rle = EncodeBitmap(20, 6, pixels);
    const Pixels plain = EncodeBitmap(20, 6, pixels, BitmapPacking::Uncompressed);
    ASSERT_EQ(compression(rle), 1u);
    struct Case {
        const char* what;
        Pixels file;
    };
    auto with = [](Pixels file, std::size_t at, std::uint8_t value) {
        file[at] = value;
        return file;
    };
    auto cut = [](Pixels file, std::size_t size) {
        file.resize(size);
        return file;
    };
    const std::size_t rleOffset = rle[10] | rle[11] << 8;
    const Case cases[] = {
        {"empty", {}},
        {"header only", cut(rle, 30)},
        {"no end of bitmap", cut(rle, rle.size() - 2)},
        {"literal run past the end", cut(rle, rleOffset + 1)},
        {"rows cut short", cut(plain, plain.size() - 30)},
        {"zero width", with(rle, 18, 0)},
        {"wider than 32768", with(with(rle, 20, 0x80), 19, 0)},
        {"top row first with RLE8", with(with(with(with(rle, 22, 0xFA), 23, 0xFF), 24, 0xFF), 25, 0xFF)},
        {"4 bits per pixel", with(rle, 28, 4)},
        {"two planes", with(rle, 26, 2)},
        {"header size past the file", with(rle, 15, 0x7F)},
        // 32768 x 4096 from a few codes: more pixels than any picture is allowed to become.
        {"huge RLE8 picture", with(with(with(with(rle, 18, 0), 19, 0x80), 22, 0), 23, 0x10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(DecodeIndexedBitmap(c.file));
    }
    // A delta past the last row ends the picture as damaged; a run past a row's end is clipped.
    Pixels delta = cut(rle, rleOffset);
    for (std::uint8_t b : {0, 2, 0, 200, 0, 1})
        delta.push_back(b);
    EXPECT_FALSE(DecodeIndexedBitmap(delta));
    Pixels wide = cut(rle, rleOffset);
    for (std::uint8_t b : {255, 1, 0, 1})
        wide.push_back(b);
    const auto clipped = DecodeIndexedBitmap(wide);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->bgr.size(), 20u * 6 * 3);
}

TEST(BmpIndexed, MasksReadAsRunLengthsGiveTheSameShape)
{
    // The shape of the mask fixtures: 8 x 6 with 2 x 2 white corners.
    const Pixels pixels = picture(8, 6, [](int x, int y) {
        const bool corner = (x < 2 || x >= 6) && (y < 2 || y >= 4);
        return corner ? 0xFFFFFFu : 0u;
    });
    for (const BitmapPacking packing : {BitmapPacking::Smallest, BitmapPacking::Uncompressed}) {
        const Pixels file = EncodeBitmap(8, 6, pixels, packing);
        const auto mask = ReadMaskRuns(file, 0xFFFFFF);
        ASSERT_TRUE(mask);
        std::vector<std::tuple<int, int, int>> runs;
        for (const MaskRun& r : mask->runs)
            runs.emplace_back(r.left, r.right, r.row);
        EXPECT_EQ(runs, (std::vector<std::tuple<int, int, int>>{
                            {2, 6, 0}, {2, 6, 1}, {0, 8, 2}, {0, 8, 3}, {2, 6, 4}, {2, 6, 5}}));
    }
    Pixels damaged = EncodeBitmap(8, 6, pixels);
    ASSERT_EQ(compression(damaged), 1u);
    damaged.resize(damaged.size() - 2);
    EXPECT_FALSE(ReadMaskRuns(damaged, 0xFFFFFF));
}

}  // namespace
