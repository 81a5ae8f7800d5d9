#include "skin/picture_file.h"

#include "skin/bmp_indexed.h"
#include "skin/jpeg_decoder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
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
    // RGB32 and ARGB32 share the 32-bit QRgb layout, so the loop reads both directly; alpha is
    // dropped without blending.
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

// A regular file no larger than the limit, open for reading; -1 otherwise. Opened without
// blocking, so that a FIFO in its place cannot hang the reader.
int openPictureFile(const QString& path, qsizetype& size)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // Checked on the open descriptor, so the answer holds for the very file that will be read even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxPictureFileSize) {
        ::close(fd);
        return -1;
    }
    size = static_cast<qsizetype>(st.st_size);
    return fd;
}

// The whole file with as few reads as the system allows.
bool readAll(int fd, qsizetype size, QByteArray& out)
{
    out.resize(size);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out.data() + done, static_cast<std::size_t>(size - done));
        // A read interrupted by a signal is repeated; end of file or another error ends the loop,
        // and the buffer is cut to the bytes that did arrive.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    out.truncate(done);
    return true;
}

}  // namespace

QString NormalizeSkinPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

void PictureRows::reset()
{
    // The mapping is the one store that does not free itself. first_ may point into any of the
    // stores, so it is cleared together with them.
    if (mapping_)
        ::munmap(mapping_, mappingSize_);
    mapping_ = nullptr;
    mappingSize_ = 0;
    bytes_ = QByteArray();
    decoded_ = {};
    image_ = QImage();
    first_ = nullptr;
    stride_ = 0;
    width_ = height_ = 0;
    wantedToolkit_ = false;
}

// first_ stays valid after the exchange, because the containers swap their buffers' ownership and
// do not move the pixels.
void PictureRows::swap(PictureRows& other) noexcept
{
    std::swap(mapping_, other.mapping_);
    std::swap(mappingSize_, other.mappingSize_);
    bytes_.swap(other.bytes_);
    decoded_.swap(other.decoded_);
    image_.swap(other.image_);
    std::swap(first_, other.first_);
    std::swap(stride_, other.stride_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(wantedToolkit_, other.wantedToolkit_);
}

// Takes no ownership: on success first_ points into b, which the caller must already have put in a
// member. On failure no member is changed, so another decoder can be tried.
bool PictureRows::useBitmapInPlace(const uchar* b, qsizetype size)
{
    // File header, an info header of 40 bytes or more, one plane, 24 bits, no compression.
    if (size < 54 || b[0] != 'B' || b[1] != 'M' || u32(b + 14) < 40 || u16(b + 26) != 1 || u16(b + 28) != 24
        || u32(b + 30) != 0)
        return false;
    const std::int64_t offset = u32(b + 10);
    const std::int64_t width = static_cast<std::int32_t>(u32(b + 18));
    const std::int64_t signedHeight = static_cast<std::int32_t>(u32(b + 22));
    const std::int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
    // Rounds a row up to 4 bytes: a width of 5 gives (15 + 3) with the low two bits cleared, which
    // is 16.
    const std::int64_t stride = (width * 3 + 3) & ~std::int64_t(3);
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || offset < 54
        || offset + stride * height > size)
        return false;
    const uchar* pixels = b + offset;
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    if (signedHeight > 0) {  // bottom row first
        // With 3 rows of 16 bytes, first_ is pixels + 32 and stride_ is -16, so the third row down
        // lands on pixels, the start of the data.
        first_ = pixels + stride * (height - 1);
        stride_ = -stride;
    } else {
        first_ = pixels;
        stride_ = stride;
    }
    return true;
}

bool PictureRows::useDecoded(std::optional<DecodedPicture> decoded)
{
    if (!decoded || decoded->width <= 0 || decoded->height <= 0)
        return false;
    decoded_ = std::move(decoded->bgr);
    width_ = decoded->width;
    height_ = decoded->height;
    first_ = decoded_.data();
    stride_ = static_cast<qsizetype>(width_) * 3;
    return true;
}

bool PictureRows::useIndexed(std::span<const std::uint8_t> file)
{
    // Straight into the picture that toImage() hands out (no copy when it is not cut).
    const auto size = SizeOfIndexedBitmap(file);
    if (!size)
        return false;
    QImage picture(size->width, size->height, QImage::Format_BGR888);
    return !picture.isNull()
        && DecodeIndexedBitmapInto(file, picture.bits(), static_cast<std::size_t>(picture.bytesPerLine()))
        && adopt(std::move(picture));  // already 24 bits: adopted without a copy
}

bool PictureRows::decode(QByteArray bytes, bool jpeg, Decoders decoders)
{
    reset();
    if (jpeg)
        return useDecoded(DecodeJpeg(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size()))));
    bytes_ = std::move(bytes);
    if (useBitmapInPlace(reinterpret_cast<const uchar*>(bytes_.constData()), bytes_.size()))
        return true;
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes_.constData()),
                                             static_cast<std::size_t>(bytes_.size()));
    if (IsIndexedBitmap(file)) {
        const bool decoded = useIndexed(file);
        bytes_ = QByteArray();
        return decoded;
    }
    if (decoders == Decoders::OwnOnly) {
        reset();
        wantedToolkit_ = true;
        return false;
    }
    QImage picture;
    const bool loaded = picture.loadFromData(bytes_, "BMP");
    bytes_ = QByteArray();
    return loaded && adopt(std::move(picture));
}

bool PictureRows::load(const QString& path, QByteArray fileBytes, Decoders decoders)
{
    return decode(std::move(fileBytes), isJpegName(NormalizeSkinPath(path)), decoders);
}

