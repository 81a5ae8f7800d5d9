// Shared helpers of the skin engine tests: fixture paths, pixel reads, skins written on the fly.
#pragma once

#include "skin/bmp_indexed.h"
#include "skin/skin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

inline QString fixtureFolder()
{
    return qEnvironmentVariable("QTX_SOURCE_DIR", QStringLiteral(".")) +
           QStringLiteral("/tests/fixtures/skins/basic/");
}

using Rgb = std::tuple<int, int, int>;

// The pixel at (x, y) in window pixels: on a denser screen the first device pixel of it.
inline Rgb pixel(const QImage& image, int x, int y)
{
    const int scale = qRound(image.devicePixelRatio());
    const uchar* p = image.constScanLine(y * scale) + 3 * x * scale;
    return {p[2], p[1], p[0]};
}

// Writes image as a bitmap the way the skin generator does (8-bit palette where it fits).
inline void writeBmp(const QString& path, const QImage& image)
{
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    std::vector<std::uint8_t> packed;
    for (int y = 0; y < bgr.height(); ++y)
        packed.insert(packed.end(), bgr.constScanLine(y), bgr.constScanLine(y) + bgr.width() * 3);
    const std::vector<std::uint8_t> file = EncodeBitmap(bgr.width(), bgr.height(), packed);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
}

// A picture's size in window pixels.
inline QSize windowSize(const QImage& image) { return image.deviceIndependentSize().toSize(); }

inline const Rgb kNormal{10, 20, 30}, kOver{100, 110, 120}, kDown{200, 210, 220},
    kDisabled{60, 60, 60}, kHidden{5, 5, 5};

struct SkinDeleter {
    void operator()(TSkin* skin) const { delete skin; }
};
using SkinPtr = std::unique_ptr<TSkin, SkinDeleter>;

// A folder holding copies of the fixture pictures, where a test writes its own INI file.
class ScratchSkin {
public:
    ScratchSkin()
    {
        const QDir source(fixtureFolder());
        for (const QString& file : source.entryList({QStringLiteral("*.bmp")}, QDir::Files))
            QFile::copy(source.filePath(file), dir.filePath(file));
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    void write(const QString& name, const QByteArray& text) const
    {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    QTemporaryDir dir;
};
