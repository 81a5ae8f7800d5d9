// Picture files of arbitrary bytes through both loaders (libjpeg and the bitmap reader): a broken
// picture is no picture, never a crash or an ended process.
#include "skin/jpeg_decoder.h"
#include "skin/picture_file.h"

#include <QByteArray>
#include <QGuiApplication>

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
        const QImage picture = DecodePictureBytes(bytes, jpeg);
        if (!picture.isNull() && (picture.format() != QImage::Format_BGR888 || picture.width() <= 0))
            __builtin_trap();
    }
    return 0;
}
