#include "ctl/ctl_settings.h"

#include "ctl/ctl_options.h"
#include "device/k27/k27_backlight.h"
#include "device/k27/k27_dpi.h"
#include "formats/menu/function_catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

struct RateEntry {
    long hz;
    std::uint8_t code;  // settings byte 0
};
// In each row the code is 1000 / hz, so 125 Hz has code 8.
constexpr RateEntry kRates[] = {{1000, 1}, {500, 2}, {250, 4}, {125, 8}};

// Effect numbers as the backlight page orders its names.
constexpr const char* kEffectNames[] = {"breathe", "all-light", "dpi-breathe", "dpi", "marquee", "streamer"};

constexpr int kMaxStepCode = kDpiStepMask;  // 5-stage codes: step n in bits 0-6
constexpr std::uint8_t kStepFlag = kDpiStepFlag;
constexpr int kFirstStepCode = kDpiTableCodes;  // 6/8-stage codes: 0-4 the reported table, 5.. steps
constexpr std::uint8_t kMultiColour = 0x80;

// One name per catalogue row, in row order.
constexpr FunctionName kFunctionNames[] = {
    {"macro", kRowMacro},
    {"key-repeat", kRowKeyboardRepeat},
    {"click-repeat", kRowMouseRepeat},
    {"combo", kRowHotKey},
    {"left-click", 4},
    {"right-click", 5},
    {"middle-click", 6},
    {"back", 7},
    {"forward", 8},
    {"double-click", 9},
    {"tilt-left", 10},
    {"tilt-right", 11},
    {"fire-button", 12},
    {"scroll-up", 13},
    {"scroll-down", 14},
    {"open-player", 15},
    {"previous-track", 16},
    {"next-track", 17},
    {"play-pause", 18},
    {"stop", 19},
    {"mute", 20},
    {"volume-up", 21},
    {"volume-down", 22},
    {"copy", 23},
    {"cut", 24},
    {"new", 25},
    {"open", 26},
    {"paste", 27},
    {"print", 28},
    {"redo", 29},
    {"save", 30},
    {"select-all", 31},
    {"undo", 32},
    {"find", 33},
    {"my-computer", 34},
    {"www-home", 35},
    {"close-window", 36},
    {"maximise", 37},
    {"minimise", 38},
    {"show-desktop", 39},
    {"run", 40},
    {"calculator", 41},
    {"e-mail", 42},
    {"www-favourites", 43},
    {"www-forward", 44},
    {"www-back", 45},
    {"www-stop", 46},
    {"www-refresh", 47},
    {"www-search", 48},
    {"dpi-cycle", 49},
    {"dpi-up", 50},
    {"dpi-down", 51},
    {"rate-cycle", 52},
    {"rate-up", 53},
    {"rate-down", 54},
    {"fn", kRowShift},
    {"off", kRowButtonOff},
    {"windows-key", 57},
    {"alt-key", 58},
    {"ctrl-key", 59},
    {"shift-key", 60},
    {"open-driver", 61},
    {"profile-cycle", 62},
    {"profile-up", 63},
    {"profile-down", 64},
    {"launch", kRowAssignLaunch},
    {"text", kRowAssignString},
};
static_assert(std::size(kFunctionNames) == kCatalogueRows);

