// The mouse step: clicks, toggles, up/down boxes, track bars, ONCE items, inactive windows,
// hints, dragging and the shared event counter.
#include "skin_test_support.h"

#include "platform/ui/balloon_hint.h"
#include "platform/ui/window_message.h"
#include "skin/skin_event.h"

#include <QApplication>
#include <QCursor>

namespace {

// One call of HandleMouse. down is the state of the button at that moment, not an event, so a
// press or release exists only as a change between two steps.
struct Step {
    int x, y;
    bool down;
    bool active = true;
};

struct Recorder {
    QStringList events;
    std::function<void(TSkin*, TSkinButton*)> during;
    TSkinItemEvent callback()
    {
        // The callback holds a pointer to this Recorder, so the Recorder must stay in place and
        // outlive the skin. The tests ensure this by declaring it before the skin.
        return [this](TSkin* skin, TSkinButton* item) {
            // The name is noted before during runs, so events set off from inside it would be
            // listed after the one that caused them.
            events << item->name;
            if (during)
                during(skin, item);
        };
    }
};

struct Scenario {
    // The constructor exists for its default argument: a scenario that only cares about the events
    // can leave check out.
    Scenario(const char* what, std::function<void(TSkin&)> setUp, std::vector<Step> steps,
             QStringList events, std::function<void(TSkin&)> check = nullptr)
        : what(what), setUp(std::move(setUp)), steps(std::move(steps)), events(std::move(events)),
          check(std::move(check))
    {
    }
    const char* what;
    std::function<void(TSkin&)> setUp;
    std::vector<Step> steps;
    QStringList events;
    std::function<void(TSkin&)> check;
};

// Each scenario gets a freshly loaded skin, so hover, capture and values cannot leak from one into
// the next. A failed ASSERT_TRUE leaves only this function, and the caller's loop carries on.
void run(const Scenario& s)
{
    SCOPED_TRACE(s.what);
    Recorder recorder;
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, recorder.callback()));
    ASSERT_TRUE(skin);
    // Dragging is switched off before setUp runs, so a scenario that needs it can switch it on
    // again.
    skin->SetWindowDrag(false);
    if (s.setUp)
        s.setUp(*skin);
    for (const Step& step : s.steps)
        skin->HandleMouse(step.x, step.y, step.down, step.active);
    // The lists are compared in order and in full, so an extra event fails as surely as a missing
    // one.
    EXPECT_EQ(recorder.events, s.events);
    if (s.check)
        s.check(*skin);
}

// Press and release at one point.
std::vector<Step> click(int x, int y) { return {{x, y, false}, {x, y, true}, {x, y, false}}; }

// Chains clicks into one list of steps. The first list is taken by value, so it can be extended
// and returned without changing the caller's.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SkinMouse, ClicksNeedPressAndReleaseInside)
{
    // Three points recur: (5, 4) and (6, 5) are inside Btn, while (5, 30) is outside it. Pixel (0,
    // 0) is Btn's corner and shows which look was drawn last.
    const Scenario scenarios[] = {
        {"click", nullptr, click(5, 4), {"Btn"}},
        {"press, move out, release", nullptr, {{5, 4, true}, {5, 30, true}, {5, 30, false}}, {}},
        {"press, out and back in, release", nullptr,
         {{5, 4, true}, {5, 30, true}, {6, 5, true}, {6, 5, false}}, {"Btn"}},
        {"press outside drags, so moving in presses nothing",
         [](TSkin& s) { s.SetWindowDrag(true); }, {{62, 46, true}, {5, 4, true}, {5, 4, false}}, {}},
        {"held while the pointer is outside", nullptr, {{5, 4, true}, {5, 30, true}},
         {},
         [](TSkin& s) {
             // While the pointer is outside, pressed drops but held and the capture stay. That is
             // why coming back in and releasing there still counts as a click.
             EXPECT_EQ(s.capturedItem(), s.FindItem("Btn"));
             EXPECT_FALSE(s.FindItem("Btn")->main.pressed);
             EXPECT_TRUE(s.FindItem("Btn")->main.held);
         }},
        {"disabled", [](TSkin& s) { s.SetEnabled("Btn", false); }, click(5, 4), {}},
        {"hidden", [](TSkin& s) { s.SetVisible("Btn", false); }, click(5, 4), {}},
        {"inactive window", nullptr,
         {{5, 4, false, false}, {5, 4, true, false}, {5, 4, false, false}}, {},
         [](TSkin& s) {
             // Hover is ignored too in an inactive window, not just the click, so the item keeps
             // its Normal look.
             EXPECT_FALSE(s.FindItem("Btn")->main.hover);
             EXPECT_EQ(pixel(s.work(), 0, 0), kNormal);
         }},
        {"hover in an active window", nullptr, {{5, 4, false}}, {},
         [](TSkin& s) { EXPECT_EQ(pixel(s.work(), 0, 0), kOver); }},
        {"mouse leave", nullptr, {{5, 4, false}}, {},
         [](TSkin& s) {
             // Leaving gives no coordinates, so it takes a call of its own to clear the hover and
             // put the Normal look back.
             s.MouseLeave();
             EXPECT_FALSE(s.FindItem("Btn")->main.hover);
             EXPECT_EQ(pixel(s.work(), 0, 0), kNormal);
         }},
        {"progress never fires", [](TSkin& s) { s.MakeProgress("Prog", 0, 10, 1, 0, false, false); },
         click(2, 29), {}},
    };
    for (const Scenario& s : scenarios)
        run(s);
}

