// Loading: the item grammar, section SCREEN, window shape and colour key, picture files.
#include "skin_test_support.h"

#include "skin/picture_file.h"
#include "skin/skin_log.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <sys/stat.h>

namespace {

// The names are compared as one whole list, so a missing, extra or reordered item fails before the
// table below looks at geometry. Dup appears twice because a repeated name still makes its own
// item.
TEST(SkinLoad, ItemLinesBecomeItemsInFileOrder)
{
    SkinPtr skin(LoadSkin(fixtureFolder(), "grammar.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    QStringList names;
    for (const auto& item : skin->items())
        names << item->name;
    EXPECT_EQ(names, QStringList({"Close", "Once", "Wide", "Tall", "Dup", "Dup", "Text", "TextOut",
                                  "Slanted", "Minus", "Two Words"}));

    struct Expect {
        const char* name;
        // The four numbers are edges (left, top, right, bottom), not a position and a size.
        SkinRect rect;
        SkinRect textRect;
        bool once;
    };
    const Expect expected[] = {
        {"Close", {2, 2, 12, 8}, {2, 2, 12, 8}, false},
        {"Once", {14, 2, 24, 8}, {14, 2, 24, 8}, true},
        {"Wide", {50, 2, 63, 8}, {50, 2, 63, 8}, false},    // right edge clamped to width - 1
        {"Tall", {2, 40, 6, 47}, {2, 40, 6, 47}, false},    // bottom edge clamped to height - 1
        {"Dup", {2, 10, 8, 14}, {2, 10, 8, 14}, false},     // the first of two wins look-ups
        {"Text", {20, 20, 50, 30}, {24, 22, 34, 28}, false},
        {"TextOut", {20, 20, 50, 30}, {20, 22, 50, 28}, false},  // horizontal part outside: ignored
        {"Slanted", {2, 20, 12, 30}, {5, 20, 12, 30}, false},
        {"Minus", {5, 3, 9, 7}, {5, 3, 9, 7}, false},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        // FindItem gives null for a name without an item. ASSERT_TRUE then leaves the whole test,
        // so the pointer is not dereferenced and the remaining rows are not checked.
        const TSkinButton* item = skin->FindItem(e.name);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->definedRect, e.rect);
        // main is the part that reacts to the mouse. After loading it equals the defined
        // rectangle; a caption style with automatic fitting can shrink it later.
        EXPECT_EQ(item->main.rect(), e.rect);
        EXPECT_EQ(item->textRect, e.textRect);
        EXPECT_EQ(item->once, e.once);
    }
    // The left slant of 3 accounts for the text rectangle in the table: its left edge is 2 + 3 =
    // 5, while the right edge stays at 12 in spite of the right slant.
    EXPECT_EQ(skin->FindItem("Slanted")->slantLeft, 3);
    EXPECT_EQ(skin->FindItem("Slanted")->slantRight, 3);
    EXPECT_FALSE(skin->FindItem("Plain"));
    EXPECT_FALSE(skin->FindItem("Zero"));
    EXPECT_FALSE(skin->FindItem("close"));  // names are case-sensitive
    // Colours sampled from the Normal picture's centre of the item.
    EXPECT_EQ(skin->FindItem("Close")->backColor, MakeColor(10, 20, 30));
    // The default hover colour is the sampled colour with all 24 bits flipped: 10, 20, 30 becomes
    // 245, 235, 225. Since each channel is inverted by itself, the byte order in MakeColor does
    // not matter.
    EXPECT_EQ(skin->FindItem("Close")->styles[kStateOver].color, MakeColor(10, 20, 30) ^ 0xFFFFFF);
}

TEST(SkinLoad, MissingFileOrNormalPictureGivesNoSkinAndSaysWhichFileAndWhy)
{
    ScratchSkin scratch;
    scratch.write("nonormal.ini", "[SCREEN]\nNormal=absent.bmp\n[BUTTONPOS]\nA=A, 1,1,2,2\n");
    scratch.write("empty.ini", "[SCREEN]\n");
    scratch.write("png.ini", "[SCREEN]\nNormal=normal.png\n");
    QImage png(8, 8, QImage::Format_RGB32);
    png.fill(Qt::gray);
    ASSERT_TRUE(png.save(scratch.dir.filePath("normal.png"), "PNG"));
    // 100 MB (sparse): there, but far too large for a skin file.
    scratch.write("huge.ini", "[SCREEN]\nNormal=normal.bmp\n");
    ASSERT_TRUE(QFile::resize(scratch.dir.filePath("huge.ini"), 100 << 20));
    ASSERT_TRUE(QDir(scratch.dir.path()).mkdir("folder.ini"));

    const QString at = scratch.folder();
    const struct {
        const char* file;
        QString message;
    } cases[] = {
        {"absent.ini", at + "absent.ini: not found"},
        {"huge.ini", at + "huge.ini: larger than 16 MiB"},
        {"folder.ini", at + "folder.ini: not a regular file"},
        {"nonormal.ini", at + "absent.bmp: the Normal picture of " + at + "nonormal.ini cannot be loaded"},
        {"empty.ini", at + "empty.ini: no Normal picture in section SCREEN"},
        {"png.ini", at + "normal.png: the Normal picture of " + at + "png.ini cannot be loaded"},
    };
    static QStringList warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("qtx.skin"))
                warnings << text;
        });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        warnings.clear();
        EXPECT_EQ(LoadSkin(scratch.folder(), c.file, nullptr, nullptr, nullptr), nullptr);
        EXPECT_EQ(warnings, QStringList{"skin cannot be loaded: " + c.message});
    }
    qInstallMessageHandler(previous);
}

