// Run-time controls: bounded tables, event routing, the colour group's corrections, placing a
// control on a skin item, and the colour choice hand-off.
#include "shell/control_factories.h"
#include "shell_ui_support.h"

#include "formats/colour/colour_choice_record.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/colour_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Exercises the controls created at run time, from creation through events to their place on a
// skin item. A creation call fills the caller's pointer and reports whether it is filled, so tests
// check both the result and the pointer. Factories supplies a bare window as the default parent;
// Placing adds a small skin shifted by (10, 20), so that expected positions can be worked out by
// hand. The last test swaps the colour dialog for a lambda, to see both the record sent out and
// what is taken back.
TEST(ColourText, OutOfRangeAndNonNumbersAreCorrected)
{
    // 300 is a number above the range and is clamped to 255, while the twenty-digit text does not
    // fit an int and ends as 0, like a text that is no number.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"300", "255"}, {"256", "255"}, {"255", "255"}, {"0", "0"}, {"42", "42"},
        {"", "0"},      {"-5", "0"},    {"abc", "0"},   {"99999999999999999999", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CorrectColourText(QString::fromLatin1(c.typed)), QString::fromLatin1(c.shown)) << c.typed;
}

class Factories : public ::testing::Test {
protected:
    QWidget window;
    // Declared after window, whose address it takes, and therefore destroyed before it.
    ControlFactories factories{&window};
};

TEST_F(Factories, TypingIntoAColourEditCorrectsItBeforeTheHandlerRuns)
{
    ColourPanelGroup* group = nullptr;
    QStringList seen;
    CenterEdit* lastEdit = nullptr;
    ASSERT_TRUE(factories.NewColourPanel(group, {}, nullptr,
                                         [&](ColourPanelGroup* g, CenterEdit* edit) {
                                             // group is captured by reference and read when the
                                             // event arrives, by which time the creation call has
                                             // filled it.
                                             EXPECT_EQ(g, group);
                                             lastEdit = edit;
                                             seen << edit->text();
                                         }));
    ASSERT_NE(group, nullptr);
    CenterEdit* red = group->red;
    EXPECT_FALSE(red->isVisible());
    EXPECT_EQ(red->maxLength(), 3);

    QTest::keyClicks(red, QStringLiteral("3x0-0"));  // letters and signs are dropped
    // The keys that get through are 3, 0 and 0. They make 300, which fits the three-character
    // limit, so it is the correction that turns it into 255.
    EXPECT_EQ(red->text(), QStringLiteral("255"));
    EXPECT_EQ(seen.last(), QStringLiteral("255"));
    EXPECT_EQ(lastEdit, red);

    // Deleting everything leaves an empty box, which is corrected to 0 before the handler is
    // called.
    red->selectAll();
    QTest::keyClick(red, Qt::Key_Backspace);
    EXPECT_EQ(red->text(), QStringLiteral("0"));
    EXPECT_EQ(seen.last(), QStringLiteral("0"));
    // No handler ever saw an uncorrected text.
    for (const QString& text : seen)
        EXPECT_LE(text.toInt(), 255) << text.toStdString();
    // An empty text converts to 0 and would pass the loop above, so it needs its own check.
    EXPECT_FALSE(seen.contains(QString()));
}

TEST_F(Factories, APanelOrBarColourChangeCallsTheColourHandler)
{
    ColourPanelGroup* group = nullptr;
    std::vector<std::uint32_t> colours;
    ASSERT_TRUE(factories.NewColourPanel(
        group, [&](ColourPanelGroup*, std::uint32_t colour) { colours.push_back(colour); }, nullptr, {}));
    // Fixed sizes make the click points below fall at known fractions of each control.
    group->panel->resize(100, 50);
    group->trackBar->resize(100, 10);
    group->panel->show();
    group->trackBar->show();
    QTest::mouseClick(group->panel, Qt::LeftButton, {}, QPoint(70, 10));
    // One click has to report once; a second report would show up here as a count of 2.
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours.back(), group->panel->colour());
    // The bar is 100 wide, so x = 50 takes the brightness from 255 to about 127; the margin of 3
    // allows for rounding.
    QTest::mouseClick(group->trackBar, Qt::LeftButton, {}, QPoint(50, 5));  // half the value
    ASSERT_EQ(colours.size(), 2u);
    const QColor dimmed = ToQColor(colours.back());
    EXPECT_NEAR(dimmed.value(), 127, 3);
}

