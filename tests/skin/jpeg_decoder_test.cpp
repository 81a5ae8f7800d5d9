/*
 * Broken byte buffers go through DecodeJpeg, and each result must test false.
 */
#include "skin/jpeg_decoder.h"

#include <gtest/gtest.h>

namespace {

TEST(JpegDecoder, BrokenInputIsNoPictureAndNeverEndsTheProcess)
{
    // The third input declares a 16-byte segment but ends after 7 of them.
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0xFF, 0xD8},
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0},
        {'B', 'M', 0, 0, 0, 0},
        std::vector<std::uint8_t>(1000, 0xFF),
    };
    for (const auto& input : inputs)
        EXPECT_FALSE(DecodeJpeg(input));
}

}  // namespace
