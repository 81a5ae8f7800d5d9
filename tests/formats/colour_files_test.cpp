/*
 * Checks the light sync record and the custom colour text file through real files in a temporary
 * folder. The light sync test takes the bytes of a freshly created default file as its reference
 * and compares every later recovery with them. The colour test reads, changes, writes and reads
 * again.
 */
#include "formats/checksum.h"
#include "formats/colour/custom_colours.h"
#include "formats/colour/light_sync.h"

#include <gtest/gtest.h>

#include "file_fixtures.h"
#include "temp_folder.h"

namespace {

TEST(LightSync, DefaultsReplaceMissingAndDamagedFiles)
{
    TempFolder folder;
    const auto path = folder.path() / "lightSyncData.bin";
    const LightSyncImage fresh = LoadLightSync(path);
    const auto bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 50u);
    // The last four bytes are 0x00FF0000 stored low byte first, the same value record.color
    // returns below.
    const std::uint8_t head[12] = {1, 0, 3, 3, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0x00};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin()));
    EXPECT_EQ(bytes[12], 0xFF);  // user colour 1: red
    EXPECT_EQ(bytes[16 + 1], 0x7F);  // user colour 2: orange 0x00007FFF
    EXPECT_EQ(bytes[48] | bytes[49] << 8, Checksum16(std::span(bytes).first(48), 0x5678));
    EXPECT_EQ(fresh.record.color.get(), 0x00FF0000u);

    LightSyncImage mine = fresh;
    mine.record.effect = 2;
    mine.record.deviceMask.set(0x02);
    ASSERT_TRUE(SaveLightSync(path, mine));
    EXPECT_EQ(LoadLightSync(path).record.effect, 2);

    auto changed = ReadAll(path);
    // One flipped bit no longer fits the checksum, and the other two copies have 51 and 49 bytes
    // instead of 50. Effect 1 instead of the saved 2 shows that defaults were loaded, and the file
    // must be rewritten as well.
    changed[5] ^= 1;
    auto longer = ReadAll(path);
    longer.push_back(0);
    auto shorter = ReadAll(path);
    shorter.pop_back();
    for (const auto& damaged : {changed, longer, shorter}) {
        WriteAll(path, damaged);
        EXPECT_EQ(LoadLightSync(path).record.effect, 1);
        EXPECT_EQ(ReadAll(path), bytes);
    }
    // Zero bytes add nothing, so only the start value 0x5678 is left.
    LightSyncImage zero{};
    EXPECT_EQ(zero.computeChecksum(), 0x5678);
}

TEST(CustomColours, ReadingFallsBackPerSlotAndKeepsExtraLines)
{
    TempFolder folder;
    const auto path = folder.path() / "customDefineColor.txt";

    const CustomColours none = ReadCustomColours(path);
    EXPECT_EQ(none.slotColours[0], 0x0000FF);
    EXPECT_EQ(none.slotColours[1], 0x007FFF);
    EXPECT_EQ(none.slotColours[7], 0xFFFFFF);
    EXPECT_EQ(none.slotColours[15], 0);
    EXPECT_FALSE(std::filesystem::exists(path));  // reading never writes

    WriteText(path, "ColorB=00FF00\r\n");
    const CustomColours onlyB = ReadCustomColours(path);
    EXPECT_EQ(onlyB.slotColours[0], 0x0000FF);  // line 1's key is not ColorA
    EXPECT_EQ(onlyB.slotColours[1], 0x007FFF);  // its own line is missing

    // Slots B to E and G fall back to their defaults: wrong case in the key, the empty marker, no
    // value, a space before the equals sign, a blank line. ColorF shows that leading spaces and 0x
    // are accepted; H to J show that LF, CR and CRLF each end a line.
    WriteText(path,
              "ColorA=123456\r\n"
              "colorB=00FF00\r\n"
              "ColorC=FFFFFFFF\r\n"
              "ColorD=\r\n"
              "ColorE = 11\r\n"
              "ColorF=  0xab\r\n"
              "\r\nColorH=1\nColorI=2\rColorJ=3\r\nColorK=4\r\nColorL=5\r\nColorM=6\r\nColorN=7\r\nColorO=8\r\nColorP=9\r\n"
              "Extra line=stays\r\n");
    CustomColours read = ReadCustomColours(path);
    const std::int32_t expected[16] = {0x123456, 0x007FFF, 0x00FFFF, 0x00FF00, 0xFF0000, 0xAB, 0xFF00FF, 1,
                                       2,        3,        4,        5,        6,        7,    8,        9};
    for (std::size_t j = 0; j < 16; ++j)
        EXPECT_EQ(read.slotColours[j], expected[j]) << j;

    read.slotColours[2] = kEmptyColourSlot;
    ASSERT_TRUE(WriteCustomColours(path, read));
    const auto text = ReadAll(path);
    const std::string written(text.begin(), text.end());
    EXPECT_TRUE(written.starts_with("ColorA=123456\r\nColorB=007FFF\r\nColorC=FFFFFFFF\r\nColorD=00FF00\r\n"));
    EXPECT_TRUE(written.ends_with("ColorP=000009\r\nExtra line=stays\r\n"));
    EXPECT_EQ(ReadCustomColours(path).slotColours[2], 0x00FFFF);  // an empty slot reads back as its default
}

}  // namespace
