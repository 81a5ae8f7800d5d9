/*
 * Fills a 64 KB firmware image and checks the header inside it. LoadFirmwareImage picks one
 * source: raw bytes are copied directly, while given lines or file text go through ParseIntelHex,
 * which places each data record at its own address. ValidateFirmwareHeader then looks up the
 * limits for the loader kind in kVariants and compares signature, name, version, end address and
 * sum at fixed offsets from the kind's base. It works on an image that has already been loaded.
 */
#include "formats/firmware/firmware_image.h"

#include "platform/files/atomic_file.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace {

struct HeaderVariant {
    int kind;
    std::uint16_t base;
    std::array<std::uint8_t, 5> signature;
    std::uint32_t endAbove;  // the end address must be above this ...
    std::uint32_t endBelow;  // ... and below this
};

constexpr HeaderVariant kVariants[] = {
    {3, 0x8000, {0x80, 0x08, 0x08, 0x80, 0x01}, 0x8000, 0xF400},
    {4, 0x2400, {0x80, 0x09, 0x09, 0x80, 0x01}, 0x2400, 0xF000},
};

// Header offsets from the base address.
constexpr std::size_t kChecksumOffset = 0x00;
constexpr std::size_t kEndAddressOffset = 0x04;
constexpr std::size_t kSignatureOffset = 0x26;
constexpr std::size_t kNameOffset = 0x2B;
constexpr std::uint8_t kVersionMarker = 0x02;

const HeaderVariant* variantOf(int kind)
{
    for (const HeaderVariant& v : kVariants) {
        if (v.kind == kind)
            return &v;
    }
    return nullptr;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes one line into bytes; false when it is not ':' and pairs of digits.
bool decodeLine(std::string_view line, std::vector<std::uint8_t>& out)
{
    out.clear();
    // The even digit count guarantees that line[i + 1] exists in the loop below; the length limit
    // caps a record at (255 - 1) / 2 = 127 bytes.
    if (line.size() > kMaxHexLineLength || line.empty() || line.front() != ':' || (line.size() - 1) % 2 != 0)
        return false;
    for (std::size_t i = 1; i < line.size(); i += 2) {
        const int high = hexDigit(line[i]);
        const int low = hexDigit(line[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return true;
}

std::uint32_t le32(const FirmwareImage& image, std::size_t at)
{
    return static_cast<std::uint32_t>(image.bytes[at]) | static_cast<std::uint32_t>(image.bytes[at + 1]) << 8
        | static_cast<std::uint32_t>(image.bytes[at + 2]) << 16 | static_cast<std::uint32_t>(image.bytes[at + 3]) << 24;
}

// Only all-lower or all-upper case passes, so "Hex" is refused; no dot is required before the
// letters.
bool endsWithHexExtension(std::string_view path)
{
    return path.size() >= 3 && (path.ends_with("hex") || path.ends_with("HEX"));
}

}  // namespace

void FirmwareImage::computeTotal()
{
    // The 32-bit sum cannot overflow (65536 * 255 = 16711680); a blank image totals 0 modulo
    // 65536, the same value clear() sets.
    imageTotal = static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), std::uint32_t{0}));
}

bool ParseIntelHex(std::span<const std::string> lines, FirmwareImage& image)
{
    constexpr std::size_t kRecordOverhead = 5;  // count, address (2), type, checksum
    constexpr std::uint8_t kDataRecord = 0x00;
    // After a failure the image holds the records copied so far and imageTotal stays 0, so callers
    // must go by the return value.
    image.clear();
    std::vector<std::uint8_t> record;
    for (const std::string& line : lines) {
        if (!decodeLine(line, record) || record.size() < kRecordOverhead)
            return false;
        const std::uint8_t sum = std::accumulate(record.begin(), record.end(), std::uint8_t{0},
                                                 [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a + b); });
        const std::size_t count = record[0];
        // For example, :01001000559A sums to 0x100, which is 0 in eight bits, and its 6 bytes
        // equal count 1 plus 5; it puts 0x55 at address 0x0010.
        if (sum != 0 || record.size() != count + kRecordOverhead)
            return false;
        // Tested after the checksum and length, so ignored record types must be well formed too.
        if (record[3] != kDataRecord)
            continue;
        const std::size_t address = static_cast<std::size_t>(record[1]) << 8 | record[2];
        if (address + count > kFirmwareImageSize)
            return false;
        std::copy_n(record.begin() + 4, count, image.bytes.begin() + static_cast<std::ptrdiff_t>(address));
    }
    image.computeTotal();
    return true;
}

