// The K27's lighting as the backlight page shows it: effect names and which controls an effect
// enables. Plain rules without GUI, shared by the page and its tests.
#pragma once

#include <cstdint>

inline constexpr int kLightEffectCount = 6;
inline constexpr int kBrightnessSteps = 3;  // 0 dim - 2 bright
inline constexpr int kSpeedSteps = 4;       // 0 fast - 3 slow (the page's track runs reversed)
inline constexpr std::uint8_t kLightEffectMask = 0x7F;
inline constexpr std::uint8_t kLightMultiColour = 0x80;
inline constexpr int kBasicColourCount = 8;
inline constexpr int kMultiColourIndex = 8;
inline constexpr std::uint32_t kNoColour = 0x80000000u;

// Text number of an effect's name (0 Breathe, 1 All light, 2 DPI (Breathe), 3 DPI, 4 Marquee,
// 5 Streamer); -1 for an unknown effect.
int LightEffectTextId(int effect);

// What the page enables for a lighting state.
struct BacklightControls {
    bool effect = false;       // the effect button, brightness
    bool speed = false;        // the speed track bar
    bool colours = false;      // the nine colour buttons and the preview
    bool components = false;   // red/green/blue, the colour panel and bar
    std::uint32_t current = kNoColour;  // the colour the preview and the components show
    bool spectrum = false;     // the preview shows the hue spectrum (multi-colour)
};

// lightEffect byte: effect in bits 0-6, multi-colour in bit 7; colourIndex 0-7 a basic colour,
// 8 multi-colour; basic: the eight basic colours (0x00BBGGRR).
BacklightControls BacklightControlsFor(bool lightOn, std::uint8_t lightEffect, int colourIndex,
                                       const std::uint32_t (&basic)[kBasicColourCount]);

// The basic colour a single colour is shown as: the first equal one, else 0 (whose colour is then
// to be replaced by it). multi gives 8.
int ColourIndexFor(std::uint32_t colour, bool multi, const std::uint32_t (&basic)[kBasicColourCount],
                   bool* replaceFirst);

// 0x00BBGGRR from red, green, blue and back.
inline std::uint32_t ColourOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16);
}
inline std::uint8_t ColourComponent(std::uint32_t colour, int component)
{
    return static_cast<std::uint8_t>((colour >> (8 * component)) & 0xFF);
}