bool PictureRows::load(const QString& path, Decoders decoders)
{
    reset();
    const QString file = NormalizeSkinPath(path);
    qsizetype size = 0;
    const int fd = file.isEmpty() ? -1 : openPictureFile(file, size);
    if (fd < 0)
        return false;
    const bool jpeg = isJpegName(file);
    if (!jpeg && size > 0) {
        // Mapped: only the pages of the rows that are used are read from the file.
        void* mapped = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            mapping_ = mapped;
            mappingSize_ = static_cast<std::size_t>(size);
            if (useBitmapInPlace(static_cast<const uchar*>(mapped), size)) {
                ::close(fd);
                return true;
            }
            const std::span<const std::uint8_t> file(static_cast<const std::uint8_t*>(mapped),
                                                     static_cast<std::size_t>(size));
            if (IsIndexedBitmap(file)) {
                ::close(fd);
                // Taking the decoded picture lets the mapping go; a failed decode does so here.
                const bool decoded = useIndexed(file);
                if (!decoded)
                    reset();
                return decoded;
            }
            reset();
        }
    }
    QByteArray bytes;
    readAll(fd, size, bytes);
    ::close(fd);
    return decode(std::move(bytes), jpeg, decoders);
}

QImage PictureRows::toImage(int maxWidth, int maxHeight) const
{
    if (isNull())
        return {};
    const int w = maxWidth > 0 && maxWidth < width_ ? maxWidth : width_;
    const int h = maxHeight > 0 && maxHeight < height_ ? maxHeight : height_;
    if (w == width_ && h == height_ && !image_.isNull() && image_.constBits() == first_)
        return image_;  // shared, not copied
    QImage picture(w, h, QImage::Format_BGR888);
    if (picture.isNull())
        return {};
    for (int y = 0; y < h; ++y)
        std::memcpy(picture.scanLine(y), row(y), static_cast<std::size_t>(w) * 3);
    return picture;
}

bool PictureRows::adopt(QImage picture)
{
    reset();
    if (picture.width() <= 0 || picture.height() <= 0)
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

QString HighDensityPath(const QString& path)
{
    const QString file = NormalizeSkinPath(path);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? file.left(dot) + QStringLiteral("@2x") + file.mid(dot) : file + QStringLiteral("@2x");
}

QImage ScalePicture(const QImage& picture, int scale, DenseScaling scaling, std::uint32_t key)
{
    const int w = picture.width() * scale, h = picture.height() * scale;
    if (picture.isNull() || scale <= 1)
        return picture;
    if (scaling != DenseScaling::Keyed)
        return toBgr888(picture.scaled(w, h, Qt::IgnoreAspectRatio,
                                       scaling == DenseScaling::Smooth ? Qt::SmoothTransformation
                                                                       : Qt::FastTransformation));
    // The key's pixels are see-through while scaling: what is smoothed is only the rest.
    const QRgb keyRgb = qRgb(static_cast<int>(key & 0xFF), static_cast<int>((key >> 8) & 0xFF),
                             static_cast<int>((key >> 16) & 0xFF));
    QImage alpha = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < alpha.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(alpha.scanLine(y));
        for (int x = 0; x < alpha.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (keyRgb & 0xFFFFFF))
                line[x] = 0;
    }
    const QImage smooth = alpha.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage nearest = picture.convertToFormat(QImage::Format_RGB32).scaled(w, h);
    QImage out(w, h, QImage::Format_BGR888);
    if (smooth.isNull() || nearest.isNull() || out.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(smooth.constScanLine(y));
        const QRgb* n = reinterpret_cast<const QRgb*>(nearest.constScanLine(y));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < w; ++x, o += 3) {
            QRgb c = (n[x] & 0xFFFFFF) == (keyRgb & 0xFFFFFF) || qAlpha(s[x]) == 0 ? keyRgb : qUnpremultiply(s[x]);
            if ((n[x] & 0xFFFFFF) != (keyRgb & 0xFFFFFF) && (c & 0xFFFFFF) == (keyRgb & 0xFFFFFF))
                c ^= 1;  // a look's pixel never becomes see-through
            o[0] = static_cast<uchar>(qBlue(c));
            o[1] = static_cast<uchar>(qGreen(c));
            o[2] = static_cast<uchar>(qRed(c));
        }
    }
    return out;
}

bool DenseRows(const QString& path, const PictureRows& single, int scale, PictureRows& out,
               PictureRows::Decoders decoders, DenseScaling scaling, std::uint32_t key, bool* fromDenseFile)
{
    if (fromDenseFile)
        *fromDenseFile = false;
    out.reset();
    if (single.isNull())
        return false;
    if (scale <= 1)
        return out.adopt(single.toImage());  // the same rows once more (the caller keeps its own)
    if (scale == 2 && out.load(HighDensityPath(path), decoders)) {
        if (out.width() == single.width() * scale && out.height() == single.height() * scale) {
            if (fromDenseFile)
                *fromDenseFile = true;
            return true;
        }
        out.reset();  // not this picture's: the picture itself is scaled
    } else if (out.wantedToolkit()) {
        return false;
    }
    return out.adopt(ScalePicture(single.toImage(), scale, scaling, key));
}

QImage LoadDensePicture(const QString& path, int scale, QSize* logicalSize, DenseScaling scaling, std::uint32_t key)
{
    PictureRows single;
    if (!single.load(path))
        return {};
    if (logicalSize)
        *logicalSize = QSize(single.width(), single.height());
    if (scale <= 1)
        return single.toImage();
    PictureRows dense;
    return DenseRows(path, single, scale, dense, PictureRows::Decoders::Any, scaling, key) ? dense.toImage() : QImage();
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
