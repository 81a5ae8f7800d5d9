// The pictures of a skin as drawing reads them. After loading, drawing reads the Over, Down,
// Disable, Hide and ColorMask pictures only inside the items' rectangles, and the Normal picture
// there and, when the work picture is made again, everywhere; a layer keeps 16 x 16 blocks:
// - the Normal layer keeps every block of the picture (the skin asks for the whole area);
// - a state layer keeps only the blocks that touch the items' area and differ from the Normal
//   picture, and reads the Normal layer everywhere else.
// The layers of one skin keep their blocks in one pool that stores each distinct block once: skin
// pictures are mostly flat areas and repeated gradients, so most blocks are alike.
#pragma once

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class PictureRows;

// Blocks of 16 x 16 pixels (3 bytes each, rows of 48 bytes), reference-counted. A shared block
// stands for every holder of the same bytes and is never written; a holder that writes first
// takes a block of its own (makeOwn) and may share it again afterwards (share).
class SkinBlockPool {
public:
    static constexpr int kBlock = 16;
    static constexpr std::size_t kBlockBytes = std::size_t(kBlock) * kBlock * 3;
    using Slot = std::int32_t;

    // One more reference to the shared block with these bytes (made when there is none yet).
    Slot share(const uchar* bytes);
    // The block `slot` shared again (one reference moves over); returns the slot now held.
    Slot share(Slot slot);
    // A block for one holder to write in, with the bytes of `slot` (or zeros for -1); the
    // holder's reference to `slot` moves over to it.
    Slot makeOwn(Slot slot);
    void addRef(Slot slot) { ++refs_[static_cast<std::size_t>(slot)]; }
    void release(Slot slot);
    const uchar* bytes(Slot slot) const
    {
        return chunks_[static_cast<std::size_t>(slot) / kChunkBlocks].get()
            + static_cast<std::size_t>(slot) % kChunkBlocks * kBlockBytes;
    }
    uchar* writable(Slot slot) { return const_cast<uchar*>(bytes(slot)); }
    // The bytes of the blocks held now, and of the room the pool has taken for blocks (held or
    // free to take again).
    std::size_t storedBytes() const { return (refs_.size() - free_.size()) * kBlockBytes; }
    std::size_t reservedBytes() const { return chunks_.size() * kChunkBlocks * kBlockBytes; }

private:
    static constexpr std::size_t kChunkBlocks = 16;  // blocks are allocated in chunks (12 KB) that never move
    Slot allocate();
    static std::uint64_t hashOf(const uchar* bytes);

    std::vector<std::unique_ptr<uchar[]>> chunks_;
    std::vector<std::uint32_t> refs_;   // per slot; 0 = free
    std::vector<bool> shared_;          // per slot: found by its bytes in byHash_
    std::vector<Slot> free_;
    std::unordered_map<std::uint64_t, Slot> byHash_;
};

class SkinLayer {
public:
    static constexpr int kBlock = SkinBlockPool::kBlock;

    SkinLayer() = default;
    ~SkinLayer() { clear(); }
    SkinLayer(const SkinLayer&) = delete;
    SkinLayer& operator=(const SkinLayer&) = delete;

    // The Normal layer: the blocks of picture that touch area, in a pool of its own that the
    // state layers built over it share.
    void buildNormal(const QImage& picture, const QRegion& area);
    // A state layer over normal (a Normal layer built from reference, which must be alive only
    // during this call): the picture of rows, cut to maxWidth x maxHeight (0: uncut).
    void build(const SkinLayer* normal, const QImage& reference, const PictureRows& rows, int maxWidth,
               int maxHeight, const QRegion& area);
    void clear();
    // Takes over what other keeps (other is left empty); a state layer reads normal from now on
    // (null for a Normal layer), which must keep the same blocks as other's Normal layer did.
    void takeFrom(SkinLayer& other, const SkinLayer* normal);

    bool isNull() const { return width_ <= 0; }
    // The picture's own size (reads stop there and at the Normal picture's edges).
    int width() const { return width_; }
    int height() const { return height_; }

    // Pixels [left, right) of row y into out (3 bytes each); what no layer keeps is left as it is
    // in out (outside the items' area: the work picture's Normal pixels).
    void readRow(int y, int left, int right, uchar* out) const;
    // Pixels [left, right) of row y from in; the blocks written are kept from now on. Call share()
    // when a run of writes is done.
    void writeRow(int y, int left, int right, const uchar* in);
    // Keeps the blocks that touch rect as they read now: call before the Normal layer changes
    // there, so that this layer does not change with it.
    void keep(const QRect& rect);
    // Blocks written since the last call are stored once with the blocks alike.
    void share();
    // What the layer keeps (blocks alike counted each time; the pool stores them once).
    std::size_t keptBytes() const { return kept_ * SkinBlockPool::kBlockBytes; }
    const SkinBlockPool* pool() const { return pool_.get(); }

private:
    using Slot = SkinBlockPool::Slot;
    int readableWidth() const;
    int readableHeight() const;
    void makeIndex();
    // Per block of the index: whether it touches area.
    std::vector<bool> blocksOf(const QRegion& area) const;
    // The block at (column, row) as this layer reads it now, into block (kBlock rows of kBlock * 3).
    void readBlock(int column, int row, uchar* block) const;
    // The block at (column, row), this layer's own to write in (copied from the Normal layer when
    // not kept yet).
    uchar* ownBlock(int column, int row);

    const SkinLayer* normal_ = nullptr;  // null for the Normal layer itself
    std::shared_ptr<SkinBlockPool> pool_;
    int width_ = 0, height_ = 0;
    int columns_ = 0, rows_ = 0;
    std::vector<Slot> index_;  // per block: its slot in the pool, -1 = not kept
    std::size_t kept_ = 0;
    bool written_ = false;     // blocks of its own since the last share()
};
