// "customDefineColor.txt": any text gives 16 slots, and the first 16 lines are the slots.
#include "formats/colour/custom_colours.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

// Reads the input as colour text, joins the resulting lines with CRLF ends and reads them again,
// aborting unless both readings give the same slot colours.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CustomColours colours = CustomColoursFromText(std::string_view(reinterpret_cast<const char*>(data), size));
    // More lines than slots may come back, but fewer would leave a slot without its line.
    if (colours.lines.size() < kCustomColourSlots)
        std::abort();
    std::string text;
    for (const auto& line : colours.lines)
        text += line + "\r\n";
    const CustomColours again = CustomColoursFromText(text);
    if (again.slotColours != colours.slotColours)
        std::abort();
    return 0;
}
