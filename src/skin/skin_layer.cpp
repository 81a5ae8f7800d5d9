/*
 * Cuts pictures into blocks, stores equal blocks once under a hash of their bytes, and puts pixel
 * rows together from them again. The pool hands out slots; a layer maps each block position to a
 * slot in index_, where -1 sends a read on to the layer in normal_. The Normal layer has to be
 * built first, since a state layer takes over its pool and keeps a plain pointer to it. Writes go
 * through ownBlock, which leaves shared blocks untouched, and share() later merges the written
 * blocks with equal ones. An index entry of 0 or more holds one reference, given back by clear().
 */
#include "skin/skin_layer.h"

#include "skin/picture_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

// ---- pool ---------------------------------------------------------------------------------------

std::uint64_t SkinBlockPool::hashOf(const uchar* bytes)
{
    // Four independent lanes over the block's 96 words, mixed at the end.
    std::uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0x27D4EB2F165667C5ull};
    // A block has 768 / 8 = 96 words, so this runs 24 rounds of four. The word count must stay a
    // multiple of four, or the last round would read past the block.
    for (std::size_t i = 0; i < kBlockBytes / 8; i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            std::uint64_t w;
            std::memcpy(&w, bytes + 8 * (i + k), 8);
            lane[k] = (lane[k] ^ w) * 0xFF51AFD7ED558CCDull;
            lane[k] ^= lane[k] >> 32;
        }
    }
    std::uint64_t h = lane[0] ^ (lane[1] * 31) ^ (lane[2] * 961) ^ (lane[3] * 29791);
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// Returns a slot whose count is 0; the caller has to fill it and set the count. A freed slot is
// taken first and still has its old bytes.
SkinBlockPool::Slot SkinBlockPool::allocate()
{
    if (!free_.empty()) {
        const Slot slot = free_.back();
        free_.pop_back();
        return slot;
    }
    const std::size_t slot = refs_.size();
    if (slot % kChunkBlocks == 0)
        chunks_.push_back(std::make_unique<uchar[]>(kChunkBlocks * kBlockBytes));
    refs_.push_back(0);
    shared_.push_back(false);
    return static_cast<Slot>(slot);
}

SkinBlockPool::Slot SkinBlockPool::share(const uchar* bytes)
{
    const std::uint64_t hash = hashOf(bytes);
    const auto found = byHash_.find(hash);
    // Different blocks can have the same hash, so a match counts only after the bytes are
    // compared.
    if (found != byHash_.end() && std::memcmp(this->bytes(found->second), bytes, kBlockBytes) == 0) {
        addRef(found->second);
        return found->second;
    }
    const Slot slot = allocate();
    std::memcpy(writable(slot), bytes, kBlockBytes);
    refs_[static_cast<std::size_t>(slot)] = 1;
    if (found == byHash_.end()) {  // another block with the same hash stays unshared
        byHash_.emplace(hash, slot);
        shared_[static_cast<std::size_t>(slot)] = true;
    }
    return slot;
}

SkinBlockPool::Slot SkinBlockPool::share(Slot slot)
{
    if (shared_[static_cast<std::size_t>(slot)])
        return slot;
    const std::uint64_t hash = hashOf(bytes(slot));
    const auto found = byHash_.find(hash);
    if (found == byHash_.end()) {
        byHash_.emplace(hash, slot);
        shared_[static_cast<std::size_t>(slot)] = true;
        return slot;
    }
    if (std::memcmp(bytes(found->second), bytes(slot), kBlockBytes) != 0)
        return slot;
    addRef(found->second);
    // Only shared slots are in the table and this one is not, so releasing it leaves the entry in
    // found alone.
    release(slot);
    return found->second;
}

SkinBlockPool::Slot SkinBlockPool::makeOwn(Slot slot)
{
    // Being the only holder is not enough: writing to a block listed in byHash_ would change its
    // bytes while the table still has it under the old hash.
    if (slot >= 0 && !shared_[static_cast<std::size_t>(slot)] && refs_[static_cast<std::size_t>(slot)] == 1)
        return slot;
    const Slot own = allocate();
    refs_[static_cast<std::size_t>(own)] = 1;
    if (slot >= 0) {
        std::memcpy(writable(own), bytes(slot), kBlockBytes);
        release(slot);
    } else {
        std::memset(writable(own), 0, kBlockBytes);
    }
    return own;
}

void SkinBlockPool::release(Slot slot)
{
    std::uint32_t& refs = refs_[static_cast<std::size_t>(slot)];
    if (refs == 0 || --refs > 0)
        return;
    if (shared_[static_cast<std::size_t>(slot)]) {
        // The table key is worked out again from the bytes, which finds the right entry only
        // because a shared block is not written.
        byHash_.erase(hashOf(bytes(slot)));
        shared_[static_cast<std::size_t>(slot)] = false;
    }
    free_.push_back(slot);
}

// ---- layer --------------------------------------------------------------------------------------

