/*
 * Checks that ReadMaskRuns turns a BMP and a key colour into horizontal runs of the pixels that do
 * not have that colour, and gives no result for files it cannot use. Rows count from the top and
 * `right` is exclusive, so a full row of the 8-pixel fixture is 0 to 8. The special cases are made
 * by changing header or pixel bytes of a good fixture in memory.
 */
#include "skin/bmp_mask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty vector and no error; the tests that edit the bytes
// check for this first.
std::vector<std::uint8_t> readFixture(const std::string& name)
{
    const char* root = std::getenv("QTX_SOURCE_DIR");
    std::ifstream in(std::string(root ? root : ".") + "/tests/fixtures/skins/masks/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The fixture shape: 8 x 6 with 2 x 2 white corners.
const std::vector<std::tuple<int, int, int>> kCornerRuns = {
    {2, 6, 0}, {2, 6, 1}, {0, 8, 2}, {0, 8, 3}, {2, 6, 4}, {2, 6, 5},
};

TEST(BmpMask, ReadsEveryDepthInItsOwnPixelForm)
{
    for (const char* file : {"mask8.bmp", "mask555.bmp", "mask565.bmp", "mask24.bmp", "mask32.bmp"}) {
        SCOPED_TRACE(file);
        const auto bytes = readFixture(file);
        ASSERT_FALSE(bytes.empty());
        const auto mask = ReadMaskRuns(bytes, 0xFFFFFF);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->width, 8);
        EXPECT_EQ(mask->height, 6);
        std::vector<std::tuple<int, int, int>> runs;
        for (const MaskRun& r : mask->runs)
            runs.emplace_back(r.left, r.right, r.row);
        EXPECT_EQ(runs, kCornerRuns);
    }
}

TEST(BmpMask, KeyColourThatIsNotInThePictureGivesFullRows)
{
    const auto mask = ReadMaskRuns(readFixture("mask24.bmp"), 0x0000FF);
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->runs.size(), 6u);
    EXPECT_EQ(mask->runs[0].right, 8);
}

TEST(BmpMask, UnsupportedOrDamagedFilesGiveNoRegion)
{
    auto good = readFixture("mask24.bmp");
    ASSERT_FALSE(good.empty());
    EXPECT_FALSE(ReadMaskRuns(readFixture("mask4.bmp"), 0xFFFFFF));  // 4 bits per pixel
    EXPECT_FALSE(ReadMaskRuns({}, 0xFFFFFF));
    auto truncated = good;
    truncated.resize(good.size() - 10);
    EXPECT_FALSE(ReadMaskRuns(truncated, 0xFFFFFF));
    auto badMagic = good;
    badMagic[0] = 'X';
    EXPECT_FALSE(ReadMaskRuns(badMagic, 0xFFFFFF));
    auto rle = good;
    rle[30] = 1;  // compression
    EXPECT_FALSE(ReadMaskRuns(rle, 0xFFFFFF));
    auto huge = good;
    // Low byte first this is 0x7FFFFFFF, the largest positive width; a row size in bytes worked
    // out from it does not fit in 32 bits.
    huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width
    EXPECT_FALSE(ReadMaskRuns(huge, 0xFFFFFF));
}

TEST(BmpMask, TopDownRowsAreReadFromTheTop)
{
    auto bytes = readFixture("mask24.bmp");
    ASSERT_FALSE(bytes.empty());
    // Make row 0 of the file (the bottom row) fully black, then flip the height's sign.
    const std::size_t pixels = bytes[10] | bytes[11] << 8;
    // One row is 8 pixels of 3 bytes, 24 in all, and needs no padding to a multiple of four.
    for (int i = 0; i < 24; ++i)
        bytes[pixels + i] = 0;
    // As 32 bits, -6 is 0xFFFFFFFA, stored as FA FF FF FF from offset 22.
    const std::uint32_t negative = static_cast<std::uint32_t>(-6);
    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = (negative >> (8 * i)) & 0xFF;
    const auto mask = ReadMaskRuns(bytes, 0xFFFFFF);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->runs.front().left, 0);
    EXPECT_EQ(mask->runs.front().right, 8);
    EXPECT_EQ(mask->runs.front().row, 0);
}

}  // namespace
