// Boot-loader requests and a small valid kind-4 image, for the simulated mouse's tests.
#pragma once

#include "sim_mouse.h"
#include "sim_reports.h"

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace boottest {

using Bytes = std::vector<std::uint8_t>;

// Builds a complete report, with the address and the checksum filled in. The data starts at byte 6
// and the checksum is at byte 134, so at most 128 bytes fit. Address 0x1234 is stored as 0x34,
// 0x12.
inline Bytes bootReport(std::uint8_t command, std::uint16_t address, const Bytes& data,
                        std::uint8_t param = 0) {
    Bytes r(qtxsim::kBootReportSize, 0);
    r[0] = qtxsim::kBootReport;
    r[1] = command;
    r[2] = param;
    r[3] = std::uint8_t(address);
    r[4] = std::uint8_t(address >> 8);
    r[5] = std::uint8_t(data.size());
    std::copy(data.begin(), data.end(), r.begin() + 6);
    // The sum of bytes 0 to 133, cut to eight bits, so it has to be computed last.
    r[134] = std::uint8_t(std::accumulate(r.begin(), r.begin() + 134, 0u));
    return r;
}

// A kind-4 image of `length` bytes from the image base, with a valid header for `version`.
inline Bytes makeImage(std::size_t length, std::uint16_t version) {
    // length must be at least 66: the 15-character name starts at 0x2B (43) and eight more bytes
    // follow it.
    Bytes image(length, 0x5A);
    const std::uint16_t end = std::uint16_t(qtxsim::kBootImageBase + length - 1);
    image[4] = std::uint8_t(end);
    image[5] = std::uint8_t(end >> 8);
    std::copy(std::begin(qtxsim::kBootSignature), std::end(qtxsim::kBootSignature), image.begin() + 0x26);
    const std::string name = "PX20517-QTX-K27";
    std::copy(name.begin(), name.end(), image.begin() + 0x2B);
    std::size_t p = 0x2B + name.size();
    image[p++] = 0;
    image[p++] = 2;
    // Each hex digit of the version becomes a character, so 0x1234 is written as "12.34".
    image[p++] = std::uint8_t(0x30 | (version >> 12 & 0xF));
    image[p++] = std::uint8_t(0x30 | (version >> 8 & 0xF));
    image[p++] = '.';
    image[p++] = std::uint8_t(0x30 | (version >> 4 & 0xF));
    image[p++] = std::uint8_t(0x30 | (version & 0xF));
    image[p++] = 0;
    // Covers everything from byte 4 on, including the end address and version, so it must follow
    // all other writes. It is stored low byte first.
    std::uint32_t sum = 0;
    for (std::size_t i = 4; i < image.size(); ++i) sum += image[i];
    for (int i = 0; i < 4; ++i) image[i] = std::uint8_t(sum >> (8 * i));
    return image;
}

}  // namespace boottest