TEST(SkinMouse, TogglesAndRadioGroups)
{
    // R1 is checked before any step runs. The first radio scenario expects no events at all, which
    // also shows that SetChecked by itself does not call back.
    const auto radios = [](TSkin& s) {
        s.MakeToggle(QStringList{"R1", "R2"}, 0);
        s.SetChecked("R1", true);
    };
    // The lone toggle gets two clicks: the first checks it, the second clears it, and each one
    // calls back.
    const Scenario scenarios[] = {
        {"toggle flips", [](TSkin& s) { s.MakeToggle("Tog", -1); }, click(14, 4) + click(14, 4),
         {"Tog", "Tog"}, [](TSkin& s) { EXPECT_FALSE(s.IsChecked("Tog")); }},
        {"checked radio fires nothing", radios, click(24, 4), {},
         [](TSkin& s) { EXPECT_TRUE(s.IsChecked("R1")); }},
        {"other radio takes the check", radios, click(34, 4), {"R2"},
         [](TSkin& s) {
             EXPECT_TRUE(s.IsChecked("R2"));
             // The check moves within the group: a click on R2 clears R1, yet only R2 is reported.
             EXPECT_FALSE(s.IsChecked("R1"));
             EXPECT_EQ(pixel(s.work(), 22, 0), kNormal);
             EXPECT_EQ(pixel(s.work(), 33, 0), kDown);  // hovered and checked: Down
         }},
    };
    for (const Scenario& s : scenarios)
        run(s);
}

