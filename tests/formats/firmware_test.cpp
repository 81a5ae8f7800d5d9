/*
 * Tests the way from Intel HEX text to a firmware image, then the header inside that image and the
 * fields in a firmware file name. Records with correct checksums are built by a helper, so each
 * malformed case starts from a line known to be good. A second helper builds a complete image with
 * a matching header, which the header test then alters piece by piece. File loading is also
 * checked against objcopy where that tool is installed.
 */
#include "formats/firmware/firmware_image.h"
#include "formats/firmware/firmware_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "file_fixtures.h"
#include "temp_folder.h"

namespace {

// A data record line for bytes at address, with a correct checksum.
std::string dataRecord(std::uint16_t address, std::vector<std::uint8_t> data, std::uint8_t type = 0)
{
    // Byte count, address with the high byte first, then record type; the checksum below covers
    // these as well as the data.
    std::vector<std::uint8_t> record = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                        static_cast<std::uint8_t>(address), type};
    record.insert(record.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (auto b : record)
        sum = static_cast<std::uint8_t>(sum + b);
    // The negated sum makes all record bytes add up to 0 modulo 256. For 0x77 at address 0x0001
    // the sum is 0x79 and the checksum 0x87, giving ":010001007787".
    record.push_back(static_cast<std::uint8_t>(-sum));
    std::string line = ":";
    char hex[3];
    for (auto b : record) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

TEST(IntelHex, ParsesDataRecordsIntoTheImage)
{
    // Hex digits in lower case must be accepted too.
    std::string lowerCase = dataRecord(0x0020, {0xBC, 0xDE});
    for (char& c : lowerCase)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<std::string> good = {
        dataRecord(0x0010, {0x01, 0x02, 0x03}),
        dataRecord(0x0000, {0x12, 0x34}, 0x04),  // extended address: ignored
        lowerCase,
        dataRecord(0xFFFE, {0xAA, 0xBB}),  // ends exactly at 0xFFFF
        ":00000001FF",
    };

    FirmwareImage image;
    ASSERT_TRUE(ParseIntelHex(good, image));
    EXPECT_EQ(image.bytes[0x0F], 0xFF);
    EXPECT_EQ(image.bytes[0x10], 0x01);
    EXPECT_EQ(image.bytes[0x12], 0x03);
    EXPECT_EQ(image.bytes[0x21], 0xDE);
    EXPECT_EQ(image.bytes[0xFFFF], 0xBB);
    // The expected total includes the 0xFF fill of bytes that no record touched, and is cut to 16
    // bits.
    std::uint32_t total = 0;
    for (auto b : image.bytes)
        total += b;
    EXPECT_EQ(image.imageTotal, static_cast<std::uint16_t>(total));
}

TEST(IntelHex, MalformedLinesRefuseTheFile)
{
    const std::string good = dataRecord(0x0100, {0x11, 0x22});
    std::string badSum = good;
    // Picks a digit that surely differs from the present one, so the line stays well formed and
    // only its checksum is wrong.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    // A line has 1 + 2 * (5 + n) characters for n data bytes: 123 bytes give 257, over the limit,
    // while 122 give exactly 255.
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"bad checksum", badSum},
        {"odd digits", good + "0"},
        {"no colon", good.substr(1)},
        {"empty line", ""},
        {"not hex", ":0G"},
        {"too short", ":00"},
        {"count larger than the line", dataRecord(0x0100, {0x11}).replace(1, 2, "05")},
        {"data past 0xFFFF", dataRecord(0xFFFF, {0x01, 0x02})},
        {"line over 255 characters", dataRecord(0x0000, std::vector<std::uint8_t>(123, 0x55))},
    };
    for (const auto& c : cases) {
        // The bad line follows a good one, so a single bad line must refuse the whole file.
        FirmwareImage image;
        image.bytes[0x100] = 0;
        EXPECT_FALSE(ParseIntelHex(std::vector<std::string>{good, c.line}, image)) << c.what;
    }
    // 255 characters exactly is still a line.
    const std::string longest = dataRecord(0x0000, std::vector<std::uint8_t>(122, 0x55));
    ASSERT_EQ(longest.size(), 255u);
    FirmwareImage image;
    EXPECT_TRUE(ParseIntelHex(std::vector<std::string>{longest}, image));
}

