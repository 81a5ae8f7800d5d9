// The settings qtx-k27ctl reads and changes, in the words of the command line: report rates,
// lighting effects by name, DPI values of the stages and colours as RRGGBB. Plain functions on the
// profile record, the same encodings the pages use.
#pragma once

#include "formats/k27/profile_record.h"
#include "formats/macro/macro_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Report rate in Hz (125, 250, 500, 1000) to its settings code, and back (0 for an unknown code).
std::optional<std::uint8_t> RateCode(long hz);
int RateHz(std::uint8_t code);

// Lighting effects 0-5 by their names ("breathe", "all-light", "dpi-breathe", "dpi", "marquee",
// "streamer"; case and the separator " ", "-" or "_" do not matter) or number.
std::optional<int> EffectNumber(const std::string& name);
// The effect's name as the command line writes it; "effect-N" for numbers without a name.
std::string EffectName(int number);
// Every effect name, comma-separated, for help texts.
std::string EffectNames();

// The DPI reported by the mouse for its stages 0-4 when it sent them (6- and 8-stage mice).
struct DpiContext {
    int stageCount = 5;  // 5, 6 or 8
    int maxStep = 0;     // 0: the mouse named no maximum
    const std::array<std::uint16_t, 5>* table = nullptr;  // null until the mouse sent it
};
// DPI of a stage's code.
int DpiOfCode(std::uint8_t code, const DpiContext& context);
// Highest DPI a stage can be set to.
int MaxDpi(const DpiContext& context);
// The code for `dpi` (rounded to a multiple of 200 as the DPI page does); nullopt when the value
// lies outside 200..MaxDpi.
std::optional<std::uint8_t> CodeOfDpi(long dpi, const DpiContext& context);

// "RRGGBB" (with or without a leading '#') to red, green, blue.
bool ParseColour(const std::string& text, std::array<std::uint8_t, 3>& rgb);
std::string ColourText(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// The single colour of the lighting: stored in the settings, multi-colour off, and the colour
// index of the backlight page follows (the first basic colour that equals it, else basic colour 0
// takes it).
void SetLightColour(ProfileRecord& record, const std::array<std::uint8_t, 3>& rgb);

// Brightness 0 (dim) - 2 (bright) and speed 0 (fast) - 3 (slow), the steps of the backlight
// page's track bars.
bool ParseBrightness(const std::string& text, std::uint8_t& value);
bool ParseSpeed(const std::string& text, std::uint8_t& value);

// Key functions by the stable names of the command line ("left-click", "dpi-up", "off", ...):
// every row of the button-function catalogue. Some take arguments (FunctionArguments): "macro
// NAME", "launch PATH", "text TEXT", and the functions the program builds in its macro window,
// "combo KEYS", "key-repeat KEY SPEED TIMES", "click-repeat BUTTON SPEED TIMES".
struct FunctionName {
    const char* name;
    int row;  // catalogue row
};
std::span<const FunctionName> FunctionNames();
// The catalogue row of a name (case, and "_" or " " for "-", do not matter); nullopt for none.
std::optional<int> FunctionRow(const std::string& name);
// The name of a key's function (by its function code); "unnamed" when no row has its code.
std::string FunctionNameOf(const ActionBlock& block);
// The arguments of a row's function as the help writes them ("NAME", "KEY SPEED TIMES"), empty
// for none.
std::string FunctionArguments(int row);
