#include "skin/picture_file.h"

#include "skin/jpeg_decoder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxPictureFileSize = 256LL * 1024 * 1024;
constexpr int kMaxBitmapSide = 1 << 15;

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

std::uint32_t u16(const uchar* p) { return p[0] | (p[1] << 8); }
std::uint32_t u32(const uchar* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool isJpegName(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
}

// The whole file with one read (a regular file no larger than the limit), or nothing.
bool readWholeFile(const QString& path, QByteArray& out)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxPictureFileSize;
    if (ok) {
        out.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, static_cast<std::size_t>(out.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        out.truncate(done);
    }
    ::close(fd);
    return ok;
}

}  // namespace

QString NormalizeSkinPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool PictureRows::decode(QByteArray bytes, bool jpeg)
{
    *this = PictureRows();
    if (jpeg) {
        auto decoded = DecodeJpeg(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                            static_cast<std::size_t>(bytes.size())));
        if (!decoded)
            return false;
        decoded_ = std::move(decoded->bgr);
        width_ = decoded->width;
        height_ = decoded->height;
        first_ = decoded_.data();
        stride_ = static_cast<qsizetype>(width_) * 3;
        return true;
    }
    // Uncompressed 24-bit bitmaps in place: file header, an info header of 40 bytes or more.
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size >= 54 && b[0] == 'B' && b[1] == 'M' && u32(b + 14) >= 40 && u16(b + 26) == 1
        && u16(b + 28) == 24 && u32(b + 30) == 0) {
        const std::int64_t offset = u32(b + 10);
        const std::int64_t width = static_cast<std::int32_t>(u32(b + 18));
        const std::int64_t signedHeight = static_cast<std::int32_t>(u32(b + 22));
        const std::int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
        const std::int64_t stride = (width * 3 + 3) & ~std::int64_t(3);
        if (width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide
            && offset >= 54 && offset + stride * height <= size) {
            bytes_ = std::move(bytes);
            const uchar* pixels = reinterpret_cast<const uchar*>(bytes_.constData()) + offset;
            width_ = static_cast<int>(width);
            height_ = static_cast<int>(height);
            if (signedHeight > 0) {  // bottom row first
                first_ = pixels + stride * (height - 1);
                stride_ = -stride;
            } else {
                first_ = pixels;
                stride_ = stride;
            }
            return true;
        }
    }
    QImage picture;
    if (!picture.loadFromData(bytes, "BMP") || picture.width() <= 0 || picture.height() <= 0)
        return false;
    image_ = toBgr888(picture);
    if (image_.isNull())
        return false;
    width_ = image_.width();
    height_ = image_.height();
    first_ = image_.constBits();
    stride_ = image_.bytesPerLine();
    return true;
}

bool PictureRows::load(const QString& path)
{
    *this = PictureRows();
    const QString file = NormalizeSkinPath(path);
    QByteArray bytes;
    if (file.isEmpty() || !readWholeFile(file, bytes))
        return false;
    return decode(std::move(bytes), isJpegName(file));
}

QImage PictureRows::toImage(int maxWidth, int maxHeight) const
{
    if (isNull())
        return {};
    const int w = maxWidth > 0 && maxWidth < width_ ? maxWidth : width_;
    const int h = maxHeight > 0 && maxHeight < height_ ? maxHeight : height_;
    QImage picture(w, h, QImage::Format_BGR888);
    if (picture.isNull())
        return {};
    for (int y = 0; y < h; ++y)
        std::memcpy(picture.scanLine(y), row(y), static_cast<std::size_t>(w) * 3);
    return picture;
}

QImage DecodePictureBytes(const QByteArray& bytes, bool jpeg)
{
    PictureRows rows;
    return rows.decode(bytes, jpeg) ? rows.toImage() : QImage();
}

QImage LoadPictureFile(const QString& path, int maxWidth, int maxHeight)
{
    PictureRows rows;
    return rows.load(path) ? rows.toImage(maxWidth, maxHeight) : QImage();
}