TEST_F(Factories, TheTwoHundredFiftySeventhControlOfAKindIsNotCreated)
{
    // One slot more than the limit for each kind, so the last one stays null for the refused
    // calls. The vectors get their full size at once because a slot must not move: the factories
    // write to a group's slot again when the group is destroyed.
    std::vector<CenterEdit*> edits(kMaxRuntimeControls + 1, nullptr);
    std::vector<QMenu*> menus(kMaxRuntimeControls + 1, nullptr);
    std::vector<QTimer*> timers(kMaxRuntimeControls + 1, nullptr);
    std::vector<ColourPanelGroup*> panels(kMaxRuntimeControls + 1, nullptr);
    for (int i = 0; i < kMaxRuntimeControls; ++i) {
        ASSERT_TRUE(factories.NewEdit(edits[i], false, nullptr, {}, {}, 10));
        ASSERT_TRUE(factories.NewPopupMenu(menus[i], nullptr));
        ASSERT_TRUE(factories.NewTimer(timers[i], 1000, nullptr, {}, false));
        ASSERT_TRUE(factories.NewColourPanel(panels[i], {}, nullptr, {}));
    }
    // Taken when the tables are full. findChildren searches recursively, so leftovers nested
    // inside another control would be counted too.
    const int children = window.findChildren<QObject*>().size();
    EXPECT_FALSE(factories.NewEdit(edits.back(), false, nullptr, {}, {}, 10));
    // Number boxes share the table of the plain edits: none has been made here, yet the call is
    // refused.
    EXPECT_FALSE(factories.NewNumericEdit(edits.back(), false, nullptr, {}, 10));
    EXPECT_FALSE(factories.NewPopupMenu(menus.back(), nullptr));
    EXPECT_FALSE(factories.NewTimer(timers.back(), 1000, nullptr, {}, false));
    EXPECT_FALSE(factories.NewColourPanel(panels.back(), {}, nullptr, {}));
    EXPECT_EQ(edits.back(), nullptr);
    EXPECT_EQ(menus.back(), nullptr);
    EXPECT_EQ(timers.back(), nullptr);
    EXPECT_EQ(panels.back(), nullptr);
    EXPECT_EQ(window.findChildren<QObject*>().size(), children) << "nothing half-made is left";

    // A destroyed control frees its entry (its page was rebuilt); the group's slot is cleared, so
    // the next call makes a new group instead of handing back the freed one.
    delete edits[0];
    // Deleting the panel alone is enough to end the whole group, which clears the slot and frees
    // the table entry.
    delete panels[0]->panel;
    EXPECT_EQ(panels[0], nullptr);
    EXPECT_TRUE(factories.NewEdit(edits.back(), false, nullptr, {}, {}, 10));
    EXPECT_TRUE(factories.NewColourPanel(panels.back(), {}, nullptr, {}));
    // Slot 0 is null, so this asks for a new group, but the entry it gave up now belongs to
    // panels.back().
    EXPECT_FALSE(factories.NewColourPanel(panels[0], {}, nullptr, {}));  // the table is full again
    delete panels[1]->panel;
    ASSERT_TRUE(factories.NewColourPanel(panels[0], {}, nullptr, {}));
    // The freed entry was reused for slot 0, while slot 1, whose group was destroyed, stays null.
    EXPECT_EQ(panels[1], nullptr);
    // Works on the new group's edit to show that slot 0 points to a live group.
    panels[0]->red->setText(QStringLiteral("7"));
    EXPECT_EQ(panels[0]->red->text(), QStringLiteral("7"));
}

