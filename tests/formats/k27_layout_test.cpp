#include "formats/checksum.h"
#include "formats/k27/profile_record.h"
#include "formats/menu/function_catalogue.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Low byte first: 0x34, 0x12 reads as 0x1234. The caller must keep offset + 1 inside the span.
std::uint16_t le16(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    // The high half is widened before the shift, so it never moves into the sign bit of an int.
    return static_cast<std::uint32_t>(le16(bytes, offset)) | static_cast<std::uint32_t>(le16(bytes, offset + 2)) << 16;
}

// The reference sum, written out independently of Checksum16.
std::uint16_t referenceSum(std::span<const std::uint8_t> bytes, std::size_t count, std::uint32_t seed)
{
    // The 32-bit seed makes accumulate add in 32 bits; cutting to 16 bits at the end equals
    // wrapping at every step.
    return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), seed));
}

TEST(Checksum, SeedsAndWrapAround)
{
    const std::vector<std::uint8_t> zeros(100, 0), ffs(300, 0xFF);
    EXPECT_EQ(Checksum16(zeros, kDeviceChecksumSeed), 0x0F2E);
    EXPECT_EQ(Checksum16(zeros, kLightSyncChecksumSeed), 0x5678);
    EXPECT_EQ(Checksum16(zeros, kMacroLibraryChecksumSeed), 0xDBDB);
    EXPECT_EQ(Checksum16(zeros, kMacroFileChecksumSeed), 0x9999);
    EXPECT_EQ(Checksum16(ffs, 0xFFFF), static_cast<std::uint16_t>(0xFFFF + 300 * 0xFF));
    // Every length and start (the sum takes eight bytes a step, then the rest one by one).
    std::vector<std::uint8_t> bytes(43455 + 8);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7919 >> 3 ^ i);
    for (std::size_t start = 0; start < 8; ++start)
        for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 300, 43453, 43455}) {
            const std::span<const std::uint8_t> part(bytes.data() + start, length);
            EXPECT_EQ(Checksum16(part, 0xDBDB), referenceSum(part, length, 0xDBDB)) << start << " " << length;
        }
}

TEST(SettingsBlock, DefaultBytesAndChecksum)
{
    const std::uint8_t expected[45] = {
        0x02, 0x02, 0x01, 0x82, 0x01, 0x02, 0x00, 0x01, 0x81, 0xFF, 0x00, 0x00, 0x01, 0x83, 0x00,
        0x00, 0xFF, 0x01, 0x87, 0x00, 0xFF, 0x00, 0x01, 0x8F, 0xFF, 0xFF, 0x00, 0x01, 0x9F, 0xFF,
        0xFF, 0xFF, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x01};
    const SettingsBlock block = DefaultSettingsBlock();
    const auto bytes = BytesOf(block);
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bytes.begin()));
    // The checksum directly follows the 45 bytes it covers, which makes the block 47 bytes long.
    EXPECT_EQ(le16(bytes, 45), referenceSum(bytes, 45, 0x0F2E));
    EXPECT_EQ(block.reportRateCode, 2);
    EXPECT_EQ(block.dpiStage[4].dpiCode, 0x9F);
    EXPECT_EQ(block.lightColour[0], 0xFF);
    EXPECT_EQ(block.comboKey, 1);

    SettingsBlock damaged = block;
    // Only the stored sum changes here, so a difference of one must be enough to fail.
    damaged.checksum.set(static_cast<std::uint16_t>(block.checksum.get() + 1));
    EXPECT_FALSE(damaged.checksumValid());
}

