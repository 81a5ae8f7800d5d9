// The 64 KB firmware image that the boot loader writes into the mouse: byte i is the byte for
// device address i, 0xFF where nothing was loaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kFirmwareImageSize = 0x10000;
inline constexpr std::size_t kMaxHexLineLength = 255;
inline constexpr std::size_t kMaxHexFileBytes = 16u << 20;

struct FirmwareImage {
    std::array<std::uint8_t, kFirmwareImageSize> bytes;
    std::uint16_t imageTotal = 0;  // 16-bit sum of all 65536 bytes, 0xFF fill included

    FirmwareImage() { clear(); }
    void clear() { bytes.fill(0xFF); imageTotal = 0; }
    void computeTotal();
};

// Reads Intel HEX lines into image (cleared first). Every line must be ':' followed by pairs of
// hexadecimal digits whose bytes sum to 0 modulo 256, with a byte count that matches the line,
// and at most 255 characters. Data records are copied to their 16-bit address; a record that
// would run past 0xFFFF, or any malformed or empty line, refuses the whole input. Other record
// types (end of file, extended addresses) are ignored. Sets imageTotal on success.
bool ParseIntelHex(std::span<const std::string> lines, FirmwareImage& image);

// Splits file text into lines at line feeds, dropping carriage returns; a last line without a
// line feed counts.
std::vector<std::string> SplitHexLines(std::string_view text);

// Loads a firmware image. path must end in "hex" or "HEX" (the name is checked even when the
// image comes from memory). Then, in this order of preference:
// - data given: the built-in image, copied to address 0 (0 < length < 65536);
// - hexLines given: those lines;
// - neither: the file at path, read as HEX text.
// Returns true when the image was loaded (imageTotal set).
bool LoadFirmwareImage(std::string_view path, const std::vector<std::string>* hexLines,
                       const std::uint8_t* data, std::size_t length, FirmwareImage& image);

// The image header checked before a download, for boot-loader kind 3 or 4: signature, image
// name with its terminating zero, version text, end address within the kind's limits and the
// 32-bit sum from base + 4 to the end address.
bool ValidateFirmwareHeader(const FirmwareImage& image, int kind, std::string_view name, int version);

// Base address of the header (0x2400 for kind 4, 0x8000 for kind 3; 0 for an unknown kind).
std::uint16_t FirmwareHeaderBase(int kind);
// End address from the header of a valid image, for the length of the download.
std::uint16_t FirmwareEndAddress(const FirmwareImage& image, int kind);
