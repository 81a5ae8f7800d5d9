// Windows bitmaps of 8-bit palette pixels, uncompressed or run-length encoded (RLE8): read into
// blue-green-red rows, and written from them when a picture has at most 256 colours. Skin pictures
// are mostly flat areas, so most of them fit a palette and shrink to a fraction of 24 bits.
// Plain C++ (no Qt).
#pragma once

#include "skin/jpeg_decoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// count pixels of one colour (3 bytes, blue-green-red) from out on.
void FillPixels(std::uint8_t* out, const std::uint8_t* colour, std::size_t count);

// Whether file is an 8-bit palette bitmap this reader decodes (it may still be damaged).
bool IsIndexedBitmap(std::span<const std::uint8_t> file);

// The size of an 8-bit palette bitmap this reader decodes; nothing for another kind of file.
struct IndexedBitmapSize {
    int width = 0, height = 0;
};
std::optional<IndexedBitmapSize> SizeOfIndexedBitmap(std::span<const std::uint8_t> file);
// Decodes it into rows (height rows of stride bytes, top row first, at least width * 3 each);
// false for a damaged file (the rows are then partly written).
bool DecodeIndexedBitmapInto(std::span<const std::uint8_t> file, std::uint8_t* rows, std::size_t stride);

// Decodes an 8-bit palette bitmap (uncompressed or RLE8, bottom row first or, uncompressed, top
// row first). Nothing for another kind of file or a damaged one. Pixels an RLE8 picture skips
// (end-of-line and delta codes) take palette entry 0, as on Windows.
std::optional<DecodedPicture> DecodeIndexedBitmap(std::span<const std::uint8_t> file);

// A bitmap file of the picture (rows of width * 3 bytes, blue-green-red, top row first): 8-bit
// palette pixels when the picture has at most 256 colours, run-length encoded when that is
// smaller and allowed; an uncompressed 24-bit bitmap otherwise. Empty for a bad size.
enum class BitmapPacking { Smallest, Uncompressed };
std::vector<std::uint8_t> EncodeBitmap(int width, int height, std::span<const std::uint8_t> bgr,
                                       BitmapPacking packing = BitmapPacking::Smallest);
