// JPEG decoding for skin pictures through libjpeg, with its error handler replaced so that a
// broken file is a failed decode and never ends the process. Plain C++ (no Qt).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;  // rows of width * 3 bytes, blue-green-red, top row first
};

// Decodes in libjpeg's fastest mode. Nothing for a damaged file, a colour space that cannot be
// turned into RGB, or a picture over kMaxJpegPixels pixels.
inline constexpr std::int64_t kMaxJpegPixels = 64LL * 1024 * 1024;
std::optional<DecodedPicture> DecodeJpeg(std::span<const std::uint8_t> file);
