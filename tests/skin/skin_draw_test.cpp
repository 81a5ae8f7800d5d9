// Drawing: state pictures, slants, progress bars, colour masks, pictures, smaller state pictures.
#include "skin_test_support.h"

namespace {

SkinPtr controls() { return SkinPtr(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, nullptr)); }

TEST(SkinDraw, ItemStatesPickTheirPictures)
{
    struct Case {
        const char* what;
        std::function<void(TSkin&)> setUp;
        Rgb expected;
    };
    const Case cases[] = {
        {"normal", [](TSkin&) {}, kNormal},
        {"hovered", [](TSkin& s) { s.HandleMouse(14, 4, false, true); }, kOver},
        {"pressed", [](TSkin& s) { s.HandleMouse(14, 4, true, true); }, kDown},
        {"checked", [](TSkin& s) { s.SetChecked("Tog", true); }, kDown},
        {"checked and hovered", [](TSkin& s) { s.SetChecked("Tog", true); s.HandleMouse(14, 4, false, true); }, kDown},
        {"disabled", [](TSkin& s) { s.SetEnabled("Tog", false); }, kDisabled},
        {"hidden", [](TSkin& s) { s.SetVisible("Tog", false); }, kHidden},
        {"no over look", [](TSkin& s) { s.MakeToggle("Tog", -1, true); s.HandleMouse(14, 4, false, true); }, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinPtr skin = controls();
        ASSERT_TRUE(skin);
        skin->MakeToggle("Tog", -1, false);
        c.setUp(*skin);
        skin->DrawItem(skin->FindItem("Tog"));
        EXPECT_EQ(pixel(skin->work(), 12, 0), c.expected);
        EXPECT_EQ(pixel(skin->work(), 19, 7), c.expected);
        EXPECT_EQ(pixel(skin->work(), 20, 7), kNormal);  // nothing outside the item
    }
}

TEST(SkinDraw, SlantedItemCopiesAndHitsLeaningRows)
{
    SkinPtr skin = controls();
    ASSERT_TRUE(skin);
    TSkinButton* slant = skin->FindItem("Slant");  // (40,10)-(56,30), slant 10 on 20 rows
    ASSERT_EQ(slant->definedRect.height(), 20);
    skin->SetChecked("Slant", true);
    // Top row: both edges shifted by the full 10 (the right one is cut at the picture's edge).
    EXPECT_EQ(pixel(skin->work(), 49, 10), kNormal);
    EXPECT_EQ(pixel(skin->work(), 50, 10), kDown);
    EXPECT_EQ(pixel(skin->work(), 63, 10), kDown);
    // Middle row (d = 10): shift 5.
    EXPECT_EQ(pixel(skin->work(), 44, 20), kNormal);
    EXPECT_EQ(pixel(skin->work(), 45, 20), kDown);
    // Bottom row (d = 1): 0.5 rounds up to 1.
    EXPECT_EQ(pixel(skin->work(), 40, 29), kNormal);
    EXPECT_EQ(pixel(skin->work(), 41, 29), kDown);
    EXPECT_EQ(pixel(skin->work(), 56, 29), kDown);
    EXPECT_EQ(pixel(skin->work(), 57, 29), kNormal);

    const std::tuple<int, int, bool> hits[] = {
        {49, 10, false}, {50, 10, true}, {65, 10, true}, {66, 10, false},
        {40, 29, false}, {41, 29, true}, {56, 29, true}, {57, 29, false}, {45, 30, false},
    };
    for (const auto& [x, y, hit] : hits)
        EXPECT_EQ(slant->hitsMain(x, y), hit) << x << "," << y;
}

TEST(SkinDraw, ProgressBarAndPercentText)
{
    struct Case {
        int min, max, pos;
        const char* text;  // with showPercent
        int barWidth;      // of 28 pixels
    };
    const Case cases[] = {
        {0, 100, 1, "1%", 1},       {0, 100, 100, "100%", 28}, {0, 200, 100, "50%", 14},
        {0, 100, -1, "?", 0},       {0, 0, 5, "0%", 0},        {0, 100, 150, "100%", 28},
        {10, 20, 11, "10%", 3},     {0, 3, 1, "33%", 10},  // the bar rounds up: 34% of 28
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " at " << c.pos);
        SkinPtr skin = controls();
        skin->MakeProgress("Prog", c.min, c.max, c.pos, 0, true, false);
        EXPECT_EQ(skin->FindItem("Prog")->text, QString(c.text));
        // Without text, the bar alone: it grows from the left in the Over look (threshold 0 < p).
        skin->MakeProgress("Prog", c.min, c.max, c.pos, 0, false, false);
        EXPECT_TRUE(skin->FindItem("Prog")->text.isEmpty());
        skin->DrawItem(skin->FindItem("Prog"));
        int width = 0;
        while (width < 28 && pixel(skin->work(), width, 29) == kOver)
            ++width;
        EXPECT_EQ(width, c.barWidth);
        EXPECT_EQ(pixel(skin->work(), 27, 31), c.barWidth == 28 ? kOver : kNormal);
    }
    SkinPtr skin = controls();
    skin->MakeProgress("Prog", 0, 100, 100, 100, false, true);
    skin->DrawItem(skin->FindItem("Prog"));
    EXPECT_EQ(pixel(skin->work(), 0, 28), kDown);  // threshold not below p: Down look
    skin->SetProgressPos("Prog", 25);
    EXPECT_EQ(pixel(skin->work(), 20, 28), kNormal);  // from the far end: the left part is bare
    EXPECT_EQ(pixel(skin->work(), 21, 28), kDown);
}

