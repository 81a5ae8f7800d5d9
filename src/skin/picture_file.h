// Loading of skin pictures: ".jpg"/".jpeg" names through libjpeg, every other name as a Windows
// bitmap; the result is a 24-bit blue-green-red picture, or a null image for "no picture".
#pragma once

#include <QImage>
#include <QString>

// Accepts '\' and '/' as folder separators. maxWidth/maxHeight > 0 and smaller than the picture
// cut it (no scaling).
QImage LoadPictureFile(const QString& path, int maxWidth = 0, int maxHeight = 0);

// The same from bytes already read; jpeg selects the decoder.
QImage DecodePictureBytes(const QByteArray& bytes, bool jpeg);

// Skin paths: '\' becomes '/'.
QString NormalizeSkinPath(const QString& path);
