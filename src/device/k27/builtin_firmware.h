// The K27's built-in firmware image (device addresses 0x0000-0xDFFF), generated at build time by
// tools/fwgen and linked in through the qtx_k27_firmware library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace k27 {
inline constexpr std::size_t kBuiltInFirmwareLength = 0xE000;
inline constexpr const char* kBuiltInFirmwareName = "PX20517-QTX-K27-231026-1.00-0012-A0EA.hex";
extern const std::uint8_t kBuiltInFirmware[kBuiltInFirmwareLength];
}  // namespace k27