TEST_F(Factories, NumberBoxesTakeOnlyDigitsFromPasteDropAndInputMethods)
{
    CenterEdit* edit = nullptr;
    ASSERT_TRUE(factories.NewNumericEdit(edit, false, nullptr, {}, 10));
    edit->show();
    edit->setFocus();

    // A paste with any non-digit is refused as a whole; it is not cut down to 12.
    QApplication::clipboard()->setText(QStringLiteral("12ab"));
    edit->paste();
    EXPECT_EQ(edit->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("120"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("120"));

    // A drop inserts the dragged text like this.
    edit->insert(QStringLiteral("x5"));
    EXPECT_EQ(edit->text(), QStringLiteral("120"));

    QInputMethodEvent composed;
    // Input methods deliver text as a commit string without key events, so filtering keys alone
    // would let this character in.
    composed.setCommitString(QStringLiteral("\u4E00"));
    QApplication::sendEvent(edit, &composed);
    EXPECT_EQ(edit->text(), QStringLiteral("120"));
    QInputMethodEvent digits;
    digits.setCommitString(QStringLiteral("4"));
    QApplication::sendEvent(edit, &digits);
    // The committed digit goes in at the cursor, after the pasted 120.
    EXPECT_EQ(edit->text(), QStringLiteral("1204"));

    // A plain edit box takes any text.
    CenterEdit* plain = nullptr;
    ASSERT_TRUE(factories.NewEdit(plain, false, nullptr, {}, {}, 10));
    plain->insert(QStringLiteral("x5"));
    EXPECT_EQ(plain->text(), QStringLiteral("x5"));
}

TEST_F(Factories, AFilledSlotIsKeptAndReportedFilled)
{
    CenterEdit* edit = nullptr;
    ASSERT_TRUE(factories.NewEdit(edit, true, nullptr, {}, {}, 5));
    CenterEdit* first = edit;
    // The slot already holds an edit, so the call succeeds without making anything and its
    // arguments have no effect: the box stays read-only, accepts more than digits and is counted
    // once.
    EXPECT_TRUE(factories.NewNumericEdit(edit, false, nullptr, {}, 3));
    EXPECT_EQ(edit, first);
    EXPECT_EQ(factories.editCount(), 1);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(edit->isDigitsOnly());
    EXPECT_EQ(edit->parentWidget(), &window);  // no owner: the main window
}

TEST_F(Factories, EventsReachTheHandlersGivenAtCreation)
{
    QWidget page;
    CenterEdit* text = nullptr;
    CenterEdit* number = nullptr;
    int changes = 0;
    QList<int> keys;
    ASSERT_TRUE(factories.NewEdit(
        text, false, &page,
        [&](CenterEdit*, QKeyEvent* event) {
            // The handler sees a key before the box does, and returning true swallows it. All
            // three keys are recorded, but only a and b reach the text.
            keys << event->key();
            return event->key() == Qt::Key_Q;  // drops q
        },
        [&](CenterEdit* edit) { changes += edit == text; }, 20));
    EXPECT_EQ(text->parentWidget(), &page);
    QTest::keyClicks(text, QStringLiteral("aqb"));
    EXPECT_EQ(text->text(), QStringLiteral("ab"));
    // The change handler adds 1 only when it is given this very edit, so 2 proves both the number
    // of calls and the argument.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(keys.size(), 3);

    ASSERT_TRUE(factories.NewNumericEdit(number, false, &page, {}, 4));
    QTest::keyClicks(number, QStringLiteral("1a2.3b45"));
    // The digits typed are 1, 2, 3, 4 and 5; the limit of four characters drops the last.
    EXPECT_EQ(number->text(), QStringLiteral("1234"));

    QTimer* timer = nullptr;
    int ticks = 0;
    ASSERT_TRUE(factories.NewTimer(timer, 5, &page, [&](QTimer* t) { ticks += t == timer; }, true));
    EXPECT_TRUE(timer->isActive());
    // Waiting for two ticks shows that the timer repeats; a single-shot timer would stop at one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 2000));
}

// A window with a skin whose image sits at (10, 20) of the form.
class Placing : public Factories {
protected:
    void SetUp() override
    {
        // The picture and the ini file have to be written before LoadSkin reads them. The square
        // covers x 80 to 99 and y 50 to 69, in picture coordinates.
        skins.paint(QRect(80, 50, 20, 20), QColor(0x11, 0x22, 0x33));
        skins.writeSkin(QStringLiteral("page.ini"),
                        "Edit=Edit, 4,4,60,30\nWide=Wide, 0,40,70,10\nTall=Tall, 100,0,8,60\n"
                        "Pixel=Pixel, 78,48,30,30\n");
        skin.reset(LoadSkin(skins.folder(), QStringLiteral("page.ini"), &window, nullptr, {}, 10, 20));
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use skin
        // without checking it.
        ASSERT_TRUE(skin);
        window.resize(200, 150);
    }
    ScratchSkinFolder skins;
    // Declared after the skin folder and the inherited window, so the skin is released before
    // either of them.
    SkinPtr skin;
};

TEST_F(Placing, AnEditCoversItsItemCentredVerticallyInTheItemsColours)
{
    CenterEdit* edit = nullptr;
    ASSERT_TRUE(factories.NewEdit(edit, false, nullptr, {}, {}, 10));
    // Skin colours keep red in the lowest byte: 0x0000FF is red and 0x00FF00 is green. kColorNone
    // in the call below leaves the choice to these item colours.
    skin->SetTextColor(QStringLiteral("Edit"), 0x0000FF, false);
    skin->SetBackColor(QStringLiteral("Edit"), 0x00FF00, false);
    ASSERT_TRUE(factories.PlaceControlOnItem(skin.get(), QStringLiteral("Edit"), edit, false,
                                             kColorNone, kColorNone));
    const QRect g = edit->geometry();
    // The skin's shift of 10 plus the item's left of 4.
    EXPECT_EQ(g.left(), 14);
    EXPECT_EQ(g.width(), 60);
    EXPECT_LT(g.height(), 30);
    // The shift of 20, the item's top of 4 and half its height of 30 put the centre at 39. The
    // edit is lower than its item, so one pixel is allowed for rounding.
    EXPECT_NEAR(g.center().y(), 20 + 4 + 15, 1);
    EXPECT_FALSE(skin->FindItem(QStringLiteral("Edit"))->visible);
    // The window itself is never shown, so isVisible() would be false in any case; isHidden()
    // tells whether the control was hidden explicitly.
    EXPECT_FALSE(edit->isHidden());
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 255, 0));

    // Colours passed in win over the item's.
    ASSERT_TRUE(factories.PlaceControlOnItem(skin.get(), QStringLiteral("Edit"), edit, false,
                                             std::uint32_t{0x000080}, std::uint32_t{0x800000}));
    // 0x000080 has 0x80 in the red byte and 0x800000 has it in the blue one.
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(0x80, 0, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0, 0, 0x80));
}

