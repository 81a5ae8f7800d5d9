// Interface texts of applying and importing profiles: indexes into the language tables.
#pragma once

// Apply could not write the settings to the mouse.
inline constexpr int kTextApplyNotReached = 291;
// An import refused: the file is damaged or not a profile of the device.
inline constexpr int kTextImportRefused = 292;
// An import given up: the mouse went away while the file was being chosen.
inline constexpr int kTextImportDeviceGone = 293;