int SkinLayer::readableWidth() const { return normal_ ? std::min(width_, normal_->width_) : width_; }
int SkinLayer::readableHeight() const { return normal_ ? std::min(height_, normal_->height_) : height_; }

void SkinLayer::clear()
{
    if (pool_)
        for (const Slot slot : index_)
            if (slot >= 0)
                pool_->release(slot);
    normal_ = nullptr;
    pool_.reset();
    width_ = height_ = columns_ = rows_ = 0;
    index_.clear();
    index_.shrink_to_fit();
    kept_ = 0;
    written_ = false;
}

void SkinLayer::takeFrom(SkinLayer& other, const SkinLayer* normal)
{
    if (&other == this)
        return;
    clear();
    // The references move along with index_, so the pool's counts stay as they are. The old Normal
    // pointer serves only to tell which kind of layer this is.
    normal_ = other.normal_ ? normal : nullptr;
    pool_ = std::move(other.pool_);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    columns_ = std::exchange(other.columns_, 0);
    rows_ = std::exchange(other.rows_, 0);
    index_ = std::move(other.index_);
    kept_ = std::exchange(other.kept_, 0);
    written_ = std::exchange(other.written_, false);
    other.clear();
}

void SkinLayer::makeIndex()
{
    if (!index_.empty())
        return;
    // Rounded up so that a partly filled block at the edge counts: 40 pixels give (40 + 15) / 16 =
    // 3 columns. The sizes and normal_ must be set by now.
    columns_ = (readableWidth() + kBlock - 1) / kBlock;
    rows_ = (readableHeight() + kBlock - 1) / kBlock;
    index_.assign(static_cast<std::size_t>(columns_) * rows_, -1);
}

std::vector<bool> SkinLayer::blocksOf(const QRegion& area) const
{
    std::vector<bool> touched(static_cast<std::size_t>(columns_) * rows_, false);
    const QRect readable(0, 0, readableWidth(), readableHeight());
    for (const QRect& rect : area) {
        const QRect r = rect.intersected(readable);
        if (r.isEmpty())
            continue;
        // QRect's bottom() and right() are the last pixel inside, so a rectangle with top 10 and
        // height 10 ends at 19 and touches block rows 0 and 1.
        for (int by = r.top() / kBlock; by <= r.bottom() / kBlock; ++by)
            for (int bx = r.left() / kBlock; bx <= r.right() / kBlock; ++bx)
                touched[static_cast<std::size_t>(by) * columns_ + bx] = true;
    }
    return touched;
}

void SkinLayer::buildNormal(const QImage& picture, const QRegion& area)
{
    clear();
    if (picture.isNull() || picture.format() != QImage::Format_BGR888)
        return;
    pool_ = std::make_shared<SkinBlockPool>();
    width_ = picture.width();
    height_ = picture.height();
    makeIndex();
    const std::vector<bool> touched = blocksOf(area);
    std::array<uchar, SkinBlockPool::kBlockBytes> block{};
    for (int by = 0; by < rows_; ++by) {
        const int top = by * kBlock, bottom = std::min(top + kBlock, height_);
        for (int bx = 0; bx < columns_; ++bx) {
            if (!touched[static_cast<std::size_t>(by) * columns_ + bx])
                continue;
            const int left = bx * kBlock, right = std::min(left + kBlock, width_);
            // The buffer is reused, so an edge block is zeroed first; bytes left from the block
            // before would keep equal edge blocks from being stored once.
            if (bottom - top < kBlock || right - left < kBlock)
                block.fill(0);
            for (int y = top; y < bottom; ++y)
                std::memcpy(block.data() + static_cast<std::size_t>(y - top) * kBlock * 3,
                            picture.constScanLine(y) + 3 * left, static_cast<std::size_t>(right - left) * 3);
            index_[static_cast<std::size_t>(by) * columns_ + bx] = pool_->share(block.data());
            ++kept_;
        }
    }
}

