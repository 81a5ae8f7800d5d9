// What the skin fuzz targets share: the application, a folder of small pictures (in memory, on
// /dev/shm, when there is one), the skin built from an input's text (never written to a file),
// and the item operations the input's bytes choose.
//
// Input: line 1 = operation bytes, the other lines = BUTTONPOS item lines.
#pragma once

#include "skin/skin.h"
#include "skin/skin_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace skin_fuzz {

// The folder of pictures (made once, with the application, on the first call).
inline QTemporaryDir* Folder()
{
    static int argc = 1;
    static char name[] = "fuzz_skin";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLoggingCategory::setFilterRules(QStringLiteral("qtx.skin.debug=false"));
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QTemporaryDir* dir = [] {
        auto* d = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
            ? new QTemporaryDir(QStringLiteral("/dev/shm/fuzz_skin-XXXXXX"))
            : new QTemporaryDir;
        auto save = [d](const char* file, QSize size, QColor colour) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            image.setPixelColor(0, size.height() / 2, Qt::magenta);
            image.setPixelColor(size.width() - 1, 0, Qt::white);
            image.save(d->filePath(QLatin1String(file)), "BMP");
        };
        save("normal.bmp", {64, 48}, QColor(40, 40, 40));
        save("over.bmp", {20, 10}, QColor(100, 100, 100));  // smaller than Normal on purpose
        save("down.bmp", {64, 48}, QColor(200, 200, 200));
        save("mask.bmp", {70, 50}, QColor(0, 0, 0));
        save("small.bmp", {6, 4}, QColor(250, 240, 245));
        save("large_over.bmp", {64, 48}, QColor(120, 90, 60));
        for (const char* arrow : {"up", "down", "left", "right"}) {
            save(qPrintable(QStringLiteral("scroll_arrow_%1.bmp").arg(QLatin1String(arrow))), {7, 5}, Qt::white);
            save(qPrintable(QStringLiteral("scroll_arrow_%1_dis.bmp").arg(QLatin1String(arrow))), {5, 7}, Qt::gray);
        }
        return d;
    }();
    return dir;
}

// The operation bytes (line 1 of the input); byte i wraps around, 0 when there are none.
struct Ops {
    QByteArray bytes;
    int at(int i) const { return bytes.isEmpty() ? 0 : static_cast<std::uint8_t>(bytes[i % bytes.size()]); }
};

// Deletes a skin, then delivers what it and its widgets posted, as the event loop would: events
// left in the queue pile up input after input, and every later delivery walks them all.
struct SkinDeleter {
    void operator()(TSkin* skin) const
    {
        delete skin;
        QCoreApplication::sendPostedEvents();
    }
};
using SkinPtr = std::unique_ptr<TSkin, SkinDeleter>;

// The skin "skin.ini" of the folder, its text made from the input's item lines, with the given
// Over picture, on form (may be null) in image (made by the skin when null), calling onItemEvent;
// sets the operation bytes. Null when it cannot be built.
inline SkinPtr BuildSkin(const QByteArray& input, const QByteArray& overPicture, Ops& ops, QWidget* form,
                         SkinImage* image, TSkinItemEvent onItemEvent)
{
    const qsizetype firstBreak = input.indexOf('\n');
    ops.bytes = firstBreak < 0 ? input : input.left(firstBreak);
    QByteArray ini = "[SCREEN]\nNormal=normal.bmp\nOver=" + overPicture +
                     "\nDown=down.bmp\nDisable=over.bmp\nColorMask=down.bmp\n[BUTTONPOS]\n";
    if (firstBreak >= 0) {
        int index = 0;
        for (const QByteArray& line : input.mid(firstBreak + 1).split('\n'))
            ini += "I" + QByteArray::number(index++) + "=" + line.left(300) + "\n";
    }
    const QString folder = Folder()->path() + QLatin1Char('/');
    // The pictures' files read once, for every skin of the run.
    static const SkinMemoryFiles pictures = [&folder] {
        SkinMemoryFiles files;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile file(folder + name);
            if (file.open(QIODevice::ReadOnly))
                files.insert(folder + name, file.readAll());
        }
        return files;
    }();
    std::unique_ptr<SkinFiles> files = ReadSkinFiles(folder, QStringLiteral("skin.ini"),
                                                     std::string_view(ini.constData(), static_cast<std::size_t>(ini.size())),
                                                     pictures, 0, 0, nullptr,
                                                     SkinScaleFor(qApp->devicePixelRatio()));
    return SkinPtr(LoadSkin(std::move(files), form, image, std::move(onItemEvent)));
}

// Makes the named item one kind of control, or gives it pictures, and sets its states, as the
// bytes a, b, c choose.
inline void ChangeItem(TSkin& skin, const QString& name, int a, int b, int c)
{
    const QString folder = Folder()->path();
    switch (a % 9) {
    case 0: skin.MakeToggle(name, b % 3 - 1, c & 1); break;
    case 1: skin.MakeColorBox(name, b & 1); skin.SetSpectrum(name, c & 1); break;
    case 2: skin.MakeColorMask(name, 0, b); skin.SetItemColor(name, 0xFF, c, true); break;
    case 3: skin.MakeUDBox(name, b - 128, c, b, c & 1, QStringLiteral("t")); break;
    case 4: skin.MakeTrackBar(name, b % 20 - 10, c % 20, b, c & 1, true, b & 1, c % 7 - 3, b % 7 - 3, c % 9, b % 9, c & 2); break;
    case 5: skin.MakeProgress(name, b - 128, c, b, c % 101, b & 1, c & 1); skin.SetProgressPos(name, c - 10); break;
    case 6: skin.MakePicture(name, name); skin.ShowPicture(name, folder, QStringLiteral("over.bmp")); break;
    case 7: skin.SetCaptionStyle(name, QStringLiteral("A rather long caption"), b % 3 - 1, 1 + c % 30, 0xFFFFFF, b & 15, c & 1, b & 2, c & 2); break;
    default: skin.SetItemImages(name, folder, QStringLiteral("down.bmp"), QStringLiteral("over.bmp"), QString(), QString(), b & 1); break;
    }
    if (b & 4)
        skin.SetVisible(name, false);
    if (c & 4)
        skin.SetEnabled(name, false);
    if (b & 8)
        skin.SetChecked(name, true);
    if (c & 8 && skin.items().size() > 1)
        skin.LinkLabel(name, skin.items().front()->name, false, true, b & 16);
}

}  // namespace skin_fuzz
