// Skins of arbitrary item lines, kinds and mouse steps: drawing and hit testing must stay inside
// every picture (the Over picture here is smaller than Normal on purpose).
//
// Input: line 1 = operation bytes, the other lines = BUTTONPOS item lines.
#include "skin/skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir* folder()
{
    static int argc = 1;
    static char name[] = "fuzz_skin_items";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        auto save = [d](const char* file, QSize size, QColor colour) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            image.setPixelColor(0, size.height() / 2, Qt::magenta);
            image.save(d->filePath(QLatin1String(file)), "BMP");
        };
        save("normal.bmp", {64, 48}, QColor(40, 40, 40));
        save("over.bmp", {20, 10}, QColor(100, 100, 100));
        save("down.bmp", {64, 48}, QColor(200, 200, 200));
        save("mask.bmp", {70, 50}, QColor(0, 0, 0));
        for (const char* arrow : {"up", "down", "left", "right"}) {
            save(qPrintable(QStringLiteral("scroll_arrow_%1.bmp").arg(QLatin1String(arrow))), {7, 5}, Qt::white);
            save(qPrintable(QStringLiteral("scroll_arrow_%1_dis.bmp").arg(QLatin1String(arrow))), {5, 7}, Qt::gray);
        }
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QTemporaryDir* dir = folder();
    if (size > 4096)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype firstBreak = input.indexOf('\n');
    const QByteArray ops = firstBreak < 0 ? input : input.left(firstBreak);
    QByteArray ini = "[SCREEN]\nNormal=normal.bmp\nOver=over.bmp\nDown=down.bmp\nDisable=over.bmp\n"
                     "ColorMask=down.bmp\n[BUTTONPOS]\n";
    if (firstBreak >= 0) {
        int index = 0;
        for (const QByteArray& line : input.mid(firstBreak + 1).split('\n'))
            ini += "I" + QByteArray::number(index++) + "=" + line.left(300) + "\n";
    }
    {
        QFile out(dir->filePath(QStringLiteral("skin.ini")));
        if (!out.open(QIODevice::WriteOnly))
            return 0;
        out.write(ini);
    }
    TSkin* skin = LoadSkin(dir->path() + QLatin1Char('/'), QStringLiteral("skin.ini"), nullptr, nullptr,
                           [](TSkin*, TSkinButton*) {});
    if (!skin)
        return 0;
    auto op = [&ops](int i) { return ops.isEmpty() ? 0 : static_cast<std::uint8_t>(ops[i % ops.size()]); };
    int i = 0;
    for (const auto& item : skin->items()) {
        const QString name = item->name;
        const int a = op(i++), b = op(i++), c = op(i++);
        switch (a % 9) {
        case 0: skin->MakeToggle(name, b % 3 - 1, c & 1); break;
        case 1: skin->MakeColorBox(name, b & 1); skin->SetSpectrum(name, c & 1); break;
        case 2: skin->MakeColorMask(name, 0, b); skin->SetItemColor(name, 0xFF, c, true); break;
        case 3: skin->MakeUDBox(name, b - 128, c, b, c & 1, QStringLiteral("t")); break;
        case 4: skin->MakeTrackBar(name, b % 20 - 10, c % 20, b, c & 1, true, b & 1, c % 7 - 3, b % 7 - 3, c % 9, b % 9, c & 2); break;
        case 5: skin->MakeProgress(name, b - 128, c, b, c % 101, b & 1, c & 1); skin->SetProgressPos(name, c - 10); break;
        case 6: skin->MakePicture(name, name); skin->ShowPicture(name, dir->path(), QStringLiteral("over.bmp")); break;
        case 7: skin->SetCaptionStyle(name, QStringLiteral("A rather long caption"), b % 3 - 1, 1 + c % 30, 0xFFFFFF, b & 15, c & 1, b & 2, c & 2); break;
        default: skin->SetItemImages(name, dir->path(), QStringLiteral("down.bmp"), QStringLiteral("over.bmp"), QString(), QString(), b & 1); break;
        }
        if (b & 4)
            skin->SetVisible(name, false);
        if (c & 4)
            skin->SetEnabled(name, false);
        if (b & 8)
            skin->SetChecked(name, true);
        if (c & 8 && skin->items().size() > 1)
            skin->LinkLabel(name, skin->items().front()->name, false, true, b & 16);
    }
    for (int step = 0; step < 24; ++step) {
        const int x = op(i++) % 90 - 10, y = op(i++) % 70 - 10;
        skin->HandleMouse(x, y, op(i++) & 1, true);
    }
    skin->RedrawItems(QString(), true);
    skin->MouseLeave();
    delete skin;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the skin's image
    return 0;
}