TEST(ProfileRecord, FactoryDefaultsAtTheirOffsets)
{
    ProfileRecord record;
    // The index counts from 0, so 2 gives PROFILE3.
    ResetProfileRecord(record, 2);
    const auto bytes = BytesOf(record);

    EXPECT_EQ(record.profileName.text(), u"PROFILE3");
    EXPECT_EQ(le16(bytes, 0), 'P');
    // Names use two bytes per character: the eighth starts at byte 14 and the terminator at 16.
    EXPECT_EQ(le16(bytes, 14), '3');
    EXPECT_EQ(le16(bytes, 16), 0);
    EXPECT_EQ(le32(bytes, 43371), 10u);  // pointer speed
    EXPECT_EQ(bytes[43375], 0);  // acceleration
    EXPECT_EQ(le32(bytes, 43376), 550u);  // double-click time
    EXPECT_EQ(bytes[43380], 3);
    const std::uint32_t colours[8] = {0x0000FF, 0x0040FF, 0x00FFFF, 0x00FF00,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(le32(bytes, 43385 + 4 * i), colours[i]) << i;
    EXPECT_EQ(le32(bytes, 43417), 0u);
    EXPECT_TRUE(std::equal(bytes.begin() + 43324, bytes.begin() + 43371, BytesOf(DefaultSettingsBlock()).begin()));
    // This sum covers everything before it, the settings and key block checksums included.
    EXPECT_EQ(le16(bytes, 43453), referenceSum(bytes, 43453, 0x0F2E));

    // Key k: function code and first event of its default function, in both layers.
    const struct {
        std::uint8_t code;
        std::uint16_t firstEvent;
    } keys[8] = {{13, 0x2001}, {14, 0x2002}, {15, 0x2004}, {20, 0x2008},
                 {21, 0x2010}, {31, 0x3005}, {32, 0x3006}, {61, 0x2001}};
    for (std::size_t k = 0; k < 8; ++k) {
        for (std::size_t l = 0; l < 2; ++l) {
            // Each key takes 600 bytes, 300 per layer. Key 3 in layer 1 starts at 1084 + 1800 +
            // 300 = 3184.
            const std::size_t record0 = 1084 + 600 * k + 300 * l;
            EXPECT_TRUE(std::all_of(bytes.begin() + record0, bytes.begin() + record0 + 46, [](auto b) { return b == 0; }));
            EXPECT_EQ(bytes[record0 + 47], keys[k].code) << k;
            EXPECT_EQ(le16(bytes, record0 + 50), keys[k].firstEvent) << k;
            // A key block is 512 bytes: two 254-byte actions, two reserved bytes and the checksum
            // at 510. Each action is a copy of the last 254 bytes of the matching key record.
            const std::size_t block = 39228 + 512 * k;
            EXPECT_TRUE(std::equal(bytes.begin() + record0 + 46, bytes.begin() + record0 + 300, bytes.begin() + block + 254 * l));
        }
        const std::size_t block = 39228 + 512 * k;
        EXPECT_EQ(le16(bytes, block + 510), referenceSum(bytes.subspan(block), 510, 0x0F2E)) << k;
    }
    EXPECT_EQ(record.keyRecordByIndex(8 + 7).action.functionCode, 61);  // key index 8 l + k
    // Index 9 means key 1 in layer 1, while memory keeps both layers of a key together, so a
    // conversion is needed before indexing.
    EXPECT_EQ(record.keyRecords[ProfileRecord::MemoryIndex(9)].action.functionCode, 14);
}

TEST(ProfileRecord, PrepareForWriteRebuildsDeviceForm)
{
    ProfileRecord record;
    ResetProfileRecord(record, 0);
    record.keyRecord(3, 0).action = CatalogueBlock(kRowShift);
    record.keyRecord(6, 0).action = CatalogueBlock(kRowShift);
    record.keyRecord(2, 1).action = CatalogueBlock(kRowShift);  // FN layer does not count
    record.keyRecord(5, 1).action = CatalogueBlock(kRowButtonOff);
    // These bytes lie within the 510 that the block checksum covers, so their values count in the
    // sum.
    record.keyBlocks[5].reserved508 = {0xAB, 0xCD};
    // The edits above touch only the key records. Block and settings sums have to be final before
    // the record sum, which includes them.
    PrepareProfileForWrite(record);

    // Keys 3 and 6 set bits 3 and 6: 0x08 + 0x40 = 0x48.
    EXPECT_EQ(record.settings.fnKeyMask, 0x48);
    EXPECT_TRUE(record.settings.checksumValid());
    EXPECT_EQ(record.keyBlocks[5].layer[1].functionCode, 77);
    EXPECT_EQ(record.keyBlocks[3].layer[0].functionCode, 56);
    EXPECT_EQ(record.keyBlocks[5].reserved508[0], 0xAB);  // kept as it was
    for (const KeyBlock& block : record.keyBlocks)
        EXPECT_TRUE(block.checksumValid());
    EXPECT_TRUE(record.checksumValid());
}

}  // namespace