TEST(IntelHex, FileLoadingAndExtensions)
{
    TempFolder folder;
    const std::string text = dataRecord(0x0000, {0x5A}) + "\r\n" + ":00000001FF";  // no final line feed
    // The extension counts only in all lower or all upper case.
    const struct {
        const char* name;
        bool loads;
    } cases[] = {{"fw.hex", true}, {"fw.HEX", true}, {"fw.Hex", false}, {"fw.bin", false}};
    for (const auto& c : cases) {
        const auto path = folder.path() / c.name;
        WriteText(path, text);
        FirmwareImage image;
        EXPECT_EQ(LoadFirmwareImage(path.string(), nullptr, nullptr, 0, image), c.loads) << c.name;
        if (c.loads) {
            EXPECT_EQ(image.bytes[0], 0x5A);
        }
    }
    FirmwareImage image;
    EXPECT_FALSE(LoadFirmwareImage("", nullptr, nullptr, 0, image));
    EXPECT_FALSE(LoadFirmwareImage((folder.path() / "missing.hex").string(), nullptr, nullptr, 0, image));
    // The second line feed leaves an empty line after the end record, and empty lines are refused.
    WriteText(folder.path() / "blank.hex", text + "\n\n");
    EXPECT_FALSE(LoadFirmwareImage((folder.path() / "blank.hex").string(), nullptr, nullptr, 0, image));

    // The bytes land at address 0 and the remaining 0x2000 keep their 0xFF fill. Only the fill
    // adds to the total: 0x2000 * 0xFF is 0x1FE000, cut to 0xE000.
    const std::vector<std::uint8_t> data(0xE000, 0x00);
    ASSERT_TRUE(LoadFirmwareImage("built-in.hex", nullptr, data.data(), data.size(), image));
    EXPECT_EQ(image.bytes[0xDFFF], 0x00);
    EXPECT_EQ(image.bytes[0xE000], 0xFF);
    EXPECT_EQ(image.imageTotal, static_cast<std::uint16_t>(0x2000 * 0xFF));
    EXPECT_FALSE(LoadFirmwareImage("built-in.hex", nullptr, data.data(), 0, image));
    // Here the content comes from the given lines; no file named x.hex is created.
    const std::vector<std::string> lines = {dataRecord(0x0001, {0x77})};
    ASSERT_TRUE(LoadFirmwareImage("x.hex", &lines, nullptr, 0, image));
    EXPECT_EQ(image.bytes[1], 0x77);
}

