// A skin that cannot be seen holds no work picture; shown again, it shows exactly what a skin that
// was seen all along shows, whatever its items went through meanwhile.
#include "skin_test_support.h"

#include <QTest>

#include <functional>

namespace {

// Two skins of the same file side by side: one seen all along, one whose image (or whole form) is
// hidden while the same things happen to both.
struct SeenAndHidden {
    QWidget seenForm, hiddenForm;
    SkinPtr seen, hidden;

    explicit SeenAndHidden(const QString& folder = fixtureFolder(), const QString& file = QStringLiteral("controls.ini"))
    {
        for (QWidget* form : {&seenForm, &hiddenForm})
            form->resize(64, 48);
        seen.reset(LoadSkin(folder, file, &seenForm, nullptr, nullptr));
        hidden.reset(LoadSkin(folder, file, &hiddenForm, nullptr, nullptr));
        seenForm.show();
        hiddenForm.show();
        // Painted once: from now on the seen skin draws into its picture at once, as it always did.
        painted(*seen);
        painted(*hidden);
    }
    void both(const std::function<void(TSkin&)>& change)
    {
        change(*seen);
        change(*hidden);
    }
    // What each image paints.
    static QImage painted(TSkin& skin) { return skin.image()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

void drawSome(TSkin& s)
{
    s.MakeToggle(QStringList{"R1", "R2"}, 0);
    s.MakeToggle("Tog", -1);
    s.MakeUDBox("UD", 0, 10, 3, true, QString());
    s.MakeTrackBar("Track", 0, 100, 20);
    s.MakeProgress("Prog", 0, 100, 10, 50, false, false);
    s.MakeColorMask("Mask", 0, 128);
    s.MakePicture("Pic", "Frame");
    s.SetCaptionStyle("Btn", "Ab", 0, 6, 0xFFFFFF, kFontBold);
    s.SetChecked("R1", true);
    s.SetTrackPos("Track", 40);
    s.SetProgressPos("Prog", 30);
    s.SetItemColor("Mask", 0x0000FF, 128, true);
}

TEST(SkinHidden, ShownAgainItShowsWhatWasDrawnMeanwhile)
{
    struct Case {
        const char* what;
        bool wholeForm;  // the form hidden (a window sent to the tray) or only the image (a page)
    };
    for (const Case c : {Case{"image", false}, Case{"form", true}}) {
        SCOPED_TRACE(c.what);
        SeenAndHidden rig;
        ASSERT_TRUE(rig.seen && rig.hidden);
        rig.both(drawSome);
        ASSERT_EQ(SeenAndHidden::painted(*rig.hidden), SeenAndHidden::painted(*rig.seen));

        if (c.wholeForm)
            rig.hiddenForm.hide();
        else
            rig.hidden->image()->hide();
        EXPECT_FALSE(rig.hidden->holdsWork());
        EXPECT_TRUE(rig.seen->holdsWork());

        rig.both([](TSkin& s) {
            s.SetChecked("R2", true);  // R1 goes out with it
            s.SetChecked("Tog", true);
            s.SetEnabled("Dis", false);
            s.SetVisible("Once", false);
            s.SetCaption("Btn", "Xy");
            s.SetUDBoxValue("UD", 7, QString());
            s.SetTrackPos("Track", 90);
            s.SetProgressPos("Prog", 80);
            s.SetItemColor("Mask", 0x00FF00, 200, false);
            s.ShowPicture("Pic", fixtureFolder(), "photo.bmp");
            // A colour changed without a redraw stays unseen until the item is drawn again.
            s.SetTextColor("Btn", 0x0000FF, false);
            // The mouse over the slanted item, as a caller may feed it while the skin is hidden.
            s.SetWindowDrag(false);
            s.HandleMouse(48, 20, false, true);
        });
        EXPECT_FALSE(rig.hidden->holdsWork());
        EXPECT_TRUE(rig.hidden->IsItemActive("Slant"));
        EXPECT_EQ(rig.hidden->NormalPixel(45, 40), rig.seen->NormalPixel(45, 40));
        EXPECT_EQ(rig.hidden->NormalPixel(45, 40), std::optional<std::uint32_t>(MakeColor(10, 20, 30)));
        // Asked for while hidden, the picture is made for the call only.
        EXPECT_EQ(rig.hidden->work(), rig.seen->work());
        EXPECT_FALSE(rig.hidden->holdsWork());

        if (c.wholeForm)
            rig.hiddenForm.show();
        else
            rig.hidden->image()->show();
        EXPECT_EQ(SeenAndHidden::painted(*rig.hidden), SeenAndHidden::painted(*rig.seen));
        EXPECT_TRUE(rig.hidden->holdsWork());
        EXPECT_EQ(pixel(rig.hidden->work(), 32, 0), kDown);     // R2 checked
        EXPECT_EQ(pixel(rig.hidden->work(), 22, 0), kNormal);   // R1 not
        EXPECT_EQ(pixel(rig.hidden->work(), 53, 1), kDisabled);
        EXPECT_EQ(pixel(rig.hidden->work(), 43, 1), kHidden);
    }
}

TEST(SkinHidden, AFontChangedWhileHiddenIsDrawnAsASeenSkinDrawsIt)
{
    SeenAndHidden rig;
    ASSERT_TRUE(rig.seen && rig.hidden);
    rig.both([](TSkin& s) { s.SetCaptionStyle("Mask", "Wg", 0, 8, 0xFFFFFF, 0); });
    ASSERT_EQ(SeenAndHidden::painted(*rig.hidden), SeenAndHidden::painted(*rig.seen));  // both drawn
    rig.hidden->image()->hide();
    // The new font is taken without a redraw: the caption keeps the look it was drawn in.
    rig.both([](TSkin& s) { s.SetFont(QStringLiteral("DejaVu Serif"), 1, false); });
    rig.hidden->image()->show();
    EXPECT_EQ(SeenAndHidden::painted(*rig.hidden), SeenAndHidden::painted(*rig.seen));
    rig.hidden->image()->hide();
    rig.both([](TSkin& s) { s.RedrawItems(); });
    rig.hidden->image()->show();
    EXPECT_EQ(SeenAndHidden::painted(*rig.hidden), SeenAndHidden::painted(*rig.seen));
}

TEST(SkinHidden, ASkinBuiltOnAHiddenFormDrawsNothingUntilShown)
{
    QWidget form;
    form.resize(64, 48);
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(skin);
    EXPECT_FALSE(skin->holdsWork());
    EXPECT_EQ(skin->image()->size(), QSize(64, 48));
    skin->SetChecked("Btn", true);
    EXPECT_FALSE(skin->holdsWork());
    SkinPtr formless(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, nullptr));
    formless->SetChecked("Btn", true);
    EXPECT_TRUE(formless->holdsWork());  // a skin without a form is only its picture
    form.show();
    const QImage painted = SeenAndHidden::painted(*skin);
    EXPECT_EQ(skin->work(), formless->work());
    // Painted pixel for pixel where the screen has the picture's density (scaled down on others).
    if (painted.devicePixelRatio() == formless->work().devicePixelRatio())
        EXPECT_EQ(painted, formless->work().convertToFormat(QImage::Format_RGB32));
}

}  // namespace

// Looks that a replay from the items' last looks could not reproduce: the skin keeps its picture
// from then on, and it is the one a skin seen all along shows. Looks that it can reproduce leave
// the picture to be freed.
TEST(SkinHidden, ASkinWhoseLooksCannotBeReplayedKeepsItsPicture)
{
    struct Case {
        const char* what;
        const char* file;
        std::function<void(TSkin&)> change;  // while the skin is hidden
        bool keeps;
    };
    const QString folder = fixtureFolder();
    const Case cases[] = {
        {"a track bar fill beyond its track, moved", "controls.ini",
         [](TSkin& s) {
             s.MakeTrackBar("Track", 0, 100, 20, false, true, 0, -3, -4, 9, 12);
             s.SetTrackPos("Track", 40);
             s.SetTrackPos("Track", 90);
         },
         true},
        {"a text rectangle beyond its item", "controls.ini",
         [](TSkin& s) {
             s.SetCaptionStyle("Btn", "Wide", -1, 8, 0xFFFFFF, 0, false, false, false, {0, 0, 30, 12});
             s.SetCaption("Btn", "i");
         },
         true},
        {"a tint on a slanted item", "controls.ini",
         [](TSkin& s) {
             s.MakeColorMask("Slant", 0x1E140A, 200);
             s.SetItemColor("Slant", 0x0000FF, 200, true);
         },
         true},
        {"a Down picture smaller than Normal after the Normal look", "small_over.ini",
         [](TSkin& s) {
             s.SetEnabled("Across", false);
             s.SetChecked("Across", true);
         },
         true},
        {"a smaller picture shown after a larger one", "controls.ini",
         [folder](TSkin& s) {
             s.MakePicture("Mask", QString());
             s.ShowPicture("Mask", folder, "twotone.bmp");
             s.ShowPicture("Mask", folder, "photo.bmp");
         },
         true},
        {"pictures replaced under a hidden item", "controls.ini",
         [folder](TSkin& s) {
             s.SetVisible("Btn", false);
             s.SetItemImages("Btn", folder, "twotone.bmp", "photo.bmp", "photo.bmp", QString(), false);
         },
         true},
        {"pictures replaced under a slanted item", "controls.ini",
         [folder](TSkin& s) {
             s.SetItemImages("Slant", folder, "twotone.bmp", "photo.bmp", "photo.bmp", QString(), true);
         },
         true},
        // What the replay reproduces: the skin still frees its picture.
        {"pictures replaced under an item drawn again", "controls.ini",
         [folder](TSkin& s) {
             s.SetChecked("Btn", true);
             s.SetItemImages("Btn", folder, "twotone.bmp", "photo.bmp", "photo.bmp", QString(), true);
         },
         false},
        {"a larger picture shown after a smaller one", "controls.ini",
         [folder](TSkin& s) {
             s.MakePicture("Mask", QString());
             s.ShowPicture("Mask", folder, "photo.bmp");
             s.ShowPicture("Mask", folder, "twotone.bmp");
         },
         false},
        {"a slanted item in every state", "controls.ini",
         [](TSkin& s) {
             s.SetChecked("Slant", true);
             s.SetEnabled("Slant", false);
             s.SetVisible("Slant", false);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeenAndHidden rig(folder, QString::fromLatin1(c.file));
        ASSERT_TRUE(rig.seen && rig.hidden);
        rig.hidden->image()->hide();
        rig.both(c.change);
        EXPECT_EQ(rig.hidden->keepsWorkForGood(), c.keeps);
        EXPECT_EQ(rig.hidden->holdsWork(), c.keeps);
        rig.hidden->image()->show();
        EXPECT_EQ(SeenAndHidden::painted(*rig.hidden), SeenAndHidden::painted(*rig.seen));
        // Kept for good: hidden again, it keeps it and goes on drawing into it.
        rig.hidden->image()->hide();
        EXPECT_EQ(rig.hidden->holdsWork(), c.keeps);
        rig.both([](TSkin& s) { s.SetChecked("R1", true); });
        rig.hidden->image()->show();
        EXPECT_EQ(SeenAndHidden::painted(*rig.hidden), SeenAndHidden::painted(*rig.seen));
    }
}