TEST(SkinMouse, UpDownBox)
{
    // "UD" (0,10)-(24,18): text part 0..8, up part 8..24 rows 10..14, down part rows 14..18.
    const auto atMax = [](TSkin& s) { s.MakeUDBox("UD", 0, 5, 5, true, ""); };
    // The clicks aim at one part each: (20, 11) is up, (20, 16) is down and (3, 14) is the text.
    // In the capture scenario the press on down keeps that part captured, so a release over up
    // changes no value and reports nothing.
    const Scenario scenarios[] = {
        {"layout", atMax, {}, {},
         [](TSkin& s) {
             const TSkinButton* ud = s.FindItem("UD");
             EXPECT_EQ(ud->udText.rect(), (SkinRect{0, 10, 8, 18}));
             // The two buttons share the height from 10 to 18 and meet in the middle at 14. In
             // width they take what the 8-pixel text part leaves.
             EXPECT_EQ(ud->udUp.rect(), (SkinRect{8, 10, 24, 14}));
             EXPECT_EQ(ud->udDown.rect(), (SkinRect{8, 14, 24, 18}));
             EXPECT_EQ(ud->textRect, ud->udText.rect());
             // The box was made with true and an empty text, so it shows its number, and the
             // caption follows the value to 4 further down. With false, the last scenario keeps
             // the text it was given.
             EXPECT_EQ(ud->text, "5");
         }},
        {"up at the maximum", atMax, click(20, 11), {},
         [](TSkin& s) { EXPECT_EQ(s.FindItem("UD")->udValue, 5); }},
        {"down", atMax, click(20, 16), {"UD"},
         [](TSkin& s) {
             EXPECT_EQ(s.FindItem("UD")->udValue, 4);
             EXPECT_EQ(s.FindItem("UD")->text, "4");
             // The flag tells a callback whether the text or one of the buttons was clicked, since
             // both kinds of click report the same item.
             EXPECT_FALSE(s.FindItem("UD")->textPartClicked);
         }},
        {"text part", atMax, click(3, 14), {"UD"},
         [](TSkin& s) { EXPECT_TRUE(s.FindItem("UD")->textPartClicked); }},
        {"captured part ignores the others", atMax, {{20, 16, true}, {20, 11, true}, {20, 11, false}}, {}},
        {"value clamps", [](TSkin& s) { s.MakeUDBox("UD", 0, 5, 9, false, "text"); }, {}, {},
         [](TSkin& s) {
             // The starting value 9 is above the maximum, so it is brought down to 5 without an
             // event.
             EXPECT_EQ(s.FindItem("UD")->udValue, 5);
             EXPECT_EQ(s.FindItem("UD")->text, "text");
         }},
    };
    for (const Scenario& s : scenarios)
        run(s);
}

TEST(SkinMouse, TrackBars)
{
    // "Track" (0,20)-(38,26) with a 6 x 6 thumb; "VTrack" (30,28)-(36,47).
    const Scenario scenarios[] = {
        {"reversed: left end is the maximum",
         [](TSkin& s) { s.MakeTrackBar("Track", 0, 10, 0, true); }, click(1, 23), {"Track"},
         [](TSkin& s) {
             // The thumb is 6 pixels wide, so its centre cannot come closer to the end than 3
             // pixels. A click at x = 1 therefore counts as the very end, which is the maximum on
             // a reversed bar.
             EXPECT_EQ(s.FindItem("Track")->trackPos, 10);
             EXPECT_EQ(s.FindItem("Track")->thumb.left, 0);
         }},
        {"vertical: minimum at the bottom",
         [](TSkin& s) { s.MakeTrackBar("VTrack", 0, 10, 5); },
         click(33, 46), {"VTrack"},
         [](TSkin& s) {
             const TSkinButton* t = s.FindItem("VTrack");
             EXPECT_TRUE(t->vertical);
             // Upright bars count from the bottom. Row 46 is within half a thumb of the lower edge
             // at 47, so it gives the minimum, and the thumb ends up flush with that edge.
             EXPECT_EQ(t->trackPos, 0);
             EXPECT_EQ(t->thumb.bottom, 47);
             EXPECT_EQ(t->thumbCode, 2);
         }},
        {"vertical: top is the maximum", [](TSkin& s) { s.MakeTrackBar("VTrack", 0, 10, 5); },
         click(33, 28), {"VTrack"},
         [](TSkin& s) {
             EXPECT_EQ(s.FindItem("VTrack")->trackPos, 10);
             // At the other end the thumb's top meets the item's top at 28.
             EXPECT_EQ(s.FindItem("VTrack")->thumb.top, 28);
         }},
        {"same value fires nothing", [](TSkin& s) { s.MakeTrackBar("Track", 0, 10, 0); },
         click(2, 23), {}},
        {"empty range never moves", [](TSkin& s) { s.MakeTrackBar("Track", 5, 5, 5); },
         click(30, 23), {},
         [](TSkin& s) { EXPECT_TRUE(s.FindItem("Track")->thumb.isEmpty()); }},
    };
    for (const Scenario& s : scenarios)
        run(s);
}