std::string normalised(const std::string& name)
{
    std::string out;
    // "DPI Breathe" and "dpi_breathe" both become "dpi-breathe". The cast to unsigned char is
    // needed because tolower is undefined for negative values.
    for (char c : name)
        out.push_back(c == ' ' || c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

int roundToUnit(long dpi)
{
    // Halves go up: 300 becomes 400, while 299 becomes 200.
    return static_cast<int>((dpi + kDpiUnit / 2) / kDpiUnit * kDpiUnit);
}

}  // namespace

std::optional<std::uint8_t> RateCode(long hz)
{
    for (const RateEntry& e : kRates)
        if (e.hz == hz)
            return e.code;
    return std::nullopt;
}

int RateHz(std::uint8_t code)
{
    for (const RateEntry& e : kRates)
        if (e.code == code)
            return static_cast<int>(e.hz);
    // Zero marks a code that is not in the table.
    return 0;
}

std::optional<int> EffectNumber(const std::string& name)
{
    // Accepts the name or its number, so "dpi" and "3" both give 3.
    const std::string wanted = normalised(name);
    for (int i = 0; i < static_cast<int>(std::size(kEffectNames)); ++i)
        if (wanted == kEffectNames[i] || wanted == std::to_string(i))
            return i;
    return std::nullopt;
}

std::string EffectName(int number)
{
    if (number >= 0 && number < static_cast<int>(std::size(kEffectNames)))
        return kEffectNames[number];
    return "effect-" + std::to_string(number);
}

std::string EffectNames()
{
    std::string out;
    for (const char* name : kEffectNames)
        out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

int DpiOfCode(std::uint8_t code, const DpiContext& context)
{
    // As the DPI page shows it.
    return DpiOfCode(code, DpiLimits{context.stageCount, context.maxStep, context.table});
}

int MaxDpi(const DpiContext& context)
{
    // A known maximum step overrides the stage count.
    if (context.maxStep > 0)
        return context.maxStep * kDpiUnit;
    if (context.stageCount == 5)
        return kMaxStepCode * kDpiUnit + kDpiUnit;
    // Without a maximum, a 6- or 8-stage mouse offers only the five values it reported.
    int best = 0;
    if (context.table)
        for (std::uint16_t v : *context.table)
            best = std::max<int>(best, v);
    return best;
}

std::optional<std::uint8_t> CodeOfDpi(long dpi, const DpiContext& context)
{
    if (dpi < kDpiUnit || dpi > MaxDpi(context))
        return std::nullopt;
    // Rounding up may pass the maximum, so the result is capped at the highest whole step: with a
    // maximum of 3300, 3300 rounds to 3400 and is cut to 3200.
    const int rounded = std::min(roundToUnit(dpi), MaxDpi(context) / kDpiUnit * kDpiUnit);
    if (context.stageCount == 5)
        return static_cast<std::uint8_t>(kStepFlag | (rounded - kDpiUnit) / kDpiUnit);
    // A reported value wins over a step code for the same DPI.
    if (context.table) {
        for (std::size_t i = 0; i < context.table->size(); ++i)
            if ((*context.table)[i] == rounded)
                return static_cast<std::uint8_t>(i);
    }
    if (context.maxStep == 0)
        return std::nullopt;
    // With maxStep 10, 1000 DPI is step 4 and becomes code 9, which DpiOfCode turns back into
    // 1000.
    return static_cast<std::uint8_t>(std::min((rounded - kDpiUnit) / kDpiUnit, context.maxStep - 1)
                                     + kFirstStepCode);
}

bool ParseColour(const std::string& text, std::array<std::uint8_t, 3>& rgb)
{
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#')
        hex.erase(0, 1);
    // The digits are checked before any conversion, so stoi cannot throw and rgb stays untouched
    // on failure.
    if (hex.size() != 6 || !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return false;
    for (int i = 0; i < 3; ++i)
        rgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::stoi(hex.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16));
    return true;
}

std::string ColourText(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", red, green, blue);
    return text;
}

void SetLightColour(ProfileRecord& record, const std::array<std::uint8_t, 3>& rgb)
{
    SettingsBlock& s = record.settings;
    s.lightColour = rgb;
    // Clears only the top bit; the effect number below it stays.
    s.lightEffect = static_cast<std::uint8_t>(s.lightEffect & ~kMultiColour);
    // Basic colours are Windows colours, 0x00BBGGRR.
    const std::uint32_t colour = rgb[0] | rgb[1] << 8 | static_cast<std::uint32_t>(rgb[2]) << 16;
    std::int32_t index = 0;
    auto found = std::find_if(record.basicColours.begin(), record.basicColours.end(),
                              [colour](const LeU32& c) { return c.get() == colour; });
    // A colour already in the list is selected where it is. Otherwise it overwrites the first
    // entry, and index stays 0 to point there.
    if (found != record.basicColours.end())
        index = static_cast<std::int32_t>(found - record.basicColours.begin());
    else
        record.basicColours[0].set(colour);
    record.colourIndex.set(index);
}

bool ParseBrightness(const std::string& text, std::uint8_t& value)
{
    long n = 0;
    if (!ParseNumber(text, 0, kBrightnessSteps - 1, n))
        return false;
    value = static_cast<std::uint8_t>(n);
    return true;
}

bool ParseSpeed(const std::string& text, std::uint8_t& value)
{
    long n = 0;
    if (!ParseNumber(text, 0, kSpeedSteps - 1, n))
        return false;
    value = static_cast<std::uint8_t>(n);
    return true;
}

std::span<const FunctionName> FunctionNames()
{
    return kFunctionNames;
}

std::optional<int> FunctionRow(const std::string& name)
{
    const std::string wanted = normalised(name);
    for (const FunctionName& f : kFunctionNames)
        if (wanted == f.name)
            return f.row;
    return std::nullopt;
}

std::string FunctionNameOf(const ActionBlock& block)
{
    for (const FunctionName& f : kFunctionNames)
        if (CatalogueBlock(f.row).functionCode == block.functionCode)
            return f.name;
    return "unnamed";
}

std::string FunctionArguments(int row)
{
    switch (row) {
    case kRowMacro: return "NAME";
    case kRowAssignLaunch: return "PATH";
    case kRowAssignString: return "TEXT";
    case kRowHotKey: return "KEYS";
    case kRowKeyboardRepeat: return "KEY SPEED TIMES";
    case kRowMouseRepeat: return "BUTTON SPEED TIMES";
    default: return {};
    }
}
