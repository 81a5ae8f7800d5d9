// Skins of arbitrary item lines, kinds and mouse steps: drawing and hit testing must stay inside
// every picture (the Over picture here is smaller than Normal on purpose).
//
// Input: line 1 = operation bytes, the other lines = BUTTONPOS item lines.
#include "skin_fuzz_rig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTemporaryDir* dir = skin_fuzz::Folder();
    if (size > 4096)
        return 0;
    skin_fuzz::Ops ops;
    // One image for the whole run, handed to every skin (a skin made on no form shows nothing).
    static SkinImage* image = new SkinImage(nullptr);
    skin_fuzz::SkinPtr skin = skin_fuzz::BuildSkin(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                                                   "over.bmp", ops, nullptr, image,
                                                   [](TSkin*, TSkinButton*) {});
    if (!skin)
        return 0;
    int i = 0;
    for (const auto& item : skin->items()) {
        const int a = ops.at(i++), b = ops.at(i++), c = ops.at(i++);
        skin_fuzz::ChangeItem(*skin, item->name, a, b, c);
    }
    for (int step = 0; step < 24; ++step) {
        const int x = ops.at(i++) % 90 - 10, y = ops.at(i++) % 70 - 10;
        skin->HandleMouse(x, y, ops.at(i++) & 1, true);
    }
    skin->RedrawItems(QString(), true);
    skin->MouseLeave();
    return 0;
}