TEST(SkinMouse, TrackBarSpanLosesHalfAnOddThumbAtBothEnds)
{
    // 11-pixel thumbs on 111-pixel tracks, 0..100: the span is 5 + 101 + 5 pixels.
    ScratchSkin scratch;
    // ASSERT_TRUE needs a function that returns void, which this lambda does. On a failure it
    // leaves only the lambda.
    const auto save = [&scratch](int w, int h, const char* file) {
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(scratch.dir.filePath(file), "BMP"));
    };
    save(130, 130, "big.bmp");
    // odd.ini does not mention the two arrow pictures, so they are found by their file names. The
    // 11 x 9 one fits across H, which is 9 high, and the 9 x 11 one across V, which is 9 wide.
    save(11, 9, "scroll_arrow_up.bmp");
    save(9, 11, "scroll_arrow_left.bmp");
    // The picture is 130 pixels each way so that neither bar is clamped: H ends at column 111 and
    // V at row 120. V starts at row 9, hence the 9 + in the cases below.
    scratch.write("odd.ini", "[SCREEN]\nNormal=big.bmp\n[BUTTONPOS]\nH=H, 0,0,111,9\nV=V, 0,9,9,111\n");
    struct Case {
        const char* item;
        int x, y;
        int pos;
    };
    // The figures fit round((x - 5) * 100 / 101): 105 gives 99.01, so 99; 106 gives exactly 100;
    // 55 gives 49.5 and a little, so 50. For V, 106 minus the distance from the top takes the
    // place of x - 5.
    const Case cases[] = {
        {"H", 105, 4, 99}, {"H", 106, 4, 100}, {"H", 5, 4, 0}, {"H", 55, 4, 50},
        {"V", 4, 9 + 106 - 50, 50}, {"V", 4, 9 + 5, 100}, {"V", 4, 9 + 106, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " at " << c.x << "," << c.y);
        Recorder recorder;
        SkinPtr skin(LoadSkin(scratch.folder(), "odd.ini", nullptr, nullptr, recorder.callback()));
        ASSERT_TRUE(skin);
        skin->SetWindowDrag(false);
        // The bar starts at the end far from the expected value, so each click has to move it.
        // Starting at the expected value would let a click that does nothing pass.
        skin->MakeTrackBar(c.item, 0, 100, c.pos < 50 ? 100 : 0);
        // Without this check a thumb picture that was not found would let the cases run on a
        // different geometry.
        ASSERT_EQ(skin->FindItem(c.item)->useThumb, true);
        for (const Step& step : click(c.x, c.y))
            skin->HandleMouse(step.x, step.y, step.down, step.active);
        EXPECT_EQ(skin->FindItem(c.item)->trackPos, c.pos);
    }
}

TEST(SkinMouse, TrackBarDragFiresOncePerValue)
{
    Recorder recorder;
    QList<int> positions;
    // Recorder only keeps names, so the position is noted here, at the moment of each event. This
    // shows that trackPos is already updated when the callback runs.
    recorder.during = [&positions](TSkin*, TSkinButton* item) { positions << item->trackPos; };
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, recorder.callback()));
    ASSERT_TRUE(skin);
    skin->MakeTrackBar("Track", 0, 10, 0);
    EXPECT_EQ(skin->FindItem("Track")->thumb.rect(), (SkinRect{0, 20, 6, 26}));
    // The thumb covers 0 to 6, so x = 3 is its centre and pressing there leaves the value at 0.
    skin->HandleMouse(3, 23, true, true);  // on the thumb
    // The pointer moves one pixel at a time and beyond the track's end at 38. The thumb has 32
    // pixels of travel for 10 steps, about 3 pixels a value, and the moves between two values must
    // not fire again.
    for (int x = 3; x <= 40; ++x)
        skin->HandleMouse(x, 23, true, true);
    EXPECT_EQ(positions, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The thumb stops with its right edge on the track's: 38 - 6 = 32.
    EXPECT_EQ(skin->FindItem("Track")->thumb.left, 32);
    // Back to the middle and release there: the thumb snaps to the value's place.
    skin->HandleMouse(20, 23, true, true);
    skin->HandleMouse(20, 23, false, true);
    const TSkinButton* track = skin->FindItem("Track");
    // With its centre at x = 20 the thumb begins at 17, and 17 * 10 / 32 is about 5.3, which
    // rounds to 5.
    EXPECT_EQ(track->trackPos, 5);
    EXPECT_EQ(track->thumb.left, 16);  // round(5 * 32 / 10)
    EXPECT_EQ(positions.size(), 11);  // one more event: 10 to 5 in one step
    EXPECT_EQ(skin->capturedItem(), nullptr);
    // The thumb is drawn from the arrow picture without its key colour (magenta edge).
    EXPECT_EQ(pixel(skin->work(), 17, 21), (Rgb{255, 255, 255}));
    // This is a corner of the thumb's rectangle. The key colour is skipped when drawing, so the
    // track must show here.
    EXPECT_NE(pixel(skin->work(), 16, 20), (Rgb{255, 0, 255}));
    // The fill runs from the track's start to the thumb's centre in the Down look.
    EXPECT_EQ(pixel(skin->work(), 0, 20), kDown);
    EXPECT_EQ(pixel(skin->work(), 18, 20), kDown);
    // The thumb begins at 16, so its centre is 16 + 3 = 19 and the fill ends with column 18. Both
    // pixels are inside the thumb's rectangle but on its see-through edge, which is why the fill
    // beneath can be sampled.
    EXPECT_EQ(pixel(skin->work(), 19, 25), kNormal);
}

