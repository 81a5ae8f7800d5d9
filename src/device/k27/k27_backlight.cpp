/*
 * Works out from the lighting state passed in which controls the backlight page offers and which
 * colour it shows, and maps effects to text numbers and colours to palette positions. Nothing is
 * kept between calls, so equal input gives an equal answer.
 */
#include "device/k27/k27_backlight.h"

#include <iterator>

namespace {

constexpr int kEffectTextIds[kLightEffectCount] = {128, 127, 249, 248, 286, 287};

}  // namespace

int LightEffectTextId(int effect)
{
    return effect >= 0 && effect < kLightEffectCount ? kEffectTextIds[effect] : -1;
}

BacklightControls BacklightControlsFor(bool lightOn, std::uint8_t lightEffect, int colourIndex,
                                       const std::uint32_t (&basic)[kBasicColourCount])
{
    // The byte holds two values: 0x84 gives effect 4 with multi-colour on.
    const int effect = lightEffect & kLightEffectMask;
    const bool multi = (lightEffect & kLightMultiColour) != 0;
    BacklightControls c;
    c.effect = lightOn;
    // Effect 1 ("All light") moves only in multi-colour; effect 3 ("DPI") never moves.
    c.speed = lightOn && (effect == 1 ? multi : effect != 3);
    // The two DPI effects show the stage colours, not one of their own.
    c.colours = lightOn && effect != 2 && effect != 3;
    c.components = c.colours && !multi;
    const bool single = !multi && colourIndex >= 0 && colourIndex < kBasicColourCount;
    c.current = c.colours && single ? basic[colourIndex] : kNoColour;
    c.spectrum = c.colours && colourIndex >= kMultiColourIndex;
    return c;
}

int ColourIndexFor(std::uint32_t colour, bool multi, const std::uint32_t (&basic)[kBasicColourCount],
                   bool* replaceFirst)
{
    int found = -1;
    for (int i = 0; i < kBasicColourCount && found < 0; ++i)
        if (basic[i] == colour)
            found = i;
    // The search runs before multi is looked at, so a missing match is reported for multi-colour
    // as well.
    if (replaceFirst)
        *replaceFirst = found < 0;
    if (multi)
        return kMultiColourIndex;
    return found < 0 ? 0 : found;
}
