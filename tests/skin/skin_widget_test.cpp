// The skin on a shown window: real mouse events on the image widget, linked labels, spectra.
#include "skin_test_support.h"

#include <QTest>

namespace {

TEST(SkinWidget, MouseOnTheImageReachesTheItems)
{
    // The callback only notes the item's name, so the clicks below are counted by how many entries
    // `events` holds.
    QWidget form;
    form.resize(64, 48);
    QStringList events;
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr,
                          [&events](TSkin*, TSkinButton* item) { events << item->name; }));
    ASSERT_TRUE(skin);
    form.show();
    form.activateWindow();
    // Some platforms never activate a window, so the test is skipped there instead of reported as
    // a failure.
    if (!QTest::qWaitForWindowActive(&form))
        GTEST_SKIP() << "the platform does not activate windows";
    SkinImage* image = skin->image();
    // The second round shows that a click leaves the item ready for the next one: two clicks have
    // to give exactly two entries.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseMove(image, QPoint(5, 4));
        EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor);
        QTest::mousePress(image, Qt::LeftButton, {}, QPoint(5, 4));
        QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(5, 4));
    }
    EXPECT_EQ(events, QStringList({"Btn", "Btn"}));
    EXPECT_EQ(pixel(image->picture(), 0, 0), kOver);  // shown: hovered after the release
    // This point is still inside the 64x48 form but off the button, so both the cursor and the
    // hovered picture have to go back.
    QTest::mouseMove(image, QPoint(62, 46));
    EXPECT_EQ(image->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(pixel(image->picture(), 0, 0), kNormal);
}

TEST(SkinWidget, CallbackMayDestroyTheSkin)
{
    QWidget form;
    form.resize(64, 48);
    // A raw pointer instead of SkinPtr, because the callback deletes the skin during the click and
    // a smart pointer would delete it a second time.
    TSkin* skin = LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr,
                           [](TSkin* s, TSkinButton*) { delete s; });
    ASSERT_TRUE(skin);
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        GTEST_SKIP() << "the platform does not activate windows";
    // QPointer turns null when its object is destroyed, so the image can be checked later without
    // going through the deleted skin.
    QPointer<SkinImage> image = skin->image();
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(5, 4));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(5, 4));
    // Runs any deletion still pending from deleteLater, which processing ordinary events here
    // would not do; an image deleted that way would otherwise still exist at the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(image);
}

TEST(SkinWidget, LinkedLabelFollowsItsItem)
{
    QStringList events;
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr,
                          [&events](TSkin*, TSkinButton* item) { events << item->name; }));
    ASSERT_TRUE(skin);
    // There is no form here: HandleMouse is fed the positions directly and the result is read from
    // work(). Its third argument acts as the button state, so false, true, false is hover, press,
    // release.
    skin->SetWindowDrag(false);
    skin->MakeToggle("Btn", -1);
    skin->LinkLabel("Btn", "Mask", false, true, false);  // label area (40,32)-(60,46)
    EXPECT_FALSE(skin->FindItem("Mask")->visible);
    skin->HandleMouse(5, 4, false, true);
    EXPECT_EQ(pixel(skin->work(), 45, 40), kOver);
    // The label's area is clickable for the item.
    skin->HandleMouse(45, 40, true, true);
    // The press is on the label's area, not on the button at (5,4), yet it has to count for "Btn".
    EXPECT_EQ(pixel(skin->work(), 45, 40), kDown);
    skin->HandleMouse(45, 40, false, true);
    EXPECT_EQ(events, QStringList{"Btn"});
    skin->MouseLeave();
    EXPECT_EQ(pixel(skin->work(), 45, 40), kDown);  // checked: Down
    // Only the last flag differs from the first link. "Btn" is still checked, so the change from
    // kDown to kNormal comes from that flag.
    skin->LinkLabel("Btn", "Mask", false, true, true);
    skin->RedrawItems("Btn");
    EXPECT_EQ(pixel(skin->work(), 45, 40), kNormal);  // the label ignores the checked state
}

TEST(SkinWidget, ColourBoxFillAndSpectrum)
{
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    skin->MakeColorBox("Mask", false);  // (40,32)-(60,46), 20 wide
    skin->SetItemColor("Mask", MakeColor(1, 2, 3), 0, true);
    EXPECT_EQ(pixel(skin->work(), 40, 32), (Rgb{1, 2, 3}));
    // The far edges are exclusive: 20 columns and 14 rows from (40,32) end at pixel (59,45).
    EXPECT_EQ(pixel(skin->work(), 59, 45), (Rgb{1, 2, 3}));
    skin->SetSpectrum("Mask", true);
    // 768 / 20 = 38.4 per column: red falls, blue rises, then blue to green.
    EXPECT_EQ(pixel(skin->work(), 40, 32), (Rgb{255, 0, 0}));
    // Column 1 is at 38.4, cut to 38: blue is 38 and red 255 - 38 = 217.
    EXPECT_EQ(pixel(skin->work(), 41, 32), (Rgb{217, 0, 38}));
    // Column 7 is at 7 * 38.4 = 268.8, which is 13.8 into the second segment; cut to 13, it gives
    // green 13 and blue 255 - 13 = 242.
    EXPECT_EQ(pixel(skin->work(), 47, 32), (Rgb{0, 13, 242}));  // a = 268.8 - 255 in segment 1
    // The colour depends on the column alone, so each lower row has to repeat the top one.
    for (int y = 33; y < 46; ++y)
        EXPECT_EQ(pixel(skin->work(), 47, y), pixel(skin->work(), 47, 32));
    skin->SetItemColor("Mask", MakeColor(1, 2, 3), 0, true);  // switches the spectrum off
    EXPECT_FALSE(skin->FindItem("Mask")->spectrum);
    EXPECT_EQ(pixel(skin->work(), 47, 32), (Rgb{1, 2, 3}));
}

}  // namespace
