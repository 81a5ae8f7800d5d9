#include "skin/picture_file.h"

#include "skin/jpeg_decoder.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

constexpr qint64 kMaxPictureFileSize = 256LL * 1024 * 1024;

// Row by row: Qt's generic conversion to 24-bit BGR is many times slower than this loop.
QImage toBgr888(const QImage& source)
{
    if (source.format() == QImage::Format_BGR888)
        return source;
    const QImage rgb = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb.size(), QImage::Format_BGR888);
    if (out.isNull())
        return {};
    const int width = rgb.width(), height = rgb.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < width; ++x, o += 3) {
            o[0] = static_cast<uchar>(qBlue(in[x]));
            o[1] = static_cast<uchar>(qGreen(in[x]));
            o[2] = static_cast<uchar>(qRed(in[x]));
        }
    }
    return out;
}

}  // namespace

QString NormalizeSkinPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QImage DecodePictureBytes(const QByteArray& bytes, bool jpeg)
{
    QImage picture;
    if (jpeg) {
        auto decoded = DecodeJpeg(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())));
        if (!decoded)
            return {};
        picture = QImage(decoded->width, decoded->height, QImage::Format_BGR888);
        if (picture.isNull())
            return {};
        const std::size_t rowBytes = static_cast<std::size_t>(decoded->width) * 3;
        for (int y = 0; y < decoded->height; ++y)
            std::memcpy(picture.scanLine(y), decoded->bgr.data() + rowBytes * y, rowBytes);
        return picture;
    }
    if (!picture.loadFromData(bytes, "BMP"))
        return {};
    if (picture.width() <= 0 || picture.height() <= 0)
        return {};
    return toBgr888(picture);
}

QImage LoadPictureFile(const QString& path, int maxWidth, int maxHeight)
{
    const QString file = NormalizeSkinPath(path);
    const QString suffix = QFileInfo(file).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    QFile in(file);
    if (file.isEmpty() || !in.open(QIODevice::ReadOnly) || in.size() > kMaxPictureFileSize)
        return {};
    QImage picture = DecodePictureBytes(in.readAll(), jpeg);
    if (picture.isNull())
        return {};
    const int w = maxWidth > 0 && maxWidth < picture.width() ? maxWidth : picture.width();
    const int h = maxHeight > 0 && maxHeight < picture.height() ? maxHeight : picture.height();
    if (w != picture.width() || h != picture.height())
        picture = picture.copy(0, 0, w, h);
    return picture;
}
