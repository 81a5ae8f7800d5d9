#include "skin/skin_layer.h"

#include "skin/picture_file.h"

#include <algorithm>
#include <cstring>

void SkinLayer::setNormal(const QImage* normal)
{
    clear();
    if (!normal || normal->isNull())
        return;
    normal_ = normal;
    width_ = normal->width();
    height_ = normal->height();
}

int SkinLayer::readableWidth() const { return std::min(width_, normal_ ? normal_->width() : 0); }
int SkinLayer::readableHeight() const { return std::min(height_, normal_ ? normal_->height() : 0); }

void SkinLayer::build(const QImage* normal, const PictureRows& rows, int maxWidth, int maxHeight,
                      const QRegion& area)
{
    clear();
    if (!normal || normal->isNull() || rows.isNull())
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
            const QRect block(left, top, right - left, bottom - top);
            if (!inside.intersects(block))
                continue;
            const std::size_t bytes = static_cast<std::size_t>(right - left) * 3;
            bool differs = false;
            for (int y = top; y < bottom && !differs; ++y)
                differs = std::memcmp(rows.row(y) + 3 * left, normal->constScanLine(y) + 3 * left, bytes) != 0;
            if (!differs)
                continue;
            uchar* kept = keepBlock(bx, by);
            for (int y = top; y < bottom; ++y)
                std::memcpy(kept + static_cast<std::size_t>(y - top) * kBlock * 3, rows.row(y) + 3 * left, bytes);
        }
    }
    store_.shrink_to_fit();
}

void SkinLayer::makeIndex()
{
    if (!index_.empty())
        return;
    columns_ = (readableWidth() + kBlock - 1) / kBlock;
    rows_ = (readableHeight() + kBlock - 1) / kBlock;
    index_.assign(static_cast<std::size_t>(columns_) * rows_, -1);
}

uchar* SkinLayer::keepBlock(int column, int row)
{
    std::int32_t& slot = index_[static_cast<std::size_t>(row) * columns_ + column];
    if (slot < 0) {
        slot = static_cast<std::int32_t>(store_.size() / kBlockBytes);
        store_.resize(store_.size() + kBlockBytes);
        uchar* block = store_.data() + static_cast<std::size_t>(slot) * kBlockBytes;
        const int left = column * kBlock, top = row * kBlock;
        const int right = std::min(left + kBlock, readableWidth());
        const int bottom = std::min(top + kBlock, readableHeight());
        for (int y = top; y < bottom; ++y)
            std::memcpy(block + static_cast<std::size_t>(y - top) * kBlock * 3, normal_->constScanLine(y) + 3 * left,
                        static_cast<std::size_t>(right - left) * 3);
    }
    return store_.data() + static_cast<std::size_t>(slot) * kBlockBytes;
}

void SkinLayer::readRow(int y, int left, int right, uchar* out) const
{
    if (!normal_ || y < 0 || y >= readableHeight())
        return;
    left = std::max(left, 0);
    right = std::min(right, readableWidth());
    if (index_.empty()) {
        if (right > left)
            std::memcpy(out, normal_->constScanLine(y) + 3 * left, static_cast<std::size_t>(right - left) * 3);
        return;
    }
    const int by = y / kBlock;
    const std::size_t rowInBlock = static_cast<std::size_t>(y % kBlock) * kBlock * 3;
    const uchar* base = normal_->constScanLine(y);
    for (int x = left; x < right;) {
        const int bx = x / kBlock;
        const int end = std::min(right, (bx + 1) * kBlock);
        const std::int32_t slot = index_[static_cast<std::size_t>(by) * columns_ + bx];
        const uchar* from = slot < 0 ? base + 3 * x
                                     : store_.data() + static_cast<std::size_t>(slot) * kBlockBytes + rowInBlock
                                           + static_cast<std::size_t>(x - bx * kBlock) * 3;
        std::memcpy(out, from, static_cast<std::size_t>(end - x) * 3);
        out += static_cast<std::size_t>(end - x) * 3;
        x = end;
    }
}

void SkinLayer::writeRow(int y, int left, int right, const uchar* in)
{
    if (!normal_ || y < 0 || y >= readableHeight())
        return;
    const int first = std::max(left, 0);
    in += static_cast<std::size_t>(first - left) * 3;
    right = std::min(right, readableWidth());
    if (right > first)
        makeIndex();
    const int by = y / kBlock;
    for (int x = first; x < right;) {
        const int bx = x / kBlock;
        const int end = std::min(right, (bx + 1) * kBlock);
        uchar* block = keepBlock(bx, by);
        std::memcpy(block + static_cast<std::size_t>(y % kBlock) * kBlock * 3 + static_cast<std::size_t>(x - bx * kBlock) * 3,
                    in, static_cast<std::size_t>(end - x) * 3);
        in += static_cast<std::size_t>(end - x) * 3;
        x = end;
    }
}

void SkinLayer::keep(const QRect& rect)
{
    if (!normal_)
        return;
    const QRect r = rect.intersected(QRect(0, 0, readableWidth(), readableHeight()));
    if (r.isEmpty())
        return;
    makeIndex();
    for (int by = r.top() / kBlock; by <= r.bottom() / kBlock; ++by)
        for (int bx = r.left() / kBlock; bx <= r.right() / kBlock; ++bx)
            keepBlock(bx, by);
}