TEST(SkinLoad, OffsetsShiftItemsButNotTextRectangles)
{
    // normal.bmp is used here without being written, as over.bmp and keyed.bmp are in later tests:
    // ScratchSkin brings them along in its folder.
    ScratchSkin scratch;
    scratch.write("offset.ini",
                  "[SCREEN]\nNormal=normal.bmp\nOffsetX=3\nOffsetY=-2\n"
                  "[BUTTONPOS]\nA=A, 10,10,20,10,12,9,10,6\n");
    SkinPtr skin(LoadSkin(scratch.folder(), "offset.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    // The line gives position 10,10 and size 20,10. The offsets make the corner 10 + 3 = 13 and 10
    // - 2 = 8, and the size then puts the far edges at 33 and 18.
    EXPECT_EQ(skin->FindItem("A")->definedRect, (SkinRect{13, 8, 33, 18}));
    // The text part is written as 12,9 with size 10,6. Its rows stay 9 to 15, unshifted. Its
    // columns 12 to 22 begin left of the shifted item's edge at 13, so the horizontal part is
    // ignored and the item's own 13 to 33 is used.
    EXPECT_EQ(skin->FindItem("A")->textRect, (SkinRect{13, 9, 33, 15}));
}

TEST(SkinLoad, SlantsOfAnySizeLoadDrawAndHitTest)
{
    // Slants at the ends of int: loading (text rectangle, drawn area), drawing and hit testing
    // must not overflow, and the items keep their rectangles.
    ScratchSkin scratch;
    // A has one slant at the largest int, B has one at each end and also starts left of the
    // picture, and C's values do not fit an int at all, so the number parsing is tried as well as
    // the arithmetic.
    scratch.write("slants.ini",
                  "[SCREEN]\nNormal=normal.bmp\nOver=over.bmp\n[BUTTONPOS]\n"
                  "A=A, 5,3,20,20,2147483647\nB=B, -5,3,100,100,-2147483648,2147483647\n"
                  "C=C, 30,30,10,10,-99999999999,99999999999\n");
    SkinPtr skin(LoadSkin(scratch.folder(), "slants.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->FindItem("A")->definedRect, (SkinRect{5, 3, 25, 23}));
    // Only the signs are checked. The exact value an extreme slant ends up with is left open, but
    // it must keep its direction.
    EXPECT_GT(skin->FindItem("A")->slantLeft, 0);
    EXPECT_LT(skin->FindItem("B")->slantLeft, 0);
    EXPECT_GT(skin->FindItem("B")->slantRight, 0);
    // The grid runs past all four edges of the 64 x 48 picture. Steps of 3 flip the parity of x +
    // y from one call to the next, so the button state alternates between up and down over the
    // whole sweep.
    for (int y = -2; y < 70; y += 3)
        for (int x = -2; x < 90; x += 3)
            skin->HandleMouse(x, y, (x + y) & 1, true);
    skin->RedrawItems(QString(), true);
    skin->MouseLeave();
}

TEST(SkinLoad, ItemsFarOutsideThePictureDrawAsEveryKind)
{
    // Edges past the picture's are cut to it, so that these rectangles end before they start
    // (by about 2^30): every kind must draw them without overflowing.
    ScratchSkin scratch;
    scratch.write("far.ini",
                  "[SCREEN]\nNormal=normal.bmp\nOver=over.bmp\nDown=over.bmp\n[BUTTONPOS]\n"
                  "A=A, 2000000000,2000000000,10,6\nB=B, 2000000000,5,10,6\nC=C, 5,2000000000,10,6\n");
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        SkinPtr skin(LoadSkin(scratch.folder(), "far.ini", nullptr, nullptr, nullptr));
        ASSERT_TRUE(skin);
        for (const QString name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            switch (kind) {
            case 0: skin->MakeProgress(name, 0, 100, 3, 50, true, false); break;
            case 1: skin->MakeProgress(name, 0, 100, 0, 50, false, true); break;
            case 2: skin->MakeTrackBar(name, 0, 10, 4, false, true, 0, 1, 1, 1, 1, true); break;
            case 3: skin->MakeUDBox(name, 0, 10, 4, true, QStringLiteral("t")); break;
            default: skin->MakeColorBox(name, true); skin->SetSpectrum(name, true); break;
            }
        }
        skin->RedrawItems(QString(), true);
        for (int x = -2; x < 70; x += 7)
            skin->HandleMouse(x, x / 2, x & 1, true);
    }
}

TEST(SkinLoad, MaxSizeCutsThePictures)
{
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, nullptr, 0, 0, 30, 20));
    ASSERT_TRUE(skin);
    EXPECT_EQ(windowSize(skin->work()), QSize(30, 20));
    // Items are clamped to the cut picture.
    EXPECT_EQ(skin->FindItem("Track")->definedRect.right, 29);
}

TEST(SkinLoad, TransparentColorNeedsThreeValuesInRange)
{
    struct Case {
        const char* value;
        bool keyed;
    };
    // The refused values cover one past the top of the range, one below it, too few numbers, text
    // and an empty value. Spaces in front of the numbers are accepted.
    const Case cases[] = {{"0,0,0", true},     {"255,0,256", false}, {"1,2", false},
                          {"-1,0,0", false},   {"a,b,c", false},     {"", false},
                          {" 0, 0, 0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScratchSkin scratch;
        // QByteArray has to come first: a string literal and c.value are both plain char pointers,
        // which cannot be joined with +.
        scratch.write("key.ini", QByteArray("[SCREEN]\nNormal=keyed.bmp\nTransparentColor=") + c.value + "\n");
        // The form is declared before the skin, so at the end of each pass the skin is destroyed
        // first, while its form still exists. The other tests with a form keep this order too.
        QWidget form;
        form.resize(40, 40);  // larger than the 16 x 16 picture
        // This has to be read before LoadSkin, because a valid key replaces the form's window
        // colour.
        const QColor formColour = form.palette().color(QPalette::Window);
        QWidget control(&form);
        // The control covers 24 to 31 both ways, clear of the 16 x 16 picture. That gives three
        // areas to probe below: the picture, the bare form at (20, 5) and the control at (27, 27).
        control.setGeometry(24, 24, 8, 8);
        SkinPtr skin(LoadSkin(scratch.folder(), "key.ini", &form, nullptr, nullptr));
        // A bad key is no reason to refuse the skin: it loads all the same and merely has no
        // see-through colour.
        ASSERT_TRUE(skin);
        EXPECT_EQ(skin->hasTransparentColor(), c.keyed);
        const QRegion shape = form.mask();
        if (c.keyed) {
            // The black block at the top-left is see-through, the grey rest is not.
            EXPECT_FALSE(shape.contains(QPoint(0, 0)));
            EXPECT_FALSE(shape.contains(QPoint(3, 3)));
            // Together with (3, 3) above, this pins the block's right edge between columns 3 and
            // 4.
            EXPECT_TRUE(shape.contains(QPoint(4, 0)));
            EXPECT_TRUE(shape.contains(QPoint(10, 10)));
            // The form takes the key as its colour: its bare part is see-through, a control on
            // it is not.
            EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0, 0, 0));
            EXPECT_FALSE(shape.contains(QPoint(20, 5)));
            EXPECT_TRUE(shape.contains(QPoint(27, 27)));
        } else {
            // In Qt an empty mask means that the widget is not shaped at all, so here the form
            // stays a plain rectangle.
            EXPECT_TRUE(shape.isEmpty());
            EXPECT_EQ(form.palette().color(QPalette::Window), formColour);
        }
    }
}