TEST(SkinMouse, OnceItemIsDisarmedDuringItsCallback)
{
    Recorder recorder;
    bool enabledDuring = true;
    Rgb lookDuring;
    // The state is copied out while the callback runs, because the item is enabled again by the
    // time HandleMouse returns.
    recorder.during = [&](TSkin* skin, TSkinButton*) {
        enabledDuring = skin->IsEnabled("Once");
        // The Disabled look has to be drawn already at this point, so a callback that takes long
        // shows the item as unavailable from its start.
        lookDuring = pixel(skin->work(), 42, 0);
        EXPECT_TRUE(InSkinEvent());
        // A second click while the first callback runs starts nothing.
        skin->HandleMouse(45, 4, false, true);
        skin->HandleMouse(45, 4, true, true);
        skin->HandleMouse(45, 4, false, true);
    };
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, recorder.callback()));
    ASSERT_TRUE(skin);
    EXPECT_FALSE(InSkinEvent());
    for (const Step& step : click(45, 4))
        skin->HandleMouse(step.x, step.y, step.down, step.active);
    // A second Once in the list would mean that the nested click got through.
    EXPECT_EQ(recorder.events, QStringList{"Once"});
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(lookDuring, kDisabled);
    EXPECT_TRUE(skin->IsEnabled("Once"));
    EXPECT_TRUE(skin->FindItem("Once")->armed);
    // InSkinEvent takes no skin, so it answers for the program as a whole. It must fall back to
    // false after the callback, or it would go on reporting an event that is over.
    EXPECT_FALSE(InSkinEvent());
}

TEST(SkinMouse, SwallowPressIgnoresAButtonHeldOverACallback)
{
    Recorder recorder;
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, recorder.callback()));
    ASSERT_TRUE(skin);
    skin->SetWindowDrag(false);
    for (const Step& step : click(5, 4))
        skin->HandleMouse(step.x, step.y, step.down, step.active);
    // The flag is set once a click has called back. A callback may run for long, and the button
    // state seen after it says little about a new press.
    EXPECT_TRUE(skin->swallowPress());
    // Still reported down (no release seen): ignored, so no press and no second event.
    skin->HandleMouse(5, 4, true, true);
    EXPECT_FALSE(skin->FindItem("Btn")->main.pressed);
    skin->HandleMouse(5, 4, false, true);
    // The first step with the button up clears the flag, and from then on a press counts again.
    EXPECT_FALSE(skin->swallowPress());
    EXPECT_EQ(recorder.events, QStringList{"Btn"});
}

