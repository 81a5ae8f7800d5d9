#include "skin/picture_file.h"

#include "skin/jpeg_decoder.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {
constexpr qint64 kMaxPictureFileSize = 256LL * 1024 * 1024;
}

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
    return picture.convertToFormat(QImage::Format_BGR888);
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