TEST_F(Placing, AMissingItemOrSkinHidesTheControlAndFails)
{
    CenterEdit* edit = nullptr;
    ASSERT_TRUE(factories.NewEdit(edit, false, nullptr, {}, {}, 10));
    edit->show();
    // Item names are case-sensitive: the skin has Edit, not edit.
    EXPECT_FALSE(factories.PlaceControlOnItem(skin.get(), QStringLiteral("edit"), edit, false,
                                              kColorNone, kColorNone));
    EXPECT_TRUE(edit->isHidden());
    // Shown again, so that the null skin below has something to hide.
    edit->show();
    EXPECT_FALSE(factories.PlaceControlOnItemPixel(nullptr, QStringLiteral("Edit"), edit, false, 0, 0));
    EXPECT_TRUE(edit->isHidden());
}

TEST_F(Placing, TheColourBarFollowsItsItemsShapeAndThePixelVariantReadsThePicture)
{
    ColourPanelGroup* group = nullptr;
    ASSERT_TRUE(factories.NewColourPanel(group, {}, nullptr, {}));
    // Wide measures 70 by 10 and turns the bar horizontal; Tall, at 8 by 60, turns the same bar
    // vertical, so the orientation is chosen anew at each placement.
    ASSERT_TRUE(factories.PlaceControlOnItem(skin.get(), QStringLiteral("Wide"), group->trackBar,
                                             false, kColorNone, kColorNone));
    EXPECT_EQ(group->trackBar->orientation(), Qt::Horizontal);
    ASSERT_TRUE(factories.PlaceControlOnItem(skin.get(), QStringLiteral("Tall"), group->trackBar,
                                             false, kColorNone, kColorNone));
    EXPECT_EQ(group->trackBar->orientation(), Qt::Vertical);
    // The item's (100, 0) plus the shift of (10, 20). Unlike an edit, the bar fills its item
    // completely.
    EXPECT_EQ(group->trackBar->geometry(), QRect(110, 20, 8, 60));

    // (78 + 5, 48 + 5) lies in the painted square.
    ASSERT_TRUE(factories.PlaceControlOnItemPixel(skin.get(), QStringLiteral("Pixel"), group->panel, false, 5, 5));
    // The pixel is read in picture coordinates. With the form's shift added it would be (93, 73),
    // below the painted square.
    EXPECT_EQ(group->panel->palette().color(QPalette::Window), QColor(0x11, 0x22, 0x33));
}

