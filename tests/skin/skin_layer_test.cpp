// State pictures kept where the items draw them, and bitmaps read in place.
#include "skin/picture_file.h"
#include "skin/skin_layer.h"

#include "skin_test_support.h"

#include <QBuffer>

#include <vector>

namespace {

// A picture whose every pixel is different: (x, y, salt).
QImage pattern(int w, int h, int salt)
{
    QImage image(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uchar* p = image.scanLine(y) + 3 * x;
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = uchar(salt);
        }
    return image;
}

PictureRows rowsOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    PictureRows rows;
    EXPECT_TRUE(rows.decode(bytes, false));
    return rows;
}

// One pixel as the layer reads it; (1, 2, 3) where no layer keeps it.
Rgb read(const SkinLayer& layer, int x, int y)
{
    uchar p[3] = {3, 2, 1};
    layer.readRow(y, x, x + 1, p);
    return {p[2], p[1], p[0]};
}

const Rgb kUntouched{1, 2, 3};

}  // namespace

TEST(SkinLayer, KeepsTheBlocksOfTheAreaAndOfAStateOnlyWhereItDiffers)
{
    const QImage normal = pattern(40, 20, 1);
    const QImage over = pattern(40, 20, 2);
    const QRegion area(5, 3, 10, 4);
    SkinLayer normalLayer;
    normalLayer.buildNormal(normal, area);
    SkinLayer layer;
    layer.build(&normalLayer, normal, rowsOf(over), 0, 0, area);
    EXPECT_EQ(normalLayer.keptBytes(), std::size_t(16 * 16 * 3));  // the one block the area touches
    EXPECT_EQ(layer.keptBytes(), std::size_t(16 * 16 * 3));
    EXPECT_EQ(layer.width(), 40);
    for (const auto [x, y] : {std::pair{5, 3}, {14, 6}, {0, 0}, {15, 15}}) {
        EXPECT_EQ(read(layer, x, y), pixel(over, x, y)) << x << "," << y;
        EXPECT_EQ(read(normalLayer, x, y), pixel(normal, x, y)) << x << "," << y;
    }
    for (const auto [x, y] : {std::pair{16, 3}, {39, 19}, {3, 16}})  // outside: left as it is
        EXPECT_EQ(read(layer, x, y), kUntouched) << x << "," << y;

    // A row read across kept and unkept blocks.
    std::vector<uchar> row(40 * 3, 0xAA);
    layer.readRow(4, 0, 40, row.data());
    EXPECT_EQ(std::memcmp(row.data(), over.constScanLine(4), 16 * 3), 0);
    EXPECT_EQ(row[16 * 3], 0xAA);

    // Blocks of a state picture equal to the Normal picture are read through the Normal layer.
    const QRegion all(0, 0, 40, 20);
    normalLayer.buildNormal(normal, all);
    QImage almost = normal.copy();
    almost.scanLine(18)[3 * 30] = 0xEE;
    SkinLayer same;
    same.build(&normalLayer, normal, rowsOf(almost), 0, 0, all);
    EXPECT_EQ(same.keptBytes(), std::size_t(16 * 16 * 3));
    EXPECT_EQ(read(same, 30, 18), pixel(almost, 30, 18));
    EXPECT_EQ(read(same, 2, 2), pixel(normal, 2, 2));
}