void SkinLayer::build(const SkinLayer* normal, const QImage& reference, const PictureRows& rows, int maxWidth,
                      int maxHeight, const QRegion& area)
{
    clear();
    // The layer stays null when reference does not have the Normal layer's size, as the rows
    // compared below have to line up.
    if (!normal || normal->isNull() || rows.isNull() || reference.width() != normal->width()
        || reference.height() != normal->height())
        return;
    normal_ = normal;
    pool_ = normal->pool_;
    width_ = maxWidth > 0 && maxWidth < rows.width() ? maxWidth : rows.width();
    height_ = maxHeight > 0 && maxHeight < rows.height() ? maxHeight : rows.height();
    const int w = readableWidth(), h = readableHeight();
    makeIndex();
    const std::vector<bool> touched = blocksOf(area);
    std::array<uchar, SkinBlockPool::kBlockBytes> block{};
    for (int by = 0; by < rows_; ++by) {
        const int top = by * kBlock, bottom = std::min(top + kBlock, h);
        for (int bx = 0; bx < columns_; ++bx) {
            if (!touched[static_cast<std::size_t>(by) * columns_ + bx])
                continue;
            const int left = bx * kBlock, right = std::min(left + kBlock, w);
            const std::size_t bytes = static_cast<std::size_t>(right - left) * 3;
            bool differs = false;
            // Compared with the full reference picture, because the Normal layer may keep only
            // part of it. The first row that differs ends the search.
            for (int y = top; y < bottom && !differs; ++y)
                differs = std::memcmp(rows.row(y) + 3 * left, reference.constScanLine(y) + 3 * left, bytes) != 0;
            // An equal block stays at -1 and so shows later writes to the Normal layer too, unless
            // keep() has stored it before.
            if (!differs)
                continue;
            if (bottom - top < kBlock || right - left < kBlock)
                block.fill(0);
            for (int y = top; y < bottom; ++y)
                std::memcpy(block.data() + static_cast<std::size_t>(y - top) * kBlock * 3, rows.row(y) + 3 * left, bytes);
            index_[static_cast<std::size_t>(by) * columns_ + bx] = pool_->share(block.data());
            ++kept_;
        }
    }
}

void SkinLayer::readBlock(int column, int row, uchar* block) const
{
    // Zeros cover the padding past the picture's edge and pixels the Normal layer does not keep,
    // so the result does not depend on what block held before.
    std::memset(block, 0, SkinBlockPool::kBlockBytes);
    const Slot slot = index_.empty() ? -1 : index_[static_cast<std::size_t>(row) * columns_ + column];
    if (slot >= 0) {
        std::memcpy(block, pool_->bytes(slot), SkinBlockPool::kBlockBytes);
        return;
    }
    if (!normal_)
        return;
    const int left = column * kBlock, top = row * kBlock;
    const int right = std::min(left + kBlock, readableWidth());
    const int bottom = std::min(top + kBlock, readableHeight());
    for (int y = top; y < bottom; ++y)
        normal_->readRow(y, left, right, block + static_cast<std::size_t>(y - top) * kBlock * 3);
}

uchar* SkinLayer::ownBlock(int column, int row)
{
    Slot& slot = index_[static_cast<std::size_t>(row) * columns_ + column];
    if (slot < 0) {
        std::array<uchar, SkinBlockPool::kBlockBytes> block;
        // Read while the entry is still -1, so that the bytes come from the Normal layer; after
        // makeOwn the entry would point to the new zeroed block.
        readBlock(column, row, block.data());
        slot = pool_->makeOwn(-1);
        std::memcpy(pool_->writable(slot), block.data(), block.size());
        ++kept_;
    } else {
        slot = pool_->makeOwn(slot);
    }
    written_ = true;
    return pool_->writable(slot);
}

void SkinLayer::readRow(int y, int left, int right, uchar* out) const
{
    if (isNull() || y < 0 || y >= readableHeight())
        return;
    const int first = std::max(left, 0);
    // With left at -2 and first at 0, out moves on 6 bytes, so that pixel 0 still lands in its
    // place.
    out += static_cast<std::size_t>(first - left) * 3;
    right = std::min(right, readableWidth());
    if (index_.empty()) {
        if (normal_ && right > first)
            normal_->readRow(y, first, right, out);
        return;
    }
    const int by = y / kBlock;
    const std::size_t rowInBlock = static_cast<std::size_t>(y % kBlock) * kBlock * 3;
    // One piece per block: pixels 10 to 40 are read as 10-16, 16-32 and 32-40. out also moves on
    // over pixels that no layer keeps.
    for (int x = first; x < right;) {
        const int bx = x / kBlock;
        const int end = std::min(right, (bx + 1) * kBlock);
        const Slot slot = index_[static_cast<std::size_t>(by) * columns_ + bx];
        if (slot >= 0)
            std::memcpy(out, pool_->bytes(slot) + rowInBlock + static_cast<std::size_t>(x - bx * kBlock) * 3,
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
        std::memcpy(ownBlock(bx, by) + static_cast<std::size_t>(y % kBlock) * kBlock * 3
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
    std::array<uchar, SkinBlockPool::kBlockBytes> block;
    for (int by = r.top() / kBlock; by <= r.bottom() / kBlock; ++by)
        for (int bx = r.left() / kBlock; bx <= r.right() / kBlock; ++bx) {
            Slot& slot = index_[static_cast<std::size_t>(by) * columns_ + bx];
            if (slot >= 0)
                continue;
            readBlock(bx, by, block.data());
            // Stored as a shared block straight away, so written_ need not be set; a later write
            // makes a copy through ownBlock.
            slot = pool_->share(block.data());
            ++kept_;
        }
}

void SkinLayer::share()
{
    if (!written_ || !pool_)
        return;
    written_ = false;
    // Entries already shared come back at once; for the others the slot may change to that of an
    // equal block, so the entry is stored again.
    for (Slot& slot : index_)
        if (slot >= 0)
            slot = pool_->share(slot);
}