TEST(SkinDraw, ColourMaskTintsSelectedPixels)
{
    struct Case {
        const char* skinFile;
        int alpha;
        Rgb topLeft, bottomLeft, topRight, bottomRight;  // inside the item, around the halves
    };
    const Rgb dark{40, 40, 40}, light{60, 60, 60};
    // Colour: pure red. alpha 255: (255 * 255 + 0 * P) >> 8 = 254, others (0 * C + 0 * P) >> 8 = 0.
    const Rgb full{254, 0, 0};
    const Rgb darkAt100{(100 * 255 + 155 * 40) >> 8, (155 * 40) >> 8, (155 * 40) >> 8};
    const Rgb lightAt100{(100 * 255 + 155 * 60) >> 8, (155 * 60) >> 8, (155 * 60) >> 8};
    const Case cases[] = {
        // Without a ColorMask picture: only pixels with every channel <= 50 (the left half).
        {"twotone.ini", 255, full, full, light, light},
        {"twotone.ini", 100, darkAt100, darkAt100, light, light},
        // With one: the pixels whose ColorMask pixel is the key colour (the top half).
        {"colormask.ini", 255, full, dark, full, light},
        {"colormask.ini", 100, darkAt100, dark, lightAt100, light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skinFile << " alpha " << c.alpha);
        SkinPtr skin(LoadSkin(fixtureFolder(), c.skinFile, nullptr, nullptr, nullptr));
        ASSERT_TRUE(skin);
        skin->MakeColorMask("Mask", 0, c.alpha);
        skin->SetItemColor("Mask", MakeColor(255, 0, 0), c.alpha, true);
        EXPECT_EQ(pixel(skin->work(), 24, 16), c.topLeft);
        EXPECT_EQ(pixel(skin->work(), 24, 31), c.bottomLeft);
        EXPECT_EQ(pixel(skin->work(), 39, 16), c.topRight);
        EXPECT_EQ(pixel(skin->work(), 39, 31), c.bottomRight);
        EXPECT_EQ(pixel(skin->work(), 23, 16), dark);  // outside the item
    }
}