TEST(SkinLoad, PlaceWindowShapesTheFormFromTheMask)
{
    ScratchSkin scratch;
    QFile::copy(qEnvironmentVariable("QTX_SOURCE_DIR") + "/tests/fixtures/skins/masks/mask24.bmp",
                scratch.dir.filePath("mask.bmp"));
    scratch.write("masked.ini", "[SCREEN]\nNormal=keyed.bmp\nMask=mask.bmp\n");
    scratch.write("nomask.ini", "[SCREEN]\nNormal=keyed.bmp\nMask=absent.bmp\n");
    {
        QWidget form;
        SkinPtr skin(LoadSkin(scratch.folder(), "masked.ini", &form, nullptr, nullptr));
        ASSERT_TRUE(skin);
        // A rectangle inside the screen at every scale (800 x 600 device pixels).
        EXPECT_EQ(skin->PlaceWindow(0, 0, 300, 200, true, 0xFFFFFF), 1);
        EXPECT_EQ(form.size(), QSize(16, 16));
        EXPECT_EQ(form.pos(), QPoint((300 - 16) / 2, (200 - 16) / 2));
        EXPECT_FALSE(form.mask().contains(QPoint(0, 0)));  // corner cut away
        EXPECT_FALSE(form.mask().contains(QPoint(7, 5)));
        EXPECT_TRUE(form.mask().contains(QPoint(3, 0)));
        EXPECT_TRUE(form.mask().contains(QPoint(0, 2)));
    }
    {
        QWidget form;
        SkinPtr skin(LoadSkin(scratch.folder(), "nomask.ini", &form, nullptr, nullptr));
        ASSERT_TRUE(skin);
        EXPECT_EQ(skin->PlaceWindow(0, 0, 800, 600, true, 0xFFFFFF), 1);
        EXPECT_TRUE(form.mask().isEmpty());
    }
    SkinPtr formless(LoadSkin(scratch.folder(), "masked.ini", nullptr, nullptr, nullptr));
    EXPECT_EQ(formless->PlaceWindow(0, 0, 800, 600, true, 0xFFFFFF), 0);
}

