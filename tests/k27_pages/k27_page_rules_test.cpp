// The rules behind the DPI and backlight pages, as tables: what a DPI code shows, the code a typed
// value or a track position becomes, and which lighting controls an effect enables.
#include "device/k27/k27_backlight.h"
#include "device/k27/k27_dpi.h"

#include <gtest/gtest.h>

namespace {

constexpr std::array<std::uint16_t, 5> kTable{400, 800, 1600, 3200, 6400};

DpiLimits limits(int stages, int maxStep, bool table = true)
{
    return DpiLimits{stages, maxStep, table ? &kTable : nullptr};
}

}  // namespace

TEST(K27DpiRules, CodesShowTheirDpi)
{
    struct Case {
        int stages, maxStep;
        bool table;
        std::uint8_t code;
        int dpi;
    };
    const Case cases[] = {
        {5, 0, true, 0x05, 1200},   // a step without bit 7 is still the step
        {5, 0, true, 0x85, 1200},
        {5, 25, true, 0x80, 200},
        {5, 25, true, 0x98, 5000},
        {6, 25, true, 2, 1600},     // codes 0-4: the mouse's table
        {8, 25, true, 4, 6400},
        {6, 25, false, 2, 0},       // ... not received yet
        {6, 25, true, 5, 200},      // codes from 5: steps
        {8, 25, true, 10, 1200},
        {8, 0, true, 0x87, 1600},   // the factory profile's 5-stage codes on an 8-stage mouse
        {6, 25, true, 0x9F, 6400},
        {6, 0, false, 0x81, 400},
        {6, 200, true, 0x87, 26200},  // within a maximum step that reaches it: a step code
    };
    for (const Case& c : cases)
        EXPECT_EQ(DpiOfCode(c.code, limits(c.stages, c.maxStep, c.table)), c.dpi)
            << c.stages << " stages, code " << int(c.code);
    EXPECT_EQ(NormalisedFiveStageCode(0x05), 0x85);
    EXPECT_EQ(NormalisedFiveStageCode(0x85), 0x85);
}

TEST(K27DpiRules, HelpersClampRoundAndMatchTheTable)
{
    const DpiLimits l = limits(6, 25);
    struct Case {
        int dpi, clamped, step, code;
    };
    const Case cases[] = {
        {-1, 200, 0, 5},      // not a number
        {199, 200, 0, 5},
        {1299, 1299, 5, 10},  // rounds to 1200
        {1300, 1300, 6, 11},  // rounds to 1400
        {1600, 1600, 7, 2},   // a table entry wins
        {5000, 5000, 24, 29},
        {9999, 5200, 24, 29}, // clamped to 25 x 200 + 200, the step stays below 25
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampDpi(c.dpi, l), c.clamped) << c.dpi;
        EXPECT_EQ(StepOfDpi(c.dpi, l), c.step) << c.dpi;
        EXPECT_EQ(CodeOfDpi(c.dpi, l), c.code) << c.dpi;
    }
    // Without a maximum step every value clamps to 200: no steps, and code 0.
    EXPECT_EQ(ClampDpi(1200, limits(6, 0)), 200);
    EXPECT_EQ(StepOfDpi(1200, limits(6, 0)), 0);
    EXPECT_EQ(CodeOfDpi(800, limits(6, 0)), 0);
}