TEST(SkinMouse, TruncatedDisabledItemShowsItsCaptionAsBalloon)
{
    QWidget form;
    form.resize(64, 48);
    // The balloon is declared before the skin that is told to use it, so it is still there when
    // the skin is destroyed.
    BalloonHint balloon;
    Recorder recorder;
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr, recorder.callback()));
    ASSERT_TRUE(skin);
    skin->setBalloonHint(&balloon);
    skin->SetWindowDrag(false);
    const QString caption = QStringLiteral("A caption far too long for ten pixels");
    skin->SetCaption("Dis", caption);
    skin->SetEnabled("Dis", false);
    // The caption is measured against the item's width as soon as it is set; no mouse step is
    // needed for the flag.
    EXPECT_TRUE(skin->FindItem("Dis")->truncated);
    // A disabled item still answers to the pointer with its balloon, although the click that
    // follows fires nothing.
    skin->HandleMouse(55, 4, false, true);
    EXPECT_TRUE(balloon.isShowing());
    EXPECT_EQ(balloon.title(), caption);
    skin->HandleMouse(55, 4, true, true);
    skin->HandleMouse(55, 4, false, true);
    EXPECT_TRUE(recorder.events.isEmpty());
    skin->HandleMouse(5, 40, false, true);  // away: the balloon goes
    EXPECT_FALSE(balloon.isShowing());

    // A short caption is not truncated; the item's own hint shows when asked for.
    skin->SetCaption("Mask", "x");
    // With a caption that fits and no hint set, hovering shows no balloon, as the next check
    // confirms.
    EXPECT_FALSE(skin->FindItem("Mask")->truncated);
    skin->HandleMouse(50, 40, false, true);
    EXPECT_FALSE(balloon.isShowing());
    skin->SetHint("Mask", "Help text", true, false);
    // The pointer was already on Mask when the hint was set. Leaving first makes the next step
    // enter the item afresh, which brings the new hint up.
    skin->MouseLeave();
    skin->HandleMouse(50, 40, false, true);
    EXPECT_EQ(balloon.title(), "Help text");
}

TEST(SkinMouse, DestroyingASkinHidesItsOwnBalloonOnly)
{
    QWidget form;
    form.resize(64, 48);
    // Hovers over Mask with a hint set, so that the given skin is the one whose balloon is
    // showing.
    auto showHint = [&](TSkin& skin) {
        skin.SetWindowDrag(false);
        skin.SetHint("Mask", "Help text", true, false);
        skin.MouseLeave();
        skin.HandleMouse(50, 40, false, true);
    };
    // The balloon every skin shares unless it is given one.
    SkinPtr first(LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(first);
    showHint(*first);
    BalloonHint* balloon = BalloonHint::shared();
    ASSERT_TRUE(balloon->isShowing());
    // The skin is destroyed with no mouse step in between, so its destructor has to take the
    // balloon down; no later step could do it.
    first.reset();  // e.g. its window closed by an unplug while the balloon shows
    EXPECT_FALSE(balloon->isShowing());

    // Another skin going away leaves a balloon alone that is not its own.
    SkinPtr owner(LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr, nullptr));
    SkinPtr other(LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr, nullptr));
    ASSERT_TRUE(owner && other);
    showHint(*owner);
    ASSERT_TRUE(balloon->isShowing());
    // This skin never showed a hint. Both skins use the same shared balloon, so each must know
    // whether the one on screen is its own.
    other.reset();
    EXPECT_TRUE(balloon->isShowing());
    owner.reset();
    EXPECT_FALSE(balloon->isShowing());
}

TEST(SkinMouse, AutoFitHitRectangleFollowsTheText)
{
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    // "Mask" (40,32)-(60,46): an empty centred text leaves nothing to hit.
    skin->SetCaptionStyle("Mask", "", 0, 8, 0xFFFFFF, 0, false, false, true);
    EXPECT_TRUE(skin->FindItem("Mask")->main.isEmpty());
    skin->SetCaptionStyle("Mask", "i", 0, 8, 0xFFFFFF, 0, false, false, true);
    const SkinRect hit = skin->FindItem("Mask")->main.rect();
    EXPECT_FALSE(hit.isEmpty());
    // The item is 20 pixels wide, from 40 to 60, so the fitted rectangle must be narrower than
    // that.
    EXPECT_LT(hit.width(), 20);
    // The gaps left and right of the text must match. One pixel of difference is allowed, since an
    // odd remainder cannot be halved.
    EXPECT_NEAR(hit.left - 40, 60 - hit.right, 1);  // centred
    skin->SetCaptionStyle("Mask", "i", -1, 8, 0xFFFFFF, 0, false, false, true);
    EXPECT_EQ(skin->FindItem("Mask")->main.left, 40);  // left aligned: reaches the item's left edge
    skin->SetCaptionStyle("Mask", "i", -1, 8, 0xFFFFFF, 0, false, false, false);
    // definedRect is not touched by the fitting, so the full hit rectangle can be restored from it
    // when the flag is off.
    EXPECT_EQ(skin->FindItem("Mask")->main.rect(), skin->FindItem("Mask")->definedRect);
}

