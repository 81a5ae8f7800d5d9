// K27 firmware files: their names and the constants that describe them to the update window.
#pragma once

#include <string_view>

inline constexpr std::string_view kFirmwareFileDescription = "QTX-K27 F/W file";
inline constexpr std::string_view kFirmwareFileMask = "PX20517-QTX-K27-\?\?\?\?\?\?-*.\?\?-\?\?\?\?-\?\?\?\?";
inline constexpr std::string_view kFirmwareImageName = "PX20517-QTX-K27";
inline constexpr int kFirmwareLoaderKind = 4;
inline constexpr int kMinDeviceVersion = 0x0000;
inline constexpr int kMaxDeviceVersion = 0x0099;
inline constexpr std::string_view kBuiltInFirmwareFileName = "PX20517-QTX-K27-231026-1.00-0012-A0EA.hex";

// Parses "PX20517-QTX-K27-<date>-<release>-<version>-<checksum>.hex" (extension in any letter
// case; name without folders). True when at least the version converted; checksum is then set
// only when it converted too. Null outputs are not written.
bool ParseFirmwareFileName(std::string_view name, int* version, int* checksum);