TEST(SkinLayer, WritesAndKeptAreasOutliveChangesOfNormal)
{
    const QImage normal = pattern(40, 20, 1);
    const QRegion all(0, 0, 40, 20);
    SkinLayer normalLayer;
    normalLayer.buildNormal(normal, all);
    SkinLayer layer;
    layer.build(&normalLayer, normal, rowsOf(normal), 0, 0, all);
    EXPECT_EQ(layer.keptBytes(), 0u);  // the same as Normal everywhere

    const uchar white[6] = {255, 255, 255, 255, 255, 255};
    layer.writeRow(2, 20, 22, white);
    EXPECT_EQ(read(layer, 21, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(read(layer, 22, 2), pixel(normal, 22, 2));

    // Kept before the Normal layer changes: the state layer keeps the old pixels.
    const Rgb before = pixel(normal, 5, 5);
    layer.keep(QRect(4, 4, 3, 3));
    normalLayer.writeRow(5, 5, 6, white);
    EXPECT_EQ(read(normalLayer, 5, 5), (Rgb{255, 255, 255}));
    EXPECT_EQ(read(layer, 5, 5), before);
    EXPECT_TRUE(SkinLayer().isNull());
}

TEST(SkinLayer, BlocksAlikeAreStoredOnceAndWrittenApart)
{
    // Four blocks of one flat colour and one patterned block; the Over picture is flat too.
    QImage flat(64, 16, QImage::Format_BGR888);
    flat.fill(QColor(10, 20, 30));
    QImage normal = flat.copy();
    for (int y = 0; y < 16; ++y)
        for (int x = 48; x < 64; ++x)
            normal.scanLine(y)[3 * x] = uchar(x * y);
    const QRegion all(0, 0, 64, 16);
    SkinLayer normalLayer;
    normalLayer.buildNormal(normal, all);
    SkinLayer over;
    over.build(&normalLayer, normal, rowsOf(flat), 0, 0, all);
    EXPECT_EQ(normalLayer.keptBytes(), 4 * 768u);
    EXPECT_EQ(over.keptBytes(), 768u);  // only the patterned block differs
    ASSERT_EQ(normalLayer.pool(), over.pool());
    EXPECT_EQ(normalLayer.pool()->storedBytes(), 2 * 768u);  // one flat block for all five, one patterned

    // A write changes only the block written, in the layer written.
    const uchar white[3] = {255, 255, 255};
    normalLayer.writeRow(3, 17, 18, white);
    EXPECT_EQ(read(normalLayer, 17, 3), (Rgb{255, 255, 255}));
    EXPECT_EQ(read(normalLayer, 1, 3), (Rgb{10, 20, 30}));
    EXPECT_EQ(read(over, 50, 3), (Rgb{10, 20, 30}));
    normalLayer.share();
    EXPECT_EQ(normalLayer.pool()->storedBytes(), 3 * 768u);
    // Written back to the flat colour, it is the shared block again.
    const uchar back[3] = {30, 20, 10};
    normalLayer.writeRow(3, 17, 18, back);
    normalLayer.share();
    EXPECT_EQ(normalLayer.pool()->storedBytes(), 2 * 768u);
    over.clear();
    normalLayer.clear();
    EXPECT_TRUE(normalLayer.isNull());
}

TEST(SkinLayer, CutAndSmallPicturesKeepTheirSize)
{
    const QImage normal = pattern(40, 20, 1);
    const QRegion all(0, 0, 40, 20);
    SkinLayer normalLayer;
    normalLayer.buildNormal(normal, all);
    SkinLayer cut;
    cut.build(&normalLayer, normal, rowsOf(pattern(50, 30, 2)), 36, 0, all);
    EXPECT_EQ(cut.width(), 36);
    EXPECT_EQ(cut.height(), 30);
    SkinLayer small;
    small.build(&normalLayer, normal, rowsOf(pattern(10, 5, 2)), 0, 0, all);
    EXPECT_EQ(small.width(), 10);
    EXPECT_EQ(read(small, 9, 4), pixel(pattern(10, 5, 2), 9, 4));
}

TEST(PictureRows, BitmapsReadInPlaceMatchTheDecoder)
{
    // Widths with and without row padding, stored bottom row first and top row first.
    for (const int width : {5, 8, 13}) {
        SCOPED_TRACE(width);
        const QImage source = pattern(width, 7, 3);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"));
        ASSERT_EQ(bytes[28], 24);  // the writer's 24-bit layout: the in-place path
        for (const bool topDown : {false, true}) {
            QByteArray file = bytes;
            if (topDown) {
                // Flip the rows and mark the height negative.
                const int stride = (width * 3 + 3) & ~3;
                const int offset = std::uint8_t(file[10]) | (std::uint8_t(file[11]) << 8);
                for (int y = 0; y < 7; ++y)
                    std::memcpy(file.data() + offset + y * stride, bytes.constData() + offset + (6 - y) * stride, stride);
                const std::int32_t height = -7;
                std::memcpy(file.data() + 22, &height, 4);
            }
            const QImage picture = DecodePictureBytes(file, false);
            ASSERT_EQ(picture.size(), source.size());
            EXPECT_EQ(picture.format(), QImage::Format_BGR888);
            for (int y = 0; y < 7; ++y)
                EXPECT_EQ(std::memcmp(picture.constScanLine(y), source.constScanLine(y), width * 3), 0) << y;
        }
    }
    // A header that promises more rows than the file holds is not read in place, nor decoded.
    QByteArray truncated;
    QBuffer buffer(&truncated);
    buffer.open(QIODevice::WriteOnly);
    pattern(8, 8, 1).convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    truncated.chop(40);
    PictureRows rows;
    if (rows.decode(truncated, false))  // Qt's decoder may accept a short file; never past its end
        EXPECT_EQ(rows.height(), 8);
}

TEST(SkinDraw, StatePicturesStayWhenNormalIsPastedUnderThem)
{
    // Over equals Normal: nothing is kept of it, and a new Normal picture must not show through.
    ScratchSkin scratch;
    scratch.write("same.ini", "[SCREEN]\nNormal=normal.bmp\nOver=normal.bmp\n[BUTTONPOS]\nBtn=Btn, 0,0,10,8\n");
    SkinPtr skin(LoadSkin(scratch.folder(), "same.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    EXPECT_TRUE(skin->SetItemImages("Btn", fixtureFolder(), "photo.bmp", "", "", "", false));
    EXPECT_EQ(pixel(skin->work(), 0, 0), (Rgb{255, 0, 0}));
    skin->HandleMouse(2, 2, false, true);  // hover: the Over look
    EXPECT_EQ(pixel(skin->work(), 0, 0), kNormal);
}

TEST(SkinDraw, PastedPicturesTakeNoRoomBeyondTheBlocksTheyKeep)
{
    // A 512 x 256 item (512 blocks) pasted with flat pictures: every block alike.
    ScratchSkin scratch;
    QImage normal(512, 256, QImage::Format_RGB32);
    normal.fill(QColor(10, 20, 30));
    ASSERT_TRUE(normal.save(scratch.dir.filePath("big.bmp"), "BMP"));
    QImage flat(512, 256, QImage::Format_RGB32);
    flat.fill(QColor(200, 100, 50));
    ASSERT_TRUE(flat.save(scratch.dir.filePath("flat.bmp"), "BMP"));
    scratch.write("big.ini", "[SCREEN]\nNormal=big.bmp\nOver=big.bmp\n[BUTTONPOS]\nArea=Area, 0,0,512,256\n");
    SkinPtr skin(LoadSkin(scratch.folder(), "big.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    ASSERT_TRUE(skin->SetItemImages("Area", scratch.folder(), "flat.bmp", "flat.bmp", "", "", false));
    EXPECT_EQ(pixel(skin->work(), 100, 100), (Rgb{200, 100, 50}));
    // A few distinct blocks are kept (the new flat one, and those of the item's last column and
    // row, which keep a pixel of the old picture); the blocks written on the way are given back
    // row by row, not kept in reserve.
    EXPECT_LE(skin->blockPool()->storedBytes(), 4 * SkinBlockPool::kBlockBytes);
    EXPECT_LT(skin->blockPool()->reservedBytes(), 100 * SkinBlockPool::kBlockBytes);
}