// A translucent window (Wayland) is cut by what its children paint: a box made before the shape
// and placed on the skin afterwards is masked by the shape where it is now, not where it was made.
TEST(SkinLoad, ATranslucentWindowsChildIsMaskedWhereItIsPlaced)
{
    ScratchSkin scratch;
    QFile::copy(qEnvironmentVariable("QTX_SOURCE_DIR") + "/tests/fixtures/skins/masks/mask24.bmp",
                scratch.dir.filePath("mask.bmp"));
    scratch.write("masked.ini", "[SCREEN]\nNormal=keyed.bmp\nMask=mask.bmp\n");
    QWidget form;
    form.setAttribute(Qt::WA_TranslucentBackground);
    QWidget box(&form);
    box.setGeometry(0, 0, 6, 6);  // over the cut corner when the shape is set
    SkinPtr skin(LoadSkin(scratch.folder(), "masked.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(skin);
    ASSERT_EQ(skin->PlaceWindow(0, 0, 800, 600, true, 0xFFFFFF), 1);
    const QRegion shape = form.mask();
    ASSERT_FALSE(shape.contains(QPoint(0, 0)));
    ASSERT_TRUE(shape.contains(QRect(0, 2, 8, 2)));
    // The part of the shape under the box, in the box's own coordinates (all of it: no mask).
    auto expected = [&](const QWidget& w) {
        const QRegion inside = shape.translated(-w.pos()) & w.rect();
        return inside == QRegion(w.rect()) ? QRegion() : inside;
    };
    EXPECT_EQ(box.mask(), expected(box));
    form.show();

    // Placed inside the shape: all of it takes clicks (its left end too, cut where it was made).
    box.setGeometry(1, 2, 6, 2);
    box.raise();  // over the skin's picture, as a box on an item is
    EXPECT_EQ(box.mask(), expected(box));
    EXPECT_EQ(form.childAt(1, 2), &box);
    QWidget later(&form);  // a box added later and placed over the cut corner
    later.setGeometry(0, 0, 4, 4);
    later.show();
    EXPECT_FALSE(later.mask().isEmpty());
    EXPECT_EQ(later.mask(), expected(later));
}

TEST(SkinLoad, OnlyTheFirstSkinOfAFormShapesIt)
{
    ScratchSkin scratch;
    QFile::copy(qEnvironmentVariable("QTX_SOURCE_DIR") + "/tests/fixtures/skins/masks/mask24.bmp",
                scratch.dir.filePath("mask.bmp"));
    scratch.write("masked.ini", "[SCREEN]\nNormal=keyed.bmp\nMask=mask.bmp\n");
    scratch.write("page.ini", "[SCREEN]\nNormal=keyed.bmp\nTransparentColor=0,0,0\n");
    QWidget form;
    const QColor formColour = form.palette().color(QPalette::Window);
    SkinPtr main(LoadSkin(scratch.folder(), "masked.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(main);
    main->PlaceWindow(0, 0, 800, 600, true, 0xFFFFFF);
    const QRegion shape = form.mask();
    // Without this check the comparison further down could pass by matching two empty regions.
    ASSERT_FALSE(shape.isEmpty());

    // A page placed on the window keeps its colour key to itself: the window keeps its colour
    // and its shape, also when the page is redrawn.
    SkinPtr page(LoadSkin(scratch.folder(), "page.ini", &form, nullptr, nullptr, 2, 2));
    ASSERT_TRUE(page);
    page->RedrawItems();
    page->Refresh(true);
    // page.ini has black as its key, so a page that shaped the window would have turned this
    // colour black.
    EXPECT_EQ(form.palette().color(QPalette::Window), formColour);
    EXPECT_EQ(form.mask(), shape);

    // Once the main skin is gone, the next skin built on the window shapes it again.
    page.reset();
    // Both skins have to be gone before the next load. While one that shapes the form is alive, a
    // newcomer counts as a page.
    main.reset();
    SkinPtr again(LoadSkin(scratch.folder(), "page.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(again);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0, 0, 0));
}

TEST(SkinLoad, ImageIsCreatedAndFreedOrOnlyDetached)
{
    QWidget form;
    // A QPointer turns null when its object is deleted, so the image's end can be observed without
    // touching freed memory.
    QPointer<SkinImage> created;
    {
        SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr, nullptr, 5, 7));
        ASSERT_TRUE(skin);
        created = skin->image();
        ASSERT_TRUE(created);
        EXPECT_EQ(created->parentWidget(), &form);
        EXPECT_EQ(created->pos(), QPoint(5, 7));
        EXPECT_EQ(created->size(), QSize(64, 48));
    }
    // No event loop runs here, so pending deleteLater calls are carried out by hand. An image
    // released that way would otherwise still be alive at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(created);

    // This image lives on the stack, so a skin that deleted it would corrupt memory. It is
    // declared after its parent form, is therefore destroyed first and takes itself off the form's
    // list of children.
    SkinImage supplied(&form);
    {
        SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", &form, &supplied, nullptr));
        ASSERT_TRUE(skin);
        EXPECT_TRUE(supplied.hasMouseHandler());
    }
    // The handler must be gone as soon as the skin is: the image outlives the skin, and a handler
    // left behind could call into a destroyed object.
    EXPECT_FALSE(supplied.hasMouseHandler());
}

// A skin read ahead on the worker is the skin LoadSkin reads itself; what the worker could not read
// fails as it would without it; a read-ahead with another cut or mask key colour is not used.
TEST(SkinLoad, ReadAheadGivesTheSameSkinAndTheSameFailure)
{
    ScratchSkin scratch;
    QFile::copy(qEnvironmentVariable("QTX_SOURCE_DIR") + "/tests/fixtures/skins/masks/mask24.bmp",
                scratch.dir.filePath("mask.bmp"));
    scratch.write("masked.ini", "[SCREEN]\nNormal=keyed.bmp\nMask=mask.bmp\n[BUTTONPOS]\nA=A, 2,2,8,6\n");
    scratch.write("damaged.ini", "[SCREEN]\nNormal=damaged.bmp\n[BUTTONPOS]\nA=A, 1,1,2,2\n");
    {
        QFile damaged(scratch.dir.filePath("damaged.bmp"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("BM not a bitmap");
    }
    // A 32-bit picture wants the toolkit's reader, which the worker does not use.
    QFile::copy(qEnvironmentVariable("QTX_SOURCE_DIR") + "/tests/fixtures/skins/masks/mask32.bmp",
                scratch.dir.filePath("over32.bmp"));
    scratch.write("deep.ini", "[SCREEN]\nNormal=keyed.bmp\nOver=over32.bmp\n[BUTTONPOS]\nA=A, 2,2,8,6\n");
    PictureRows deep;
    EXPECT_FALSE(deep.load(scratch.dir.filePath("over32.bmp"), PictureRows::Decoders::OwnOnly));
    EXPECT_TRUE(deep.wantedToolkit());
    EXPECT_TRUE(deep.load(scratch.dir.filePath("over32.bmp")));
    PreloadSkins({{fixtureFolder(), QStringLiteral("controls.ini")},
                  {scratch.folder(), QStringLiteral("deep.ini")},
                  {scratch.folder(), QStringLiteral("damaged.ini")},
                  {scratch.folder(), QStringLiteral("masked.ini"), 0, 0, 0xFFFFFF},
                  {fixtureFolder(), QStringLiteral("twotone.ini"), 30, 20}});

    SkinPtr ahead(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, nullptr));
    SkinPtr read(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(ahead && read);
    ASSERT_EQ(ahead->items().size(), read->items().size());
    for (std::size_t i = 0; i < read->items().size(); ++i) {
        EXPECT_EQ(ahead->items()[i]->name, read->items()[i]->name);
        EXPECT_EQ(ahead->items()[i]->definedRect, read->items()[i]->definedRect);
        ahead->items()[i]->enabled = read->items()[i]->enabled = i % 2 == 0;  // Disable look
    }
    ahead->RedrawItems();
    read->RedrawItems();
    EXPECT_EQ(ahead->work(), read->work());

    SkinPtr deepAhead(LoadSkin(scratch.folder(), "deep.ini", nullptr, nullptr, nullptr));
    SkinPtr deepRead(LoadSkin(scratch.folder(), "deep.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(deepAhead && deepRead);
    deepAhead->items()[0]->main.hover = deepRead->items()[0]->main.hover = true;  // Over look
    deepAhead->RedrawItems();
    deepRead->RedrawItems();
    EXPECT_EQ(deepAhead->work(), deepRead->work());

    EXPECT_EQ(LoadSkin(scratch.folder(), "damaged.ini", nullptr, nullptr, nullptr), nullptr);

    QWidget form, other;
    SkinPtr masked(LoadSkin(scratch.folder(), "masked.ini", &form, nullptr, nullptr));
    SkinPtr maskedRead(LoadSkin(scratch.folder(), "masked.ini", &other, nullptr, nullptr));
    ASSERT_TRUE(masked && maskedRead);
    masked->PlaceWindow(0, 0, 800, 600, true, 0xFFFFFF);
    maskedRead->PlaceWindow(0, 0, 800, 600, true, 0xFFFFFF);
    EXPECT_FALSE(form.mask().isEmpty());
    EXPECT_EQ(form.mask(), other.mask());
    masked->PlaceWindow(0, 0, 800, 600, true, 0x0000FF);  // another key: the mask is read again
    EXPECT_EQ(masked->maskRegion(), *ReadMaskRegion(masked->maskFile(), 0x0000FF));

    SkinPtr uncut(LoadSkin(fixtureFolder(), "twotone.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(uncut);
    EXPECT_NE(windowSize(uncut->work()), QSize(30, 20));
    DropPreloadedSkins();
    EXPECT_EQ(TakePreloadedSkin(SkinJoinPath(fixtureFolder(), QStringLiteral("twotone.ini")), 30, 20), nullptr);
}

// A FIFO in place of a picture or of the mask is no picture and no mask: reading the skin, on the
// GUI thread or ahead on the worker, does not wait for a writer that never comes.
TEST(SkinLoad, AFifoInPlaceOfAPictureOrTheMaskIsNoFile)
{
    ScratchSkin scratch;
    for (const char* name : {"fifo_normal.bmp", "fifo_over.bmp", "fifo_mask.bmp"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(scratch.dir.filePath(name)).constData(), 0600), 0);
    scratch.write("fifo.ini", "[SCREEN]\nNormal=fifo_normal.bmp\n[BUTTONPOS]\nA=A, 1,1,2,2\n");
    scratch.write("parts.ini", "[SCREEN]\nNormal=keyed.bmp\nOver=fifo_over.bmp\nMask=fifo_mask.bmp\n[BUTTONPOS]\nA=A, 2,2,8,6\n");

    EXPECT_FALSE(ReadMaskRegion(scratch.dir.filePath("fifo_mask.bmp"), 0xFFFFFF));
    PictureRows rows;
    EXPECT_FALSE(rows.load(scratch.dir.filePath("fifo_normal.bmp")));
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read by LoadSkin");
        if (ahead)
            PreloadSkins({{scratch.folder(), QStringLiteral("fifo.ini")},
                          {scratch.folder(), QStringLiteral("parts.ini"), 0, 0, 0xFFFFFF}});
        EXPECT_EQ(LoadSkin(scratch.folder(), "fifo.ini", nullptr, nullptr, nullptr), nullptr);
        QWidget form;
        SkinPtr skin(LoadSkin(scratch.folder(), "parts.ini", &form, nullptr, nullptr));
        ASSERT_TRUE(skin);
        skin->PlaceWindow(0, 0, 800, 600, true, 0xFFFFFF);
        EXPECT_TRUE(form.mask().isEmpty());
        skin->items()[0]->main.hover = true;  // the Over look: the Normal picture
        skin->RedrawItems();
        EXPECT_EQ(skin->work(), LoadDensePicture(scratch.dir.filePath("keyed.bmp"), skin->scale(), nullptr));
        DropPreloadedSkins();
    }
}

TEST(PictureFile, JpegByNameBitmapOtherwise)
{
    ScratchSkin scratch;
    QImage source(10, 6, QImage::Format_RGB32);
    source.fill(QColor(200, 40, 40));
    ASSERT_TRUE(source.save(scratch.dir.filePath("photo.JPG"), "JPEG"));
    ASSERT_TRUE(source.save(scratch.dir.filePath("photo.png"), "PNG"));
    QFile::copy(scratch.dir.filePath("photo.JPG"), scratch.dir.filePath("photo.jpeg"));
    // This is a sound bitmap under a JPEG name. The name picks the decoder and the contents do not
    // overrule it, so the table expects no picture.
    QFile::copy(scratch.dir.filePath("normal.bmp"), scratch.dir.filePath("bitmap.jpg"));
    {
        QFile broken(scratch.dir.filePath("broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        QFile good(scratch.dir.filePath("photo.JPG"));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        // The first 40 bytes make a file that begins like a JPEG and breaks off before there is
        // any image.
        broken.write(good.read(40));
    }
    struct Case {
        const char* file;
        // An empty size means that the file must give a null picture. A default QSize is -1 x -1,
        // which isEmpty also counts as empty.
        QSize size;
    };
    const Case cases[] = {
        {"photo.JPG", {10, 6}}, {"photo.jpeg", {10, 6}}, {"photo.png", {}},
        {"bitmap.jpg", {}},     {"broken.jpg", {}},      {"normal.bmp", {64, 48}},
        {"absent.bmp", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage picture = LoadPictureFile(scratch.folder() + c.file);
        EXPECT_EQ(picture.isNull(), c.size.isEmpty());
        if (picture.isNull())
            continue;
        EXPECT_EQ(picture.size(), c.size);
        // JPEG and bitmap sources both come out in this one format, so code working on the pixels
        // has a single layout to handle.
        EXPECT_EQ(picture.format(), QImage::Format_BGR888);
    }
    const QImage jpeg = LoadPictureFile(scratch.folder() + "photo.JPG");
    const auto [r, g, b] = pixel(jpeg, 5, 3);
    // JPEG is lossy, so the colours are compared with a margin of 12. That is still tight enough
    // to catch red and blue being swapped, as they are 160 apart.
    EXPECT_NEAR(r, 200, 12);
    EXPECT_NEAR(g, 40, 12);
    EXPECT_NEAR(b, 40, 12);
    // The limits only ever cut: 64 columns become 20, while the 48 rows are already below 100 and
    // stay.
    EXPECT_EQ(LoadPictureFile(scratch.folder() + "normal.bmp", 20, 100).size(), QSize(20, 48));
    // Backslashes in a path work like slashes, so folder names written in the Windows manner can
    // be loaded.
    EXPECT_EQ(LoadPictureFile(scratch.folder().replace('/', '\\') + "normal.bmp").size(), QSize(64, 48));
}

}  // namespace

// 8-bit palette pictures, plain or run-length encoded, are the program's own to decode: the
// start's read-ahead (which may run before the application object) takes them.
TEST(SkinLoad, PaletteBitmapsAreReadWithoutTheToolkit)
{
    ScratchSkin scratch;
    QImage normal(30, 20, QImage::Format_RGB32);
    normal.fill(QColor(10, 20, 30));
    QImage noisy(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            noisy.setPixelColor(x, y, QColor((x * 7 + y) % 200, 0, 0));
    writeBmp(scratch.folder() + "flat.bmp", normal);   // RLE8
    writeBmp(scratch.folder() + "noisy.bmp", noisy);   // uncompressed 8 bits
    scratch.write("palette.ini", "[SCREEN]\nNormal=flat.bmp\nOver=noisy.bmp\n[BUTTONPOS]\nBtn=Btn, 2,2,10,8\n");
    for (const char* file : {"flat.bmp", "noisy.bmp"}) {
        PictureRows rows;
        EXPECT_TRUE(rows.load(scratch.folder() + file, PictureRows::Decoders::OwnOnly)) << file;
        EXPECT_FALSE(rows.wantedToolkit());
    }
    const auto files = ReadSkinFiles(scratch.folder(), "palette.ini", 0, 0, {}, PictureRows::Decoders::OwnOnly);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->size, QSize(30, 20));
    EXPECT_FALSE(files->over.isNull());
    EXPECT_EQ(files->items.front()->backColor, MakeColor(10, 20, 30));
}
