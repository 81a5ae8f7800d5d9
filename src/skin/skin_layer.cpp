#include "skin/skin_layer.h"

#include "skin/picture_file.h"

#include <algorithm>
#include <cstring>

int SkinLayer::readableWidth() const { return normal_ ? std::min(width_, normal_->width_) : width_; }
int SkinLayer::readableHeight() const { return normal_ ? std::min(height_, normal_->height_) : height_; }

void SkinLayer::makeIndex()
{
    if (!index_.empty())
        return;
    columns_ = (readableWidth() + kBlock - 1) / kBlock;
    rows_ = (readableHeight() + kBlock - 1) / kBlock;
    index_.assign(static_cast<std::size_t>(columns_) * rows_, -1);
}

void SkinLayer::buildNormal(const QImage& picture, const QRegion& area)
{
    clear();
    if (picture.isNull() || picture.format() != QImage::Format_BGR888)
        return;
    width_ = picture.width();
    height_ = picture.height();
    makeIndex();
    const QRegion inside = area.intersected(QRect(0, 0, width_, height_));
    for (int by = 0; by < rows_; ++by) {
        const int top = by * kBlock, bottom = std::min(top + kBlock, height_);
        for (int bx = 0; bx < columns_; ++bx) {
            const int left = bx * kBlock, right = std::min(left + kBlock, width_);
            if (!inside.intersects(QRect(left, top, right - left, bottom - top)))
                continue;
            std::int32_t& slot = index_[static_cast<std::size_t>(by) * columns_ + bx];
            slot = static_cast<std::int32_t>(store_.size() / kBlockBytes);
            store_.resize(store_.size() + kBlockBytes);
            uchar* block = blockAt(slot);
            for (int y = top; y < bottom; ++y)
                std::memcpy(block + static_cast<std::size_t>(y - top) * kBlock * 3, picture.constScanLine(y) + 3 * left,
                            static_cast<std::size_t>(right - left) * 3);
        }
    }
    store_.shrink_to_fit();
}

void SkinLayer::build(const SkinLayer* normal, const QImage& reference, const PictureRows& rows, int maxWidth,
                      int maxHeight, const QRegion& area)
{
    clear();
    if (!normal || normal->isNull() || rows.isNull() || reference.width() != normal->width()
        || reference.height() != normal->height())
        return;
    normal_ = normal;
    width_ = maxWidth > 0 && maxWidth < rows.width() ? maxWidth : rows.width();
    height_ = maxHeight > 0 && maxHeight < rows.height() ? maxHeight : rows.height();
    const int w = readableWidth(), h = readableHeight();
    makeIndex();
    const QRegion inside = area.intersected(QRect(0, 0, w, h));
    for (int by = 0; by < rows_; ++by) {
        const int top = by * kBlock, bottom = std::min(top + kBlock, h);
        for (int bx = 0; bx < columns_; ++bx) {
            const int left = bx * kBlock, right = std::min(left + kBlock, w);
            if (!inside.intersects(QRect(left, top, right - left, bottom - top)))
                continue;
            const std::size_t bytes = static_cast<std::size_t>(right - left) * 3;
            bool differs = false;
            for (int y = top; y < bottom && !differs; ++y)
                differs = std::memcmp(rows.row(y) + 3 * left, reference.constScanLine(y) + 3 * left, bytes) != 0;
            if (!differs)
                continue;
            uchar* kept = keepBlock(bx, by);
            for (int y = top; y < bottom; ++y)
                std::memcpy(kept + static_cast<std::size_t>(y - top) * kBlock * 3, rows.row(y) + 3 * left, bytes);
        }
    }
    store_.shrink_to_fit();
}

uchar* SkinLayer::keepBlock(int column, int row)
{
    std::int32_t& slot = index_[static_cast<std::size_t>(row) * columns_ + column];
    if (slot < 0) {
        slot = static_cast<std::int32_t>(store_.size() / kBlockBytes);
        store_.resize(store_.size() + kBlockBytes);
        if (normal_) {
            const int left = column * kBlock, top = row * kBlock;
            const int right = std::min(left + kBlock, readableWidth());
            const int bottom = std::min(top + kBlock, readableHeight());
            for (int y = top; y < bottom; ++y)
                normal_->readRow(y, left, right, blockAt(slot) + static_cast<std::size_t>(y - top) * kBlock * 3);
        }
    }
    return blockAt(slot);
}

void SkinLayer::readRow(int y, int left, int right, uchar* out) const
{
    if (isNull() || y < 0 || y >= readableHeight())
        return;
    const int first = std::max(left, 0);
    out += static_cast<std::size_t>(first - left) * 3;
    right = std::min(right, readableWidth());
    if (index_.empty()) {
        if (normal_ && right > first)
            normal_->readRow(y, first, right, out);
        return;
    }
    const int by = y / kBlock;
    const std::size_t rowInBlock = static_cast<std::size_t>(y % kBlock) * kBlock * 3;
    for (int x = first; x < right;) {
        const int bx = x / kBlock;
        const int end = std::min(right, (bx + 1) * kBlock);
        const std::int32_t slot = index_[static_cast<std::size_t>(by) * columns_ + bx];
        if (slot >= 0)
            std::memcpy(out, store_.data() + static_cast<std::size_t>(slot) * kBlockBytes + rowInBlock
                                 + static_cast<std::size_t>(x - bx * kBlock) * 3,
                        static_cast<std::size_t>(end - x) * 3);
        else if (normal_)
            normal_->readRow(y, x, end, out);
        out += static_cast<std::size_t>(end - x) * 3;
        x = end;
    }
}

void SkinLayer::writeRow(int y, int left, int right, const uchar* in)
{
    if (isNull() || y < 0 || y >= readableHeight())
        return;
    const int first = std::max(left, 0);
    in += static_cast<std::size_t>(first - left) * 3;
    right = std::min(right, readableWidth());
    if (right <= first)
        return;
    makeIndex();
    const int by = y / kBlock;
    for (int x = first; x < right;) {
        const int bx = x / kBlock;
        const int end = std::min(right, (bx + 1) * kBlock);
        std::memcpy(keepBlock(bx, by) + static_cast<std::size_t>(y % kBlock) * kBlock * 3
                        + static_cast<std::size_t>(x - bx * kBlock) * 3,
                    in, static_cast<std::size_t>(end - x) * 3);
        in += static_cast<std::size_t>(end - x) * 3;
        x = end;
    }
}

void SkinLayer::keep(const QRect& rect)
{
    if (isNull() || !normal_)
        return;
    const QRect r = rect.intersected(QRect(0, 0, readableWidth(), readableHeight()));
    if (r.isEmpty())
        return;
    makeIndex();
    for (int by = r.top() / kBlock; by <= r.bottom() / kBlock; ++by)
        for (int bx = r.left() / kBlock; bx <= r.right() / kBlock; ++bx)
            keepBlock(bx, by);
}
