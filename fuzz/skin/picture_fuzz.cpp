// Picture files of arbitrary bytes through both loaders (libjpeg and the bitmap reader): a broken
// picture is no picture, never a crash or an ended process; a picture's rows lie inside it, and it
// cuts to the size asked for.
#include "skin/jpeg_decoder.h"
#include "skin/picture_file.h"

#include <QByteArray>
#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_skin_picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size > (1 << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const bool jpeg : {true, false}) {
        PictureRows rows;
        if (!rows.decode(bytes, jpeg))
            continue;
        const int width = rows.width(), height = rows.height();
        if (width <= 0 || height <= 0)
            __builtin_trap();
        // Every row lies inside what was decoded: its first and last byte can be read.
        volatile uchar sink = 0;
        for (int y = 0; y < height; ++y)
            sink = sink + rows.row(y)[0] + rows.row(y)[3 * static_cast<qsizetype>(width) - 1];
        // A picture cut to a small size, as skins cut theirs (a whole copy of a large picture
        // would only cost time).
        const int cutWidth = 1 + static_cast<int>(size % 61), cutHeight = 1 + static_cast<int>(size / 61 % 53);
        const QImage picture = rows.toImage(cutWidth, cutHeight);
        if (picture.format() != QImage::Format_BGR888 || picture.width() != std::min(width, cutWidth)
            || picture.height() != std::min(height, cutHeight))
            __builtin_trap();
    }
    return 0;
}
