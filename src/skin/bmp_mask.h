// Reads a window-shape mask from the bytes of a Windows bitmap file, in the bitmap's own colour
// depth (8-bit palettes also run-length encoded, as the skin generator writes them), and turns it
// into horizontal runs: every maximal run of pixels of a row that differ from the key colour.
// Plain C++ (no Qt) so that the fuzzers can reach it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct MaskRun {
    int left = 0;   // first pixel of the run
    int right = 0;  // one past the last pixel
    int row = 0;    // from the top of the picture
};

struct MaskRuns {
    int width = 0;
    int height = 0;
    std::vector<MaskRun> runs;  // rows from the top, runs from the left
};

// Supported: 8 bits with palette, 16 bits (5-5-5, or 5-6-5 given as bit fields), 24 and 32 bits,
// uncompressed, bottom-up or top-down. keyColour is 0x00BBGGRR. Anything else, or a damaged file,
// gives nothing.
std::optional<MaskRuns> ReadMaskRuns(std::span<const std::uint8_t> file, std::uint32_t keyColour);