TEST(SkinMouse, PressOutsideItemsDragsTheWindow)
{
    // Stands in for the window that is told about moves. It counts a message only if its number
    // and both parameters match, but it takes every WindowMessageEvent as handled.
    struct Receiver : QObject {
        int moved = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == WindowMessageEvent::eventType()) {
                auto* m = static_cast<WindowMessageEvent*>(e);
                if (m->message == UM_WINDOW_MOVED && m->wParam == INSTANCE_KEY && m->lParam == INSTANCE_MAGIC)
                    ++moved;
                return true;
            }
            return QObject::event(e);
        }
    };
    // The second pass shows that with dragging off the same steps neither move the form nor send a
    // message.
    for (const bool windowDrag : {true, false}) {
        SCOPED_TRACE(windowDrag);
        QWidget form;
        form.move(100, 100);
        Receiver receiver;
        SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", &form, nullptr, nullptr));
        ASSERT_TRUE(skin);
        skin->setMessageReceiver(&receiver);
        skin->SetWindowDrag(windowDrag);
        QCursor::setPos(300, 300);
        skin->HandleMouse(62, 46, true, true);  // outside every item
        EXPECT_EQ(skin->isDragging(), windowDrag);
        // The drag follows the cursor's position on the screen, not the step's coordinates: both
        // steps pass (62, 46) while the cursor moves by (10, 5), and that takes the form from
        // (100, 100) to (110, 105).
        QCursor::setPos(310, 305);
        skin->HandleMouse(62, 46, true, true);
        // Delivers what was posted to the receiver. Without this a posted message would still be
        // waiting when the counter is read, as no event loop runs here.
        QCoreApplication::sendPostedEvents(&receiver);
        if (QCursor::pos() == QPoint(310, 305)) {  // the platform lets the cursor be placed
            EXPECT_EQ(form.pos(), windowDrag ? QPoint(110, 105) : QPoint(100, 100));
            EXPECT_EQ(receiver.moved, windowDrag ? 1 : 0);
        }
        // Releasing the button ends the drag, even though the pointer is over no item.
        skin->HandleMouse(62, 46, false, true);
        EXPECT_FALSE(skin->isDragging());
    }
}

TEST(SkinMouse, UnknownNamesAreIgnored)
{
    SkinPtr skin(LoadSkin(fixtureFolder(), "controls.ini", nullptr, nullptr, nullptr));
    ASSERT_TRUE(skin);
    // Two kinds of misuse are covered: names without an item, and the item Btn given values meant
    // for a track bar, an up/down box or a progress bar. Both must pass without a crash or a
    // change.
    skin->SetCaption("nope", "x");
    skin->SetChecked("nope", true);
    skin->SetTrackPos("Btn", 3);  // not a track bar
    skin->SetUDBoxValue("Btn", 3, "");
    skin->SetProgressPos("Btn", 3);
    // The queries answer false for an unknown name, so a caller cannot tell it from an item that
    // is unchecked or disabled.
    EXPECT_FALSE(skin->IsChecked("nope"));
    EXPECT_FALSE(skin->IsEnabled("nope"));
    // trackPos is -1 on an item that was never made a track bar, and SetTrackPos must leave it so.
    EXPECT_EQ(skin->FindItem("Btn")->trackPos, -1);
    EXPECT_EQ(pixel(skin->work(), 0, 0), kNormal);
}

}  // namespace
