// The command line's words: options, rates, effects, DPI values and colours.
#include "ctl/ctl_options.h"
#include "ctl/ctl_settings.h"

#include <gtest/gtest.h>

TEST(CtlOptionsTest, OptionsAnywhereAndBadOnesRefused)
{
    // The options sit between the words on purpose: -d takes the word after it as its value, and
    // the remaining words keep their order.
    CtlRequest r;
    std::string error;
    ASSERT_TRUE(ParseCtlArguments({"set", "-d", "1", "rate", "--json", "1000"}, r, error)) << error;
    EXPECT_EQ(r.words, (std::vector<std::string>{"set", "rate", "1000"}));
    EXPECT_EQ(r.device, 1);
    EXPECT_TRUE(r.json);

    // In turn: a value missing, one that is no number, one out of range, and an unknown option.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"list", "-d"},
                                                {"list", "-d", "x"},
                                                {"list", "-d", "32"},
                                                {"list", "--frobnicate"}}) {
        CtlRequest ignored;
        EXPECT_FALSE(ParseCtlArguments(bad, ignored, error)) << bad.back();
    }
}

TEST(CtlSettingsTest, RatesEffectsAndColours)
{
    // Code times rate gives 1000, so 250 Hz is code 4; a code without a rate, such as 3, yields 0.
    EXPECT_EQ(RateCode(1000), 1);
    EXPECT_EQ(RateCode(125), 8);
    EXPECT_FALSE(RateCode(300));
    EXPECT_EQ(RateHz(4), 250);
    EXPECT_EQ(RateHz(3), 0);

    // Names match in other letter case and with a space or underscore between words; the number
    // itself works too.
    EXPECT_EQ(EffectNumber("Marquee"), 4);
    EXPECT_EQ(EffectNumber("dpi breathe"), 2);
    EXPECT_EQ(EffectNumber("ALL_LIGHT"), 1);
    EXPECT_EQ(EffectNumber("3"), 3);
    EXPECT_FALSE(EffectNumber("rainbow"));
    EXPECT_EQ(EffectName(5), "streamer");

    std::array<std::uint8_t, 3> rgb{};
    ASSERT_TRUE(ParseColour("#00ff80", rgb));
    EXPECT_EQ(rgb, (std::array<std::uint8_t, 3>{0x00, 0xFF, 0x80}));
    EXPECT_FALSE(ParseColour("00ff8", rgb));
    EXPECT_FALSE(ParseColour("00fg80", rgb));
}

TEST(CtlSettingsTest, ColourFollowsTheBasicColours)
{
    ProfileRecord record;
    ResetProfileRecord(record, 0);
    // 0x82 is effect 2 with the top bit set; choosing one colour clears that bit and keeps the
    // effect.
    record.settings.lightEffect = 0x82;  // multi-colour
    SetLightColour(record, {0x00, 0xFF, 0x00});  // green is basic colour 3
    EXPECT_EQ(record.settings.lightEffect, 0x02);
    EXPECT_EQ(record.colourIndex.get(), 3);
    // A match only moves the index, so colour 0 keeps its value.
    EXPECT_EQ(record.basicColours[0].get(), 0x0000FFu);

    SetLightColour(record, {0x12, 0x34, 0x56});  // no basic colour: colour 0 takes it
    EXPECT_EQ(record.colourIndex.get(), 0);
    // Red is the low byte here, so 12 34 56 reads 0x563412, while lightColour keeps the order red,
    // green, blue.
    EXPECT_EQ(record.basicColours[0].get(), 0x563412u);
    EXPECT_EQ(record.settings.lightColour, (std::array<std::uint8_t, 3>{0x12, 0x34, 0x56}));
}

TEST(CtlSettingsTest, DpiCodes)
{
    const std::array<std::uint16_t, 5> table{400, 800, 1600, 3200, 6400};
    struct Case {
        DpiContext context;
        long dpi;
        int code;  // -1: refused
        int shown;
    } cases[] = {
        {{5, 0, nullptr}, 1000, 0x84, 1000},
        {{5, 0, nullptr}, 1050, 0x84, 1000},   // rounded to a multiple of 200
        {{5, 0, nullptr}, 150, -1, 0},
        {{5, 25, nullptr}, 5000, 0x98, 5000},
        {{5, 25, nullptr}, 5200, -1, 0},       // above the reported maximum
        {{6, 0, &table}, 1600, 2, 1600},       // a value the mouse reported
        {{6, 0, &table}, 1800, -1, 0},         // no maximum: only the reported values
        {{8, 30, &table}, 1800, 5 + 8, 1800},  // a step
    };
    for (const Case& c : cases) {
        const std::optional<std::uint8_t> code = CodeOfDpi(c.dpi, c.context);
        if (c.code < 0) {
            EXPECT_FALSE(code) << c.dpi;
            continue;
        }
        ASSERT_TRUE(code) << c.dpi;
        EXPECT_EQ(*code, c.code) << c.dpi;
        EXPECT_EQ(DpiOfCode(*code, c.context), c.shown) << c.dpi;
    }
    // A 6- or 8-stage mouse with the factory profile's 5-stage codes shows their DPI, as the page.
    EXPECT_EQ(DpiOfCode(0x81, DpiContext{8, 0, &table}), 400);
    EXPECT_EQ(DpiOfCode(0x9F, DpiContext{6, 30, &table}), 6400);
}
