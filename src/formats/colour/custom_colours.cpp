#include "formats/colour/custom_colours.h"

#include "platform/files/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

constexpr std::size_t kMaxColourFileBytes = 1u << 20;

// An empty slot, -1, prints as the eight digits FFFFFFFF; CustomColoursFromText turns that value
// into the slot's default when the text is read again.
std::string slotLine(std::size_t slot, std::int32_t colour)
{
    char text[32];
    std::snprintf(text, sizeof text, "Color%c=%06X", static_cast<char>('A' + slot), static_cast<unsigned>(colour));
    return text;
}

// "key=hex" as a scan of "%[^=]=%X" reads it: a non-empty key, '=', then a hexadecimal number
// (leading blanks, a sign and "0x" allowed).
std::optional<std::pair<std::string, std::uint32_t>> scanLine(const std::string& line)
{
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
        return std::nullopt;
    const char* start = line.c_str() + equals + 1;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(start, &end, 16);
    if (end == start)
        return std::nullopt;
    // Only the low 32 bits are kept, so 1000000FF becomes 000000FF; a number too large for 64 bits
    // gives FFFFFFFF, which the caller takes as no colour.
    return std::make_pair(line.substr(0, equals), static_cast<std::uint32_t>(errno == ERANGE ? ~0ull : value));
}

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end;
        if (start < text.size() && text[start] == '\r')
            ++start;
        if (start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

void rewriteSlotLines(CustomColours& colours)
{
    // A short file gains its missing slot lines here; the vector is never shrunk, which would drop
    // the surplus lines.
    if (colours.lines.size() < kCustomColourSlots)
        colours.lines.resize(kCustomColourSlots);
    for (std::size_t j = 0; j < kCustomColourSlots; ++j)
        colours.lines[j] = slotLine(j, colours.slotColours[j]);
}

}  // namespace

std::int32_t DefaultCustomColour(std::size_t slot)
{
    static constexpr std::int32_t kDefaults[8] = {0x0000FF, 0x007FFF, 0x00FFFF, 0x00FF00,
                                                  0xFF0000, 0xFFFF00, 0xFF00FF, 0xFFFFFF};
    return slot < 8 ? kDefaults[slot] : 0;
}

CustomColours ReadCustomColours(const std::filesystem::path& path)
{
    const auto bytes = ReadFileBytes(path, kMaxColourFileBytes);
    if (!bytes)
        return CustomColoursFromText({});
    return CustomColoursFromText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

CustomColours CustomColoursFromText(std::string_view text)
{
    CustomColours colours;
    colours.lines = splitLines(text);
    for (std::size_t j = 0; j < kCustomColourSlots; ++j) {
        colours.slotColours[j] = DefaultCustomColour(j);
        if (j >= colours.lines.size())
            continue;
        const auto scanned = scanLine(colours.lines[j]);
        const std::string key = std::string("Color") + static_cast<char>('A' + j);
        // The key must match the line's position: ColorB=00FF00 on the first line is ignored, and
        // slot A keeps its default.
        if (scanned && scanned->first == key && scanned->second != 0xFFFFFFFFu)
            colours.slotColours[j] = static_cast<std::int32_t>(scanned->second);
    }
    rewriteSlotLines(colours);
    return colours;
}

bool WriteCustomColours(const std::filesystem::path& path, CustomColours& colours)
{
    rewriteSlotLines(colours);
    std::string text;
    for (const std::string& line : colours.lines)
        text += line + "\r\n";
    return WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
