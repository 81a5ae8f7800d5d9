// The colour chooser's record: what a caller (the DPI page) hands to the chooser and gets back on
// Ok, and what the preview hook receives. Packed, integers 32-bit signed unless one byte.
#pragma once

#include "formats/byte_fields.h"

#include <cstddef>
#include <cstdint>

struct ColorChoiceRecord {
    std::uint8_t customMode = 0;  // 0 standard colours (swatch), 1 custom colour
    LeU32 color;  // custom colour, 0x00BBGGRR
    std::uint8_t swatchIndex = 0;  // standard colour 0-28
    std::uint8_t extraSlotMode = 0;  // 1: user slot 9 stands for "no colour"
    std::uint8_t extraSlotChosen = 0;  // with extraSlotMode: slot 9 is chosen
    LeI32 callerTag;  // passed through to the preview and back
    std::uint8_t speedEnabled = 0;
    LeI32 speedMin;
    LeI32 speedMax;
    LeI32 speed;
    std::uint8_t brightnessEnabled = 0;
    LeI32 brightnessMin;
    LeI32 brightnessMax;
    LeI32 brightness;
    std::uint8_t directionShown = 0;  // the direction buttons are usable
    std::uint8_t directionVertical = 0;  // the direction area uses the up/down pictures
    std::uint8_t direction = 0;  // 0/1
    std::uint8_t playTimeEnabled = 0;
    std::uint8_t playTimeIsCount = 0;  // the play time counts repetitions instead of seconds
    LeI32 playTimeMin;
    LeI32 playTimeMax;
    LeI32 playTime;
};
static_assert(sizeof(ColorChoiceRecord) == 55);
static_assert(offsetof(ColorChoiceRecord, callerTag) == 8);
static_assert(offsetof(ColorChoiceRecord, speedEnabled) == 12);
static_assert(offsetof(ColorChoiceRecord, directionShown) == 38);
static_assert(offsetof(ColorChoiceRecord, playTime) == 51);