TEST(SkinDraw, ShowPictureLoadsOnceAndMissingFileRestoresNormal)
{
    ScratchSkin scratch;
    QFile::copy(fixtureFolder() + "controls.ini", scratch.dir.filePath("controls.ini"));
    SkinPtr skin(LoadSkin(scratch.folder(), "controls.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    skin->MakePicture("Pic", "Frame");
    EXPECT_FALSE(skin->FindItem("Frame")->visible);
    EXPECT_FALSE(skin->FindItem("Pic")->enabled);
    skin->ShowPicture("Pic", scratch.folder(), "photo.bmp");  // 12 x 8: red left, blue right
    EXPECT_EQ(pixel(skin->work(), 0, 34), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(skin->work(), 11, 41), (Rgb{0, 0, 255}));
    EXPECT_EQ(pixel(skin->image()->picture(), 0, 34), (Rgb{255, 0, 0}));  // refreshed

    // The same file again is not read again, so a changed file on disk does not show.
    QFile::remove(scratch.dir.filePath("photo.bmp"));
    QFile::copy(scratch.dir.filePath("down.bmp"), scratch.dir.filePath("photo.bmp"));
    skin->ShowPicture("Pic", scratch.folder(), "photo.bmp");
    EXPECT_EQ(pixel(skin->work(), 0, 34), (Rgb{255, 0, 0}));

    skin->ShowPicture("Pic", scratch.folder(), "absent.bmp");
    EXPECT_EQ(pixel(skin->work(), 0, 34), kNormal);
    EXPECT_EQ(pixel(skin->work(), 11, 41), kNormal);

    skin->ShowPicture("Btn", scratch.folder(), "photo.bmp");  // not a Picture item
    EXPECT_EQ(pixel(skin->work(), 0, 0), kNormal);
}

TEST(SkinDraw, SetItemImagesPastesIntoStatePictures)
{
    SkinPtr skin = controls();
    ASSERT_TRUE(skin);
    EXPECT_TRUE(skin->SetItemImages("Btn", fixtureFolder(), "photo.bmp", "", "", "", false));
    EXPECT_EQ(pixel(skin->work(), 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixel(skin->work(), 9, 7), (Rgb{0, 0, 255}));
    EXPECT_FALSE(skin->SetItemImages("Btn", fixtureFolder(), "photo.bmp", "", "", "", false));  // remembered
    // The disabled look took the normal file as well.
    skin->SetEnabled("Btn", false);
    EXPECT_EQ(pixel(skin->work(), 0, 0), (Rgb{255, 0, 0}));
    EXPECT_FALSE(skin->SetItemImages("Nope", fixtureFolder(), "photo.bmp", "", "", "", false));
    // A picture of the item's size, given with the same coordinates as the window: it holds the
    // item at its own top-left (Tog lies at 12,0; the picture is 12 x 8).
    EXPECT_TRUE(skin->SetItemImages("Tog", fixtureFolder(), "photo.bmp", "", "", "", true));
    EXPECT_EQ(pixel(skin->work(), 12, 0), (Rgb{255, 0, 0}));
}

TEST(SkinDraw, StatePicturesSmallerThanNormalStayInside)
{
    SkinPtr skin(LoadSkin(fixtureFolder(), "small_over.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);  // Over and Down are 20 x 10, Normal 64 x 48
    for (const auto& item : skin->items())
        item->checked = true;  // every item copies from Down
    skin->RedrawItems();
    EXPECT_EQ(pixel(skin->work(), 2, 2), kOver);      // Inside: copied
    EXPECT_EQ(pixel(skin->work(), 19, 9), kOver);     // Across: its part inside the small picture
    EXPECT_EQ(pixel(skin->work(), 20, 9), kNormal);   // and nothing beyond it
    EXPECT_EQ(pixel(skin->work(), 15, 10), kNormal);
    EXPECT_EQ(pixel(skin->work(), 45, 35), kNormal);  // Outside: nothing
    for (int y = 0; y < 48; y += 6)
        skin->HandleMouse(y + 10, y, y % 12 == 0, true);
}

}  // namespace

namespace {

// The columns and rows of the text rectangle (2,2)-(62,22) that the text changed.
struct Ink {
    int left = 1000, right = -1, top = 1000, bottom = -1;
};

Ink inkOf(const QImage& work)
{
    Ink ink;
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 62; ++x)
            if (pixel(work, x, y) != kNormal) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST(SkinDraw, TextLayoutsKeepTheirInsets)
{
    ScratchSkin scratch;
    scratch.write("text.ini", "[SCREEN]\nNormal=normal.bmp\n[BUTTONPOS]\nT=T, 2,2,60,20\n");
    struct Case {
        const char* what;
        const char* text;
        int align;
        bool wordWrap;
        std::function<void(const Ink&)> check;
    };
    const Case cases[] = {
        {"left: 4 px in", "iii", -1, false, [](const Ink& ink) { EXPECT_GE(ink.left, 6); EXPECT_LT(ink.left, 10); }},
        {"right: 4 px in", "iii", 1, false, [](const Ink& ink) { EXPECT_LE(ink.right, 57); EXPECT_GT(ink.right, 53); }},
        {"centred", "iii", 0, false,
         [](const Ink& ink) { EXPECT_NEAR(ink.left - 2, 61 - ink.right, 2); }},
        {"single line, vertically centred", "iii", -1, false,
         [](const Ink& ink) { EXPECT_NEAR(ink.top - 2, 21 - ink.bottom, 3); }},
        {"too long: cut with an ellipsis inside the inset", "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", -1, false,
         [](const Ink& ink) { EXPECT_GE(ink.left, 6); EXPECT_LE(ink.right, 61); }},
        {"wrapped lines centred as a block", "iii iii iii iii iii iii iii iii iii iii iii iii", 0, true,
         [](const Ink& ink) {
             EXPECT_GT(ink.bottom - ink.top, 12);  // more than one line
             EXPECT_NEAR(ink.top - 2, 21 - ink.bottom, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinPtr skin(LoadSkin(scratch.folder(), "text.ini", nullptr, nullptr, nullptr));
        ASSERT_TRUE(skin);
        skin->SetCaptionStyle("T", c.text, c.align, 8, 0xFFFFFF, 0, false, c.wordWrap);
        const Ink ink = inkOf(skin->work());
        ASSERT_GE(ink.right, 0) << "no text drawn";
        c.check(ink);
    }
}

}  // namespace
