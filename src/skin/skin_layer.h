// A state picture of a skin (Over, Down, Disable, Hide, ColorMask) kept as drawing reads it.
// Drawing reads these pictures only inside the items' rectangles, so a layer keeps only the
// 16 x 16 blocks that touch the items' area and differ from the Normal picture; every other pixel
// reads as the Normal picture's. A layer with no blocks is the Normal picture itself.
#pragma once

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <vector>

class PictureRows;

class SkinLayer {
public:
    static constexpr int kBlock = 16;

    SkinLayer() = default;
    // The Normal picture as a layer (nothing kept). normal must outlive the layer.
    void setNormal(const QImage* normal);
    // The picture of rows, cut to maxWidth x maxHeight (0: uncut), kept inside area.
    void build(const QImage* normal, const PictureRows& rows, int maxWidth, int maxHeight, const QRegion& area);
    void clear() { *this = SkinLayer(); }

    bool isNull() const { return normal_ == nullptr; }
    // The picture's own size (reads stop there and at the Normal picture's edges).
    int width() const { return width_; }
    int height() const { return height_; }

    // Pixels [left, right) of row y into out (3 bytes each); the range must lie in the picture.
    void readRow(int y, int left, int right, uchar* out) const;
    // Pixels [left, right) of row y from in; the blocks written are kept from now on.
    void writeRow(int y, int left, int right, const uchar* in);
    // Keeps the blocks that touch rect as they read now: call before the Normal picture changes
    // there, so that the layer does not change with it.
    void keep(const QRect& rect);
    std::size_t keptBytes() const { return store_.size(); }

private:
    static constexpr std::size_t kBlockBytes = std::size_t(kBlock) * kBlock * 3;
    int readableWidth() const;
    int readableHeight() const;
    void makeIndex();
    // The block at (column, row), copied from the Normal picture when not kept yet.
    uchar* keepBlock(int column, int row);

    const QImage* normal_ = nullptr;
    int width_ = 0, height_ = 0;
    int columns_ = 0, rows_ = 0;
    std::vector<std::int32_t> index_;  // per block: its number in store_, -1 = as Normal
    std::vector<uchar> store_;         // kept blocks, kBlock rows of kBlock * 3 bytes each
};