TEST(IntelHex, ObjcopyOutputLoadsToTheSameBytes)
{
    if (std::system("objcopy --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "objcopy is not installed";
    TempFolder folder;
    // The size is no multiple of 16, so the data ends in a short record, and the fixed seed
    // repeats the same bytes on each run.
    std::vector<std::uint8_t> binary(0xF123);
    std::mt19937 random(27);
    for (auto& b : binary)
        b = static_cast<std::uint8_t>(random());
    const auto bin = folder.path() / "image.bin";
    const auto hex = folder.path() / "image.hex";
    WriteAll(bin, binary);
    const std::string command = "objcopy -I binary -O ihex '" + bin.string() + "' '" + hex.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    FirmwareImage image;
    ASSERT_TRUE(LoadFirmwareImage(hex.string(), nullptr, nullptr, 0, image));
    EXPECT_TRUE(std::equal(binary.begin(), binary.end(), image.bytes.begin()));
    EXPECT_TRUE(std::all_of(image.bytes.begin() + static_cast<std::ptrdiff_t>(binary.size()), image.bytes.end(),
                            [](auto b) { return b == 0xFF; }));
}

// A kind-4 image with a valid header for name and version, ending at end.
FirmwareImage imageWithHeader(std::string_view name, int version, std::uint16_t end)
{
    FirmwareImage image;
    const std::size_t base = 0x2400;
    // The end address is stored low byte first and is inclusive.
    image.bytes[base + 4] = static_cast<std::uint8_t>(end);
    image.bytes[base + 5] = static_cast<std::uint8_t>(end >> 8);
    const std::uint8_t signature[5] = {0x80, 0x09, 0x09, 0x80, 0x01};
    std::copy(std::begin(signature), std::end(signature), image.bytes.begin() + base + 0x26);
    std::size_t at = base + 0x2B;
    for (char c : name)
        image.bytes[at++] = static_cast<std::uint8_t>(c);
    image.bytes[at++] = 0;
    image.bytes[at++] = 2;
    // Each hex digit of the version becomes one character, so 0x0012 gives "00.12". The closing 0
    // belongs to the string and is written by the loop too.
    const std::string text = {char(0x30 | (version >> 12 & 15)), char(0x30 | (version >> 8 & 15)), '.',
                              char(0x30 | (version >> 4 & 15)), char(0x30 | (version & 15)), 0};
    for (char c : text)
        image.bytes[at++] = static_cast<std::uint8_t>(c);
    // Must come after all other fields are filled in. The sum starts behind its own four bytes and
    // includes the byte at end; it is stored low byte first.
    std::uint32_t sum = 0;
    for (std::size_t i = base + 4; i <= end; ++i)
        sum += image.bytes[i];
    for (int i = 0; i < 4; ++i)
        image.bytes[base + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
    return image;
}

TEST(FirmwareHeader, Validation)
{
    const FirmwareImage good = imageWithHeader(kFirmwareImageName, 0x0012, 0xDFFF);
    EXPECT_TRUE(ValidateFirmwareHeader(good, 4, kFirmwareImageName, 0x0012));
    EXPECT_EQ(FirmwareEndAddress(good, 4), 0xDFFF);
    EXPECT_FALSE(ValidateFirmwareHeader(good, 4, kFirmwareImageName, 0x0013));
    // A name that is only the beginning of the stored one does not match.
    EXPECT_FALSE(ValidateFirmwareHeader(good, 4, "PX20517-QTX-K2", 0x0012));
    EXPECT_FALSE(ValidateFirmwareHeader(good, 3, kFirmwareImageName, 0x0012));
    EXPECT_FALSE(ValidateFirmwareHeader(good, 5, kFirmwareImageName, 0x0012));
    // The highest end address accepted here is 0xEFFF; 0xF000 is refused, and so is the header's
    // own start, 0x2400.
    EXPECT_TRUE(ValidateFirmwareHeader(imageWithHeader(kFirmwareImageName, 0x0012, 0xEFFF), 4, kFirmwareImageName, 0x0012));
    EXPECT_FALSE(ValidateFirmwareHeader(imageWithHeader(kFirmwareImageName, 0x0012, 0xF000), 4, kFirmwareImageName, 0x0012));
    EXPECT_FALSE(ValidateFirmwareHeader(imageWithHeader(kFirmwareImageName, 0x0012, 0x2400), 4, kFirmwareImageName, 0x0012));
    // End addresses inside the checksum field: an empty sum, never a walk past the image.
    for (std::uint16_t end : {0x2401, 0x2402, 0x2403}) {
        // Summing would start at 0x2404, past the end address, so the expected sum is 0. Setting a
        // byte of the stored sum to 1 must then fail.
        FirmwareImage tiny = imageWithHeader(kFirmwareImageName, 0x0012, end);
        EXPECT_TRUE(ValidateFirmwareHeader(tiny, 4, kFirmwareImageName, 0x0012)) << end;
        tiny.bytes[0x2400] = 1;
        EXPECT_FALSE(ValidateFirmwareHeader(tiny, 4, kFirmwareImageName, 0x0012)) << end;
    }
    FirmwareImage changed = good;
    changed.bytes[0xDFFF] ^= 1;
    EXPECT_FALSE(ValidateFirmwareHeader(changed, 4, kFirmwareImageName, 0x0012));
    FirmwareImage outside = good;
    outside.bytes[0xE000] ^= 1;  // beyond the end address: not summed
    EXPECT_TRUE(ValidateFirmwareHeader(outside, 4, kFirmwareImageName, 0x0012));
    // A name as long as 0x10000 characters cannot fit behind the header start, so it must be
    // refused.
    const std::string huge(0x10000, 'x');
    EXPECT_FALSE(ValidateFirmwareHeader(good, 4, huge, 0x0012));
}

TEST(FirmwareFileName, Parsing)
{
    // Unlike the file loading above, a mixed-case extension is accepted here. The checksum part
    // may be missing, the version may not.
    const struct {
        const char* name;
        bool parses;
        int version;
        int checksum;
    } cases[] = {
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.hex", true, 0x0012, 0xA0EA},
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.HEX", true, 0x0012, 0xA0EA},
        {"PX20517-QTX-K27-231026-1.00-0012-a0ea.Hex", true, 0x0012, 0xA0EA},
        {"PX20517-QTX-K27-231026-1.00-0012.hex", true, 0x0012, -1},
        {"PX20517-QTX-K27-231026-1.00-XYZW-A0EA.hex", false, -1, -1},
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.bin", false, -1, -1},
        {"PX20517-QTX-K28-231026-1.00-0012-A0EA.hex", false, -1, -1},
        {"hex", false, -1, -1},
        {"", false, -1, -1},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows which values were delivered: a name without a checksum still parses
        // but leaves -1.
        int version = -1, checksum = -1;
        EXPECT_EQ(ParseFirmwareFileName(c.name, &version, &checksum), c.parses) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
        EXPECT_EQ(checksum, c.checksum) << c.name;
    }
    // Both outputs are optional.
    EXPECT_TRUE(ParseFirmwareFileName(kBuiltInFirmwareFileName, nullptr, nullptr));
}

}  // namespace
