// Loading of skin pictures: ".jpg"/".jpeg" names through libjpeg, every other name as a Windows
// bitmap; the result is a 24-bit blue-green-red picture, or a null image for "no picture".
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// The rows of a decoded picture, blue-green-red, 3 bytes per pixel. Uncompressed 24-bit bitmaps
// (what the skin generator writes) are read in place from the file's bytes; other files are
// decoded first.
class PictureRows {
public:
    // The whole file in one read; false when it cannot be read or decoded.
    bool load(const QString& path);
    bool decode(QByteArray bytes, bool jpeg);
    bool isNull() const { return width_ <= 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    const uchar* row(int y) const { return first_ + static_cast<qsizetype>(y) * stride_; }
    // A picture of at most maxWidth x maxHeight (0: the whole width or height) with these rows.
    QImage toImage(int maxWidth = 0, int maxHeight = 0) const;

private:
    QByteArray bytes_;
    std::vector<std::uint8_t> decoded_;
    QImage image_;
    const uchar* first_ = nullptr;
    qsizetype stride_ = 0;  // negative for bitmaps stored bottom row first
    int width_ = 0, height_ = 0;
};

// Accepts '\' and '/' as folder separators. maxWidth/maxHeight > 0 and smaller than the picture
// cut it (no scaling).
QImage LoadPictureFile(const QString& path, int maxWidth = 0, int maxHeight = 0);

// The same from bytes already read; jpeg selects the decoder.
QImage DecodePictureBytes(const QByteArray& bytes, bool jpeg);

// Skin paths: '\' becomes '/'.
QString NormalizeSkinPath(const QString& path);
