// Helpers of the shell tests: a scratch skin folder with one picture and an INI written by the
// test, and small file readers.
#pragma once

#include "skin/skin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

struct SkinDeleter {
    void operator()(TSkin* skin) const { delete skin; }
};
using SkinPtr = std::unique_ptr<TSkin, SkinDeleter>;

// A skin folder: "normal.bmp" of the given size in one colour (0x00BBGGRR) plus an INI per test.
class ScratchSkinFolder {
public:
    explicit ScratchSkinFolder(QSize size = {120, 80}, std::uint32_t colour = 0x402010)
    {
        QImage picture(size, QImage::Format_RGB888);
        picture.fill(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
        picture.save(dir.filePath(QStringLiteral("normal.bmp")));
    }
    // Writes name.ini with the given [BUTTONPOS] lines.
    QString writeSkin(const QString& name, const QByteArray& itemLines) const
    {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[SCREEN]\nNormal=normal.bmp\n\n[BUTTONPOS]\n" + itemLines);
        return name;
    }
    // Paints a rectangle of the picture in another colour.
    void paint(const QRect& area, const QColor& colour) const
    {
        QImage picture(dir.filePath(QStringLiteral("normal.bmp")));
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                picture.setPixelColor(x, y, colour);
        picture.save(dir.filePath(QStringLiteral("normal.bmp")));
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QTemporaryDir dir;
};

inline QByteArray readFile(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}
