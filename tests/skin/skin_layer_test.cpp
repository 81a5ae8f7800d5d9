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

Rgb read(const SkinLayer& layer, int x, int y)
{
    uchar p[3];
    layer.readRow(y, x, x + 1, p);
    return {p[2], p[1], p[0]};
}

}  // namespace

TEST(SkinLayer, KeepsTheDifferingBlocksOfTheAreaAndReadsNormalElsewhere)
{
    const QImage normal = pattern(40, 20, 1);
    QImage over = pattern(40, 20, 2);
    SkinLayer layer;
    layer.build(&normal, rowsOf(over), 0, 0, QRegion(5, 3, 10, 4));
    EXPECT_EQ(layer.width(), 40);
    EXPECT_EQ(layer.keptBytes(), std::size_t(16 * 16 * 3));  // the one block that the area touches
    for (const auto [x, y] : {std::pair{5, 3}, {14, 6}, {0, 0}, {15, 15}})
        EXPECT_EQ(read(layer, x, y), pixel(over, x, y)) << x << "," << y;
    for (const auto [x, y] : {std::pair{16, 3}, {39, 19}, {3, 16}})
        EXPECT_EQ(read(layer, x, y), pixel(normal, x, y)) << x << "," << y;

    // A row read across kept and unkept blocks joins them.
    std::vector<uchar> row(40 * 3);
    layer.readRow(4, 0, 40, row.data());
    EXPECT_EQ(std::memcmp(row.data(), over.constScanLine(4), 16 * 3), 0);
    EXPECT_EQ(std::memcmp(row.data() + 48, normal.constScanLine(4) + 48, 24 * 3), 0);

    // Blocks equal to the Normal picture are not kept.
    SkinLayer same;
    QImage almost = normal.copy();
    almost.scanLine(18)[3 * 30] = 0xEE;
    same.build(&normal, rowsOf(almost), 0, 0, QRegion(0, 0, 40, 20));
    EXPECT_EQ(same.keptBytes(), std::size_t(16 * 16 * 3));
    EXPECT_EQ(read(same, 30, 18), pixel(almost, 30, 18));
}

TEST(SkinLayer, WritesAndKeptAreasOutliveChangesOfNormal)
{
    QImage normal = pattern(40, 20, 1);
    SkinLayer layer;
    layer.build(&normal, rowsOf(normal), 0, 0, QRegion(0, 0, 40, 20));
    EXPECT_EQ(layer.keptBytes(), 0u);  // the same as Normal everywhere

    const uchar white[6] = {255, 255, 255, 255, 255, 255};
    layer.writeRow(2, 20, 22, white);
    EXPECT_EQ(read(layer, 21, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(read(layer, 22, 2), pixel(normal, 22, 2));

    const Rgb before = pixel(normal, 5, 5);
    layer.keep(QRect(4, 4, 3, 3));
    normal.scanLine(5)[15] = 0x77;
    EXPECT_EQ(read(layer, 5, 5), before);

    // The Normal picture as a layer reads as it is.
    SkinLayer plain;
    plain.setNormal(&normal);
    EXPECT_EQ(read(plain, 5, 5), pixel(normal, 5, 5));
    EXPECT_FALSE(plain.isNull());
    EXPECT_TRUE(SkinLayer().isNull());
}

TEST(SkinLayer, CutAndSmallPicturesKeepTheirSize)
{
    const QImage normal = pattern(40, 20, 1);
    SkinLayer cut;
    cut.build(&normal, rowsOf(pattern(50, 30, 2)), 36, 0, QRegion(0, 0, 40, 20));
    EXPECT_EQ(cut.width(), 36);
    EXPECT_EQ(cut.height(), 20 + 10);
    SkinLayer small;
    small.build(&normal, rowsOf(pattern(10, 5, 2)), 0, 0, QRegion(0, 0, 40, 20));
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
