// "customDefineColor.txt": the colour chooser's 16 user colour slots (A-P) as lines
// "ColorA=0000FF" (the 0x00BBGGRR value in upper-case hexadecimal, at least six digits), CRLF.
// Lines beyond the 16th are kept as they are.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kCustomColourFileName = "customDefineColor.txt";
inline constexpr std::size_t kCustomColourSlots = 16;
inline constexpr std::int32_t kEmptyColourSlot = -1;

struct CustomColours {
    std::array<std::int32_t, kCustomColourSlots> slotColours{};  // 0x00BBGGRR, or -1 for an empty slot
    std::vector<std::string> lines;  // the file's lines; the first 16 hold the slots
};

// The default colour of slot 0-15: red, orange, yellow, green, blue, cyan, magenta, white, then 0.
std::int32_t DefaultCustomColour(std::size_t slot);

// Reads the file. A slot whose line is missing, has no value, has another key than "Color" and
// its letter (case-sensitive), or holds FFFFFFFF gets its default. The first 16 lines are then
// rewritten from the slots.
CustomColours ReadCustomColours(const std::filesystem::path& path);
// The same from the file's text.
CustomColours CustomColoursFromText(std::string_view text);
// Rewrites the first 16 lines from the slots and saves every line with CRLF, atomically.
bool WriteCustomColours(const std::filesystem::path& path, CustomColours& colours);
