#include "device/k27/k27_dpi.h"

#include <algorithm>

int ClampDpi(int dpi, const DpiLimits& limits)
{
    if (dpi < kDpiUnit)
        return kDpiUnit;
    return std::min(dpi, limits.maxStep * kDpiUnit + kDpiUnit);
}

int StepOfDpi(int dpi, const DpiLimits& limits)
{
    if (limits.maxStep <= 0)
        return 0;
    const int rounded = (ClampDpi(dpi, limits) + kDpiUnit / 2) / kDpiUnit * kDpiUnit;
    return std::min((rounded - kDpiUnit) / kDpiUnit, limits.maxStep - 1);
}

int CodeOfDpi(int dpi, const DpiLimits& limits)
{
    const int rounded = (ClampDpi(dpi, limits) + kDpiUnit / 2) / kDpiUnit * kDpiUnit;
    if (limits.table) {
        for (int i = 0; i < kDpiTableCodes; ++i)
            if ((*limits.table)[static_cast<std::size_t>(i)] == rounded)
                return i;
    }
    if (limits.maxStep <= 0)
        return 0;
    return std::min((rounded - kDpiUnit) / kDpiUnit, limits.maxStep - 1) + kDpiTableCodes;
}

int DpiOfCode(std::uint8_t code, const DpiLimits& limits)
{
    if (limits.stageCount == 5 || IsFiveStageCode(code, limits))
        return (code & ~kDpiStepFlag) * kDpiUnit + kDpiUnit;
    if (code < kDpiTableCodes)
        return limits.table ? (*limits.table)[code] : 0;
    return (code - kDpiTableCodes) * kDpiUnit + kDpiUnit;
}

std::uint8_t CodeForTypedDpi(int dpi, const DpiLimits& limits)
{
    // A 5-stage device keeps steps, not table codes: the table code of 1200 DPI (10) would be
    // read back as step 10, 2200 DPI.
    if (limits.stageCount == 5)
        return static_cast<std::uint8_t>(kDpiStepFlag | StepOfDpi(dpi, limits));
    return static_cast<std::uint8_t>(CodeOfDpi(ClampDpi(dpi, limits), limits));
}

bool IsFiveStageCode(std::uint8_t code, const DpiLimits& limits)
{
    return limits.stageCount != 5 && (code & kDpiStepFlag) != 0
        && (limits.maxStep <= 0 || code - kDpiTableCodes >= limits.maxStep);
}

int DpiTrackMaximum(const DpiLimits& limits)
{
    if (limits.maxStep > 0)
        return limits.maxStep - 1;
    // Without a maximum step, a 5-stage mouse's steps reach the largest value of its table.
    int last = limits.stageCount - 1;
    if (limits.stageCount == 5 && limits.table) {
        for (const std::uint16_t dpi : *limits.table)
            last = std::max(last, std::min((dpi - kDpiUnit) / kDpiUnit, int(kDpiStepMask)));
    }
    return last;
}

std::uint8_t CodeOfTrackPosition(int position, const DpiLimits& limits)
{
    // A control ranged wider than the mouse's range, to show a stage's value, keeps that value.
    position = std::clamp(position, 0, limits.stageCount == 5 ? int(kDpiStepMask) : 0xFF);
    if (limits.stageCount == 5)
        return static_cast<std::uint8_t>(kDpiStepFlag | position);
    // 6/8 stages: with a maximum step the positions are steps, so the code is that step's DPI
    // (a table entry when one matches); without one the positions are the codes themselves.
    if (limits.maxStep > 0)
        return static_cast<std::uint8_t>(CodeOfDpi(position * kDpiUnit + kDpiUnit, limits));
    return static_cast<std::uint8_t>(position);
}

int TrackPositionOfCode(std::uint8_t code, const DpiLimits& limits)
{
    if (limits.stageCount == 5)
        return code & ~kDpiStepFlag;
    if (limits.maxStep > 0)
        return StepOfDpi(DpiOfCode(code, limits), limits);
    return code;
}