TEST(K27DpiRules, TypedValuesAndTrackPositionsBecomeCodesTheDeviceReadsBack)
{
    struct Case {
        int stages, maxStep, typed;
        std::uint8_t code;
    };
    const Case typed[] = {
        {5, 25, 1200, 0x85},  // a 5-stage mouse keeps steps: 1200 DPI is step 5, not code 10
        {5, 25, 100, 0x80},
        {5, 25, 99999, 0x98},
        {6, 25, 1200, 10},
        {8, 25, 3200, 3},
    };
    for (const Case& c : typed) {
        const DpiLimits l = limits(c.stages, c.maxStep);
        EXPECT_EQ(CodeForTypedDpi(c.typed, l), c.code) << c.stages << " stages, " << c.typed;
        // What the page then shows is the typed value rounded to a step.
        EXPECT_EQ(DpiOfCode(CodeForTypedDpi(c.typed, l), l), std::clamp((c.typed + 100) / 200 * 200, 200, 5000));
    }
    // Track ranges: 0 .. maxStep - 1, or 0 .. stages - 1 without a maximum step.
    EXPECT_EQ(DpiTrackMaximum(limits(5, 25)), 24);
    EXPECT_EQ(DpiTrackMaximum(limits(8, 0)), 7);
    // Without a maximum step a 5-stage mouse's steps reach its table's largest value (6400).
    EXPECT_EQ(DpiTrackMaximum(limits(5, 0)), 31);
    EXPECT_EQ(DpiTrackMaximum(limits(5, 0, false)), 4);
    // A position past the range (a control ranged to show its stage's value) keeps its code.
    EXPECT_EQ(CodeOfTrackPosition(40, limits(5, 0)), 0x80 | 40);
    // A position and the code it stores show at that same position again.
    for (int stages : {5, 6, 8})
        for (int maxStep : {0, 25})
            for (int pos = 0; pos <= DpiTrackMaximum(limits(stages, maxStep)); ++pos) {
                const DpiLimits l = limits(stages, maxStep);
                EXPECT_EQ(TrackPositionOfCode(CodeOfTrackPosition(pos, l), l), pos)
                    << stages << " stages, max step " << maxStep << ", position " << pos;
            }
}

TEST(K27BacklightRules, EffectsEnableTheirControls)
{
    const std::uint32_t basic[kBasicColourCount] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                                   0xFF00FF, 0xFFFF00, 0xFFFFFF, 0x808080};
    struct Case {
        bool on;
        std::uint8_t effect;
        int index;
        bool speed, colours, components;
        std::uint32_t current;
    };
    const Case cases[] = {
        {true, 0, 1, true, true, true, 0x00FF00},              // Breathe
        {true, 1, 1, false, true, true, 0x00FF00},             // All light, one colour: no speed
        {true, 1 | 0x80, 8, true, true, false, kNoColour},     // All light, multi-colour: speed
        {true, 2, 1, true, false, false, kNoColour},           // DPI (Breathe): stage colours
        {true, 3, 1, false, false, false, kNoColour},          // DPI: nothing but brightness
        {true, 3 | 0x80, 8, false, false, false, kNoColour},
        {true, 4, 8, true, true, true, kNoColour},             // index 8 without the multi bit
        {false, 0, 1, false, false, false, kNoColour},         // off: all disabled
    };
    for (const Case& c : cases) {
        const BacklightControls got = BacklightControlsFor(c.on, c.effect, c.index, basic);
        EXPECT_EQ(got.effect, c.on) << int(c.effect);
        EXPECT_EQ(got.speed, c.speed) << int(c.effect);
        EXPECT_EQ(got.colours, c.colours) << int(c.effect);
        EXPECT_EQ(got.components, c.components) << int(c.effect);
        EXPECT_EQ(got.current, c.current) << int(c.effect);
        EXPECT_EQ(got.spectrum, c.colours && c.index == 8) << int(c.effect);
    }
}

TEST(K27BacklightRules, AColourOutsideTheBasicOnesTakesTheFirstPlace)
{
    const std::uint32_t basic[kBasicColourCount] = {1, 2, 3, 4, 5, 6, 7, 3};
    bool replace = true;
    EXPECT_EQ(ColourIndexFor(3, false, basic, &replace), 2);  // the first equal one
    EXPECT_FALSE(replace);
    EXPECT_EQ(ColourIndexFor(0x123456, false, basic, &replace), 0);
    EXPECT_TRUE(replace);
    EXPECT_EQ(ColourIndexFor(3, true, basic, &replace), 8);  // multi-colour
    EXPECT_EQ(LightEffectTextId(3), 248);
    EXPECT_EQ(LightEffectTextId(6), -1);
}