std::vector<std::string> SplitHexLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has unspecified contents, so it is emptied before reuse.
            current.clear();
        } else if (c != '\r') {
            current.push_back(c);
        }
    }
    if (!current.empty())
        lines.push_back(std::move(current));
    return lines;
}

bool LoadFirmwareImage(std::string_view path, const std::vector<std::string>* hexLines,
                       const std::uint8_t* data, std::size_t length, FirmwareImage& image)
{
    if (path.empty() || !endsWithHexExtension(path))
        return false;
    if (data) {
        // Cleared before the length test, so a refused length leaves a blank image instead of the
        // previous contents.
        image.clear();
        if (length == 0 || length >= kFirmwareImageSize)
            return false;
        std::copy_n(data, length, image.bytes.begin());
        image.computeTotal();
        return true;
    }
    if (hexLines)
        return ParseIntelHex(*hexLines, image);
    const auto bytes = ReadFileBytes(std::filesystem::path(path), kMaxHexFileBytes);
    if (!bytes)
        return false;
    const auto lines = SplitHexLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    return ParseIntelHex(lines, image);
}

std::uint16_t FirmwareHeaderBase(int kind)
{
    const HeaderVariant* v = variantOf(kind);
    return v ? v->base : 0;
}

// Returns the two header bytes unchecked, so the result is meaningful only after
// ValidateFirmwareHeader succeeds; a blank image gives 0xFFFF.
std::uint16_t FirmwareEndAddress(const FirmwareImage& image, int kind)
{
    const HeaderVariant* v = variantOf(kind);
    if (!v)
        return 0;
    const std::size_t at = v->base + kEndAddressOffset;
    return static_cast<std::uint16_t>(image.bytes[at] | image.bytes[at + 1] << 8);
}

bool ValidateFirmwareHeader(const FirmwareImage& image, int kind, std::string_view name, int version)
{
    const HeaderVariant* v = variantOf(kind);
    if (!v)
        return false;
    const std::size_t base = v->base;
    if (!std::equal(v->signature.begin(), v->signature.end(), image.bytes.begin() + static_cast<std::ptrdiff_t>(base + kSignatureOffset)))
        return false;

    // Name, its zero, the marker, five version characters and a zero must fit in the image.
    std::size_t at = base + kNameOffset;
    // For kind 4 and the 15-character name PX20517-QTX-K27, the name starts at 0x242B, its zero is
    // at 0x243A, the marker at 0x243B and the version at 0x243C. Checking the room once here keeps
    // the reads through at++ inside the image.
    if (at + name.size() + 1 + 1 + 5 + 1 > kFirmwareImageSize)
        return false;
    for (char c : name) {
        if (image.bytes[at++] != static_cast<std::uint8_t>(c))
            return false;
    }
    if (image.bytes[at++] != 0 || image.bytes[at++] != kVersionMarker)
        return false;
    const auto nibble = [version](int shift) { return static_cast<std::uint8_t>(0x30 | ((version >> shift) & 0xF)); };
    // Each hexadecimal digit of version becomes one character: 0x0012 gives "00.12". Digits above
    // 9 become ':' to '?', not letters.
    const std::uint8_t versionText[6] = {nibble(12), nibble(8), '.', nibble(4), nibble(0), 0};
    if (!std::equal(std::begin(versionText), std::end(versionText), image.bytes.begin() + static_cast<std::ptrdiff_t>(at)))
        return false;

    const std::uint32_t end = FirmwareEndAddress(image, kind);
    // Both limits are exclusive: kind 4 accepts 0x2401 to 0xEFFF.
    if (end <= v->endAbove || end >= v->endBelow)
        return false;
    // An end address inside the checksum field leaves nothing to sum.
    std::uint32_t sum = 0;
    // Starts just past the four-byte stored sum and includes the byte at the end address itself.
    for (std::size_t i = base + 4; i <= end; ++i)
        sum += image.bytes[i];
    return sum == le32(image, base + kChecksumOffset);
}