TEST_F(Placing, HidingFloatingControlsHidesEditsPanelsAndListsOnly)
{
    ColourPanelGroup* group = nullptr;
    ASSERT_TRUE(factories.NewColourPanel(group, {}, nullptr, {}));
    auto* list = new QListWidget(&window);
    auto* button = new QPushButton(&window);
    // Everything is shown first, so a control found hidden afterwards was hidden by the call. The
    // push button is the counter-example that has to stay.
    for (QWidget* w : std::initializer_list<QWidget*>{group->panel, group->trackBar, group->red, list, button})
        w->show();
    ControlFactories::HideFloatingControls(&window);
    EXPECT_TRUE(group->panel->isHidden());
    EXPECT_TRUE(group->trackBar->isHidden());
    EXPECT_TRUE(group->red->isHidden());
    EXPECT_TRUE(list->isHidden());
    EXPECT_FALSE(button->isHidden());
}

TEST_F(Factories, ChooseColourHandsBackOnlyAConfirmedChange)
{
    // A change needs result 1 and a value that differs from the starting one. Choosing the extra
    // slot counts by itself, even with the colour still 0x0000FF, but only if the caller passed
    // somewhere to store it.
    struct Case {
        const char* what;
        int result;
        std::uint32_t returnedColour;
        std::uint8_t returnedExtra;
        bool withExtra;
        bool changed;
    } cases[] = {
        {"ok with a new colour", 1, 0x123456, 0, false, true},
        {"cancel", 2, 0x123456, 0, false, false},
        {"ok, same colour", 1, 0x0000FF, 0, false, false},
        {"ok, extra slot chosen", 1, 0x0000FF, 1, true, true},
        {"ok, extra ignored without one", 1, 0x0000FF, 1, false, false},
    };
    for (const Case& c : cases) {
        ColorChoiceRecord seen{};
        QString seenSkin, seenCustom;
        factories.setColourChooser(
            [&](const QString& skinFile, ColorChoiceRecord& record, const QString& custom) {
                seen = record;
                seenSkin = skinFile;
                seenCustom = custom;
                // The record is altered for a cancel as well, so that row shows that the result
                // decides, not the record's contents.
                record.color.set(c.returnedColour);
                record.extraSlotChosen = c.returnedExtra;
                record.speed.set(99);  // not handed back
                return c.result;
            },
            QStringLiteral("/cfg/"));
        std::uint32_t colour = 0x0000FF;
        std::uint8_t extra = 0;
        // The null pointer stands for a caller without an extra slot; it also sets extraSlotMode
        // to 0 in the record.
        const bool changed = factories.ChooseColour(colour, 7, c.withExtra ? &extra : nullptr);
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(colour, c.changed ? c.returnedColour : 0x0000FFu) << c.what;
        EXPECT_EQ(extra, c.changed && c.withExtra ? c.returnedExtra : 0) << c.what;
        // These check the record as the chooser received it, copied before the lambda changed it.
        EXPECT_EQ(seen.customMode, 1);
        EXPECT_EQ(seen.color.get(), 0x0000FFu);
        EXPECT_EQ(seen.callerTag.get(), 7);
        EXPECT_EQ(seen.extraSlotMode, c.withExtra ? 1 : 0);
        EXPECT_EQ(seenSkin, QStringLiteral("skin_color_choice.ini"));
        EXPECT_EQ(seenCustom, QStringLiteral("/cfg/customDefineColor.txt"));
    }
}
