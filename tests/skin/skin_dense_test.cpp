// Skins on a screen of twice the density (this test runs with QT_SCALE_FACTOR=2): drawn from the
// "@2x" pictures where a skin has them, from its own pictures scaled where it has not, with every
// coordinate in window pixels.
#include "skin/picture_file.h"
#include "skin/skin.h"
#include "skin_test_support.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture with detail of one device pixel: no enlargement of a picture half its size has it.
QImage checkered(int w, int h, QColor a, QColor b)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? a : b);
    return image;
}

bool samePixels(const QImage& a, const QImage& b, const QRect& area)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = area.top(); row <= area.bottom(); ++row)
        for (int column = area.left(); column <= area.right(); ++column)
            if (x.pixel(column, row) != y.pixel(column, row))
                return false;
    return true;
}

// Pixels that equal their right neighbour in every 2 x 2 block: 1.0 for a doubled picture.
double doubledShare(const QImage& image)
{
    const QImage p = image.convertToFormat(QImage::Format_RGB32);
    int same = 0, blocks = 0;
    for (int y = 0; y + 1 < p.height(); y += 2)
        for (int x = 0; x + 1 < p.width(); x += 2, ++blocks)
            same += p.pixel(x, y) == p.pixel(x + 1, y) && p.pixel(x, y) == p.pixel(x, y + 1)
                && p.pixel(x, y) == p.pixel(x + 1, y + 1);
    return blocks ? double(same) / blocks : 0;
}

constexpr char kIni[] = "[SCREEN]\nNormal=normal.bmp\nOver=over.bmp\nDown=down.bmp\n[BUTTONPOS]\n"
                        "Btn=Btn, 4,4,10,6\n";

TEST(SkinDense, TheScreenIsTwiceAsDense)
{
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);  // QT_SCALE_FACTOR=2
}

TEST(SkinDense, DrawnFromTheHighDensityPictures)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeBmp(folder + "normal.bmp", solid(20, 12, QColor(40, 40, 40)));
    writeBmp(folder + "normal@2x.bmp", checkered(40, 24, QColor(40, 40, 40), QColor(90, 90, 90)));
    writeBmp(folder + "over.bmp", solid(20, 12, QColor(0, 0, 200)));
    writeBmp(folder + "over@2x.bmp", checkered(40, 24, QColor(0, 0, 200), QColor(0, 200, 0)));
    writeBmp(folder + "down.bmp", solid(20, 12, QColor(200, 0, 0)));
    writeBmp(folder + "down@2x.bmp", solid(30, 12, QColor(0, 0, 0)));  // not twice the size: left out
    {
        QFile ini(folder + "skin.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(kIni);
    }
    QWidget form;
    SkinPtr skin(LoadSkin(folder, "skin.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->scale(), 2);
    EXPECT_EQ(skin->size(), QSize(20, 12));
    EXPECT_EQ(skin->image()->size(), QSize(20, 12));  // the widget in window pixels
    TSkinButton* button = skin->FindItem("Btn");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->definedRect, (SkinRect{4, 4, 14, 10}));  // items in window pixels
    EXPECT_EQ(button->backColor, MakeColor(40, 40, 40));        // from the picture itself

    const QImage normal = skin->work();
    EXPECT_EQ(normal.size(), QSize(40, 24));
    EXPECT_EQ(normal.devicePixelRatio(), 2.0);
    EXPECT_TRUE(samePixels(normal, LoadPictureFile(folder + "normal@2x.bmp"), normal.rect()));
    EXPECT_LT(doubledShare(normal), 0.01);

    skin->HandleMouse(6, 6, false, true);  // hovered: the Over look inside the item only
    const QImage hovered = skin->work();
    const QImage over = LoadPictureFile(folder + "over@2x.bmp");
    EXPECT_TRUE(samePixels(hovered, over, QRect(8, 8, 20, 12)));
    EXPECT_TRUE(samePixels(hovered, normal, QRect(0, 0, 40, 8)));
    EXPECT_EQ(pixel(hovered, 6, 6), (Rgb{0, 200, 0}));

    skin->HandleMouse(6, 6, true, true);  // pressed: the Down picture scaled, its "@2x" ignored
    const QImage pressed = skin->work().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pressed.pixelColor(8, 8), QColor(200, 0, 0));
    EXPECT_EQ(pressed.pixelColor(27, 19), QColor(200, 0, 0));
}

TEST(SkinDense, ASkinWithoutHighDensityPicturesIsScaledSmoothly)
{
    // The basic fixtures have no "@2x" pictures. A sharp edge in the Normal picture (keyed.bmp's
    // black block) comes out blended, not doubled.
    ScratchSkin scratch;
    scratch.write("plain.ini", "[SCREEN]\nNormal=keyed.bmp\nOver=over.bmp\n[BUTTONPOS]\nBtn=Btn, 8,8,6,6\n");
    QWidget form;
    SkinPtr skin(LoadSkin(scratch.folder(), "plain.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->scale(), 2);
    EXPECT_EQ(skin->image()->size(), QSize(16, 16));
    const QImage single = LoadPictureFile(scratch.folder() + "keyed.bmp");
    const QImage work = skin->work();
    EXPECT_EQ(work, ScalePicture(single, 2, DenseScaling::Smooth));
    EXPECT_NE(work.convertToFormat(QImage::Format_RGB32), single.scaled(32, 32).convertToFormat(QImage::Format_RGB32));
    skin->HandleMouse(9, 9, false, true);
    EXPECT_EQ(pixel(skin->work(), 9, 9), kOver);
    EXPECT_EQ(pixel(skin->work(), 7, 7), pixel(work, 7, 7));
}

TEST(SkinDense, TheDefaultMainWindowIsDrawnFromItsHighDensityPictures)
{
    const QString folder = qEnvironmentVariable("QTX_BUILD_DIR") + QStringLiteral("/bin/skins/");
    QWidget form;
    SkinPtr skin(LoadSkin(folder, "skin_main.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(skin);
    ASSERT_EQ(skin->scale(), 2);
    const QImage dense = LoadPictureFile(folder + "Main_Normal@2x.bmp");
    const QImage single = LoadPictureFile(folder + "Main_Normal.bmp");
    ASSERT_EQ(dense.size(), single.size() * 2);
    const QImage work = skin->work();  // nothing drawn yet: the Normal picture
    EXPECT_TRUE(samePixels(work, dense, work.rect()));
    // Not an enlargement: the edges of texts and shapes have detail of their own.
    const QImage doubled = single.scaled(single.size() * 2).convertToFormat(QImage::Format_RGB32);
    const QImage workRgb = work.convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    for (int y = 0; y < workRgb.height(); ++y)
        for (int x = 0; x < workRgb.width(); ++x)
            differ += workRgb.pixel(x, y) != doubled.pixel(x, y);
    EXPECT_GT(differ, 10000);
    // The pressed look of an item comes from Main_Down@2x.
    skin->HandleMouse(30, 300, true, true);
    TSkinButton* pressed = nullptr;
    for (const auto& item : skin->items())
        if (item->main.pressed)
            pressed = item.get();
    ASSERT_TRUE(pressed) << "no item at (30, 300)";
    const SkinRect r = pressed->definedRect;
    const QImage down = LoadPictureFile(folder + "Main_Down@2x.bmp");
    EXPECT_TRUE(samePixels(skin->work(), down, QRect(r.left * 2, r.top * 2, 4, r.height() * 2)));
}

}  // namespace
