// Loading of skin pictures: ".jpg"/".jpeg" names through libjpeg, every other name as a Windows
// bitmap; the result is a 24-bit blue-green-red picture, or a null image for "no picture".
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "skin/jpeg_decoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The rows of a decoded picture, blue-green-red, 3 bytes per pixel. Uncompressed 24-bit bitmaps
// are read in place from the file's bytes; 8-bit palette bitmaps (uncompressed or RLE8, what the
// skin generator writes for pictures of few colours) and JPEG files by the program's own decoders;
// other bitmaps through the toolkit's reader.
class PictureRows {
public:
    PictureRows() = default;
    ~PictureRows() { reset(); }
    PictureRows(PictureRows&& other) noexcept { swap(other); }
    PictureRows& operator=(PictureRows&& other) noexcept
    {
        if (this != &other) {
            reset();
            swap(other);
        }
        return *this;
    }

    // The decoders a load may use. Bitmaps other than uncompressed 24 bits and 8-bit palettes go
    // through the toolkit's image reader, which wants the application object (its plugins are found through
    // it); libjpeg and the in-place bitmap reader want nothing.
    enum class Decoders { Any, OwnOnly };

    // The file mapped (an uncompressed 24-bit bitmap is then read only where its rows are used)
    // or read whole; false when it cannot be read or decoded, or would want a decoder it may not
    // use (wantedToolkit() then).
    bool load(const QString& path, Decoders decoders = Decoders::Any);
    // The same with the bytes of the file at path already at hand (path names the decoder).
    bool load(const QString& path, QByteArray fileBytes, Decoders decoders = Decoders::Any);
    bool decode(QByteArray bytes, bool jpeg, Decoders decoders = Decoders::Any);
    bool wantedToolkit() const { return wantedToolkit_; }
    // Rows of a 24-bit blue-green-red picture held by this object.
    bool adopt(QImage picture);
    void reset();
    void swap(PictureRows& other) noexcept;
    bool isNull() const { return width_ <= 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    const uchar* row(int y) const { return first_ + static_cast<qsizetype>(y) * stride_; }
    // A picture of at most maxWidth x maxHeight (0: the whole width or height) with these rows.
    QImage toImage(int maxWidth = 0, int maxHeight = 0) const;

private:
    // Rows read in place from size bytes at data; false when the bytes are no such bitmap.
    bool useBitmapInPlace(const uchar* data, qsizetype size);
    // Rows of a picture decoded by one of the program's own decoders; false for nothing.
    bool useDecoded(std::optional<DecodedPicture> decoded);
    // Rows of an 8-bit palette bitmap, decoded into image_.
    bool useIndexed(std::span<const std::uint8_t> file);

    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    QByteArray bytes_;
    std::vector<std::uint8_t> decoded_;
    QImage image_;
    const uchar* first_ = nullptr;
    qsizetype stride_ = 0;  // negative for bitmaps stored bottom row first
    int width_ = 0, height_ = 0;
    bool wantedToolkit_ = false;
};

// The name of a picture's version for screens of twice the density: "<name>@2x.<ext>".
QString HighDensityPath(const QString& path);

// How a picture without its own "@2x" is made twice its size: smoothly (a look), to the nearest
// pixel (a picture whose colours select pixels, as ColorMask does), or smoothly around pixels of a
// key colour that stays exact (the key's pixels are those of the nearest scaling, and no other
// pixel takes any of the key's colour).
enum class DenseScaling { Smooth, Nearest, Keyed };

// The picture for screens of `scale` device pixels per window pixel (1 or 2), from the rows of
// the picture itself (single, read from path): at 1 those rows; at 2 the "@2x" picture beside
// path when it is exactly twice single's size, else single scaled to twice its size as `scaling`
// says (key: the key colour, 0x00BBGGRR). fromDenseFile tells which. False when neither can be had
// (out.wantedToolkit() when only the toolkit could decode the "@2x" picture).
bool DenseRows(const QString& path, const PictureRows& single, int scale, PictureRows& out,
               PictureRows::Decoders decoders = PictureRows::Decoders::Any,
               DenseScaling scaling = DenseScaling::Smooth, std::uint32_t key = 0, bool* fromDenseFile = nullptr);
// A picture scaled by scale as DenseRows does without an "@2x" picture.
QImage ScalePicture(const QImage& picture, int scale, DenseScaling scaling, std::uint32_t key = 0);
// The picture at path for `scale` as DenseRows makes it; logicalSize gets the picture's own size.
QImage LoadDensePicture(const QString& path, int scale, QSize* logicalSize,
                        DenseScaling scaling = DenseScaling::Smooth, std::uint32_t key = 0);

// Accepts '\' and '/' as folder separators. maxWidth/maxHeight > 0 and smaller than the picture
// cut it (no scaling).
QImage LoadPictureFile(const QString& path, int maxWidth = 0, int maxHeight = 0);

// The same from bytes already read; jpeg selects the decoder.
QImage DecodePictureBytes(const QByteArray& bytes, bool jpeg);

// Skin paths: '\' becomes '/'.
QString NormalizeSkinPath(const QString& path);
