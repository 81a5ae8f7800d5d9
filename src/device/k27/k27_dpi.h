// DPI values of the K27's stages: what a stage's DPI code means, and the code a DPI value gets.
// Plain rules without GUI, shared by the DPI page and its tests.
//
// With 5 stages a code carries bit 7 and the step n in bits 0-6 (DPI = n x 200 + 200); a code
// without bit 7 is the step itself. With 6 or 8 stages codes 0-4 select an entry of the table
// the mouse reports, and a code c >= 5 means DPI (c - 5) x 200 + 200.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::uint8_t kDpiStepFlag = 0x80;
inline constexpr std::uint8_t kDpiStepMask = 0x7F;
inline constexpr int kDpiUnit = 200;
inline constexpr int kDpiTableCodes = 5;  // codes 0-4 of the 6- and 8-stage devices

struct DpiLimits {
    int stageCount = 5;
    int maxStep = 0;  // 0: the mouse reported none
    const std::array<std::uint16_t, 5>* table = nullptr;  // null: not received
};

// 200 below 200, else at most maxStep x 200 + 200.
int ClampDpi(int dpi, const DpiLimits& limits);
// The step (0 .. maxStep - 1) nearest to a DPI value; 0 without a maximum step.
int StepOfDpi(int dpi, const DpiLimits& limits);
// The 6/8-stage code of a DPI value: a table entry that equals it rounded to 200, else the step
// code (>= 5); 0 without a maximum step.
int CodeOfDpi(int dpi, const DpiLimits& limits);
// The DPI a stage code stands for (0 when a table code arrives before the table).
int DpiOfCode(std::uint8_t code, const DpiLimits& limits);
// Whether a 6- or 8-stage device's code is a 5-stage step code (the factory profile's): bit 7
// set, beyond the step codes of the device's maximum step (every such code without one). Such a
// code stands for the DPI of its step, as with 5 stages.
bool IsFiveStageCode(std::uint8_t code, const DpiLimits& limits);
// The code a 5-stage device keeps for a code: bit 7 set.
inline std::uint8_t NormalisedFiveStageCode(std::uint8_t code) { return code | kDpiStepFlag; }
// The code a typed DPI value becomes for the device's stage count.
std::uint8_t CodeForTypedDpi(int dpi, const DpiLimits& limits);
// Last position of the stage track bars and up/down boxes: maxStep - 1; without a maximum step
// the 5-stage step of the largest value in the table (at least stages - 1), else stages - 1.
int DpiTrackMaximum(const DpiLimits& limits);
// The code a track bar or up/down box position stands for (positions past the range included).
std::uint8_t CodeOfTrackPosition(int position, const DpiLimits& limits);
// The track bar position a stage code is shown at.
int TrackPositionOfCode(std::uint8_t code, const DpiLimits& limits);
