// A skinned window moved between screens of different density: it is drawn again at the density
// of the screen it is on, its shape and items stay in window pixels. Three offscreen screens side
// by side: densities 1, 2 and 1.5.
#include "skin/picture_file.h"
#include "skin/skin.h"
#include "skin_test_support.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QImage filled(int w, int h, QColor colour, bool checkered)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, checkered && (x + y) % 2 ? colour.darker(150) : colour);
    return image;
}

void showOn(QWidget& form, const char* name)
{
    QScreen* target = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name))
            target = screen;
    ASSERT_TRUE(target);
    form.windowHandle()->setScreen(target);
    form.move(target->geometry().topLeft() + QPoint(10, 10));
    QCoreApplication::processEvents();
    form.repaint();  // as the window system asks for on a new screen
    QCoreApplication::processEvents();
}

TEST(SkinScreens, MovedToAScreenOfAnotherDensityItIsDrawnAgainThere)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeBmp(folder + "normal.bmp", filled(24, 16, QColor(40, 40, 40), false));
    writeBmp(folder + "normal@2x.bmp", filled(48, 32, QColor(40, 40, 40), true));
    writeBmp(folder + "over.bmp", filled(24, 16, QColor(0, 0, 200), false));
    writeBmp(folder + "over@2x.bmp", filled(48, 32, QColor(0, 0, 200), true));
    writeBmp(folder + "pasted.bmp", filled(6, 4, QColor(0, 160, 0), false));
    writeBmp(folder + "pasted@2x.bmp", filled(12, 8, QColor(0, 160, 0), true));
    writeBmp(folder + "mask.bmp", filled(24, 16, QColor(0, 0, 0), false));
    {
        QFile ini(folder + "skin.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[SCREEN]\nNormal=normal.bmp\nOver=over.bmp\nMask=mask.bmp\n[BUTTONPOS]\n"
                  "Btn=Btn, 2,2,8,6\nPasted=Pasted, 12,2,6,4\n");
    }
    QWidget form;
    SkinPtr skin(LoadSkin(folder, "skin.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(skin);
    form.show();
    showOn(form, "one");
    ASSERT_EQ(skin->scale(), 1);
    skin->SetItemImages("Pasted", folder, "pasted.bmp", "", "", "", false);
    skin->SetCaptionStyle("Btn", "A", 0, 8, 0xFFFFFF, 0);
    skin->HandleMouse(3, 3, false, true);  // hovered
    skin->PlaceWindow(0, 0, 0, 0, false, 0xFFFFFF);
    const QImage single = skin->work();
    const QRegion shape = form.mask();

    showOn(form, "two");
    ASSERT_EQ(form.devicePixelRatioF(), 2.0);
    EXPECT_EQ(skin->scale(), 2);
    const QImage dense = skin->work();
    EXPECT_EQ(dense.size(), QSize(48, 32));
    EXPECT_EQ(skin->image()->size(), QSize(24, 16));
    EXPECT_EQ(form.mask(), shape);  // the shape stays in window pixels
    // Every look again from the dense pictures: the background, the hovered item, the pasted
    // picture, and the caption drawn at the new density.
    const QImage normal2x = LoadPictureFile(folder + "normal@2x.bmp"), over2x = LoadPictureFile(folder + "over@2x.bmp");
    const QImage pasted2x = LoadPictureFile(folder + "pasted@2x.bmp");
    auto at = [](const QImage& image, int x, int y) { return image.convertToFormat(QImage::Format_RGB32).pixel(x, y); };
    EXPECT_EQ(at(dense, 40, 30), at(normal2x, 40, 30));
    EXPECT_EQ(at(dense, 41, 30), at(normal2x, 41, 30));
    EXPECT_EQ(at(dense, 5, 5), at(over2x, 5, 5));
    EXPECT_EQ(at(dense, 25, 5), at(pasted2x, 1, 1));
    EXPECT_EQ(at(dense, 26, 5), at(pasted2x, 2, 1));
    EXPECT_NE(at(dense, 25, 5), at(dense, 26, 5));  // detail of one device pixel
    bool caption = false;
    for (int y = 4; y < 16; ++y)
        for (int x = 4; x < 20; ++x)
            caption = caption || at(dense, x, y) != at(over2x, x, y);
    EXPECT_TRUE(caption);

    // A screen of 1.5 shows the same dense picture, scaled down when painted.
    showOn(form, "three");
    EXPECT_EQ(skin->scale(), 2);
    const QImage painted = skin->image()->grab().toImage();
    EXPECT_EQ(painted.size(), QSize(36, 24));

    // Back on the first screen: as it was.
    showOn(form, "one");
    EXPECT_EQ(skin->scale(), 1);
    EXPECT_EQ(skin->work(), single);
}

// Skin files changed or removed while the program runs: the skin stays whole at its scale, and a
// failed read is not repeated at every paint (only after the next move to another density).
TEST(SkinScreens, SkinFilesChangedMeanwhileLeaveTheSkinAsItWas)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    writeBmp(folder + "normal.bmp", filled(24, 16, QColor(40, 40, 40), false));
    writeBmp(folder + "over.bmp", filled(24, 16, QColor(0, 0, 200), false));
    {
        QFile ini(folder + "skin.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[SCREEN]\nNormal=normal.bmp\nOver=over.bmp\n[BUTTONPOS]\nBtn=Btn, 2,2,8,6\n");
    }
    QWidget form;
    SkinPtr skin(LoadSkin(folder, "skin.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(skin);
    form.show();
    showOn(form, "one");
    skin->HandleMouse(3, 3, false, true);
    const QImage single = skin->work();

    // Another size of Normal picture and no Over picture: not taken.
    writeBmp(folder + "normal.bmp", filled(30, 20, QColor(90, 90, 90), false));
    QFile::remove(folder + "over.bmp");
    showOn(form, "two");
    EXPECT_EQ(skin->scale(), 1);
    EXPECT_EQ(skin->work(), single);
    skin->HandleMouse(4, 4, false, true);
    EXPECT_EQ(skin->work(), single);

    // Put back: the next paints on this screen do not read the files again ...
    writeBmp(folder + "normal.bmp", filled(24, 16, QColor(40, 40, 40), false));
    writeBmp(folder + "over.bmp", filled(24, 16, QColor(0, 0, 200), false));
    skin->image()->repaint();
    EXPECT_EQ(skin->scale(), 1);
    // ... the next move to this density does.
    showOn(form, "one");
    showOn(form, "two");
    EXPECT_EQ(skin->scale(), 2);
    EXPECT_EQ(skin->work().size(), QSize(48, 32));
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryFile config;
    if (!config.open())
        return 1;
    config.write(R"({"screens": [
        {"name": "one", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
        {"name": "two", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 2},
        {"name": "three", "x": 1600, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1.5}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
