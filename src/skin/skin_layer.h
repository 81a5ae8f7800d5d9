// The pictures of a skin as drawing reads them. After loading, drawing reads the Normal, Over,
// Down, Disable, Hide and ColorMask pictures only inside the items' rectangles (the rest of the
// window is the work picture's, which starts as the Normal picture and never changes there), so a
// layer keeps only 16 x 16 blocks that touch the items' area:
// - the Normal layer keeps every such block;
// - a state layer keeps only those that differ from the Normal picture and reads the Normal layer
//   everywhere else.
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
    // The Normal layer: the blocks of picture that touch area.
    void buildNormal(const QImage& picture, const QRegion& area);
    // A state layer over normal (a Normal layer built from reference, which must be alive only
    // during this call): the picture of rows, cut to maxWidth x maxHeight (0: uncut).
    void build(const SkinLayer* normal, const QImage& reference, const PictureRows& rows, int maxWidth,
               int maxHeight, const QRegion& area);
    void clear() { *this = SkinLayer(); }

    bool isNull() const { return width_ <= 0; }
    // The picture's own size (reads stop there and at the Normal picture's edges).
    int width() const { return width_; }
    int height() const { return height_; }

    // Pixels [left, right) of row y into out (3 bytes each); what no layer keeps is left as it is
    // in out (outside the items' area: the work picture's Normal pixels).
    void readRow(int y, int left, int right, uchar* out) const;
    // Pixels [left, right) of row y from in; the blocks written are kept from now on.
    void writeRow(int y, int left, int right, const uchar* in);
    // Keeps the blocks that touch rect as they read now: call before the Normal layer changes
    // there, so that this layer does not change with it.
    void keep(const QRect& rect);
    std::size_t keptBytes() const { return store_.size(); }

private:
    static constexpr std::size_t kBlockBytes = std::size_t(kBlock) * kBlock * 3;
    int readableWidth() const;
    int readableHeight() const;
    void makeIndex();
    // The block at (column, row), copied from the Normal layer when not kept yet.
    uchar* keepBlock(int column, int row);
    uchar* blockAt(std::int32_t slot) { return store_.data() + static_cast<std::size_t>(slot) * kBlockBytes; }

    const SkinLayer* normal_ = nullptr;  // null for the Normal layer itself
    int width_ = 0, height_ = 0;
    int columns_ = 0, rows_ = 0;
    std::vector<std::int32_t> index_;  // per block: its number in store_, -1 = not kept
    std::vector<uchar> store_;         // kept blocks, kBlock rows of kBlock * 3 bytes each
};
