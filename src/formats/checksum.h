// The additive checksums of the stored and sent records: a 16-bit sum, started at a fixed seed,
// of every byte taken as an unsigned value, kept modulo 65536.
#pragma once

#include <cstdint>
#include <span>

inline constexpr std::uint16_t kDeviceChecksumSeed = 0x0F2E;  // settings block, key blocks, profiles
inline constexpr std::uint16_t kMacroLibraryChecksumSeed = 0xDBDB;  // "macro.qel"
inline constexpr std::uint16_t kMacroFileChecksumSeed = 0x9999;  // ".macro" files
inline constexpr std::uint16_t kLightSyncChecksumSeed = 0x5678;  // "lightSyncData.bin"

std::uint16_t Checksum16(std::span<const std::uint8_t> bytes, std::uint16_t seed);
