// The keyboard and screen readers on a shown skin: the focus in reading order, the keys on each
// kind of item, the focus mark over (never in) the picture, the first click on an inactive window
// and the items as accessible objects.
#include "skin_test_support.h"

#include "skin/skin_accessible.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>

namespace {

// A shown, active window with the fixture's controls; events are recorded by item name.
struct KeyRig {
    explicit KeyRig(const QString& file = QStringLiteral("controls.ini"))
    {
        form.resize(64, 48);
        skin.reset(LoadSkin(fixtureFolder(), file, &form, nullptr,
                            [this](TSkin*, TSkinButton* item) { events << item->name; }));
    }
    bool show()
    {
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            return false;
        skin->image()->setFocus(Qt::OtherFocusReason);
        return skin->image()->hasFocus();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(skin->image(), key, modifiers); }
    QString focused() const { return skin->FocusItem() ? skin->FocusItem()->name : QString(); }

    QWidget form;
    SkinPtr skin;
    QStringList events;
};

#define SHOW_OR_SKIP(rig) \
    if (!(rig).show())    \
    GTEST_SKIP() << "the platform does not activate windows"

TEST(SkinKeyboard, TabWalksTheActingItemsInReadingOrder)
{
    KeyRig rig;
    ASSERT_TRUE(rig.skin);
    rig.skin->SetEnabled("Dis", false);
    rig.skin->MakeProgress("Prog", 0, 100, 50, 0, false, false);
    rig.skin->MakePicture("Pic", "Frame");
    rig.skin->SetVisible("Mask", false);
    rig.skin->MakeUDBox("UD", 0, 5, 2, true, "");
    rig.skin->MakeTrackBar("Track", 0, 10, 5);
    rig.skin->MakeTrackBar("VTrack", 0, 10, 5);
    SHOW_OR_SKIP(rig);
    EXPECT_EQ(rig.focused(), QString());  // nothing until a key asks for it
    QStringList order;
    for (int i = 0; i < 9; ++i) {
        rig.key(Qt::Key_Tab);
        order << rig.focused();
    }
    // Rows: the top row left to right, the up/down box, the track beside the tall slanted item;
    // disabled, hidden, progress and picture items are left out. The only widget of its window,
    // the image wraps around to its first item.
    EXPECT_EQ(order, QStringList({"Btn", "Tog", "R1", "R2", "Once", "UD", "Track", "Slant", "VTrack"}));
    rig.key(Qt::Key_Tab);
    EXPECT_EQ(rig.focused(), "Btn");
    rig.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(rig.focused(), "VTrack");
    EXPECT_TRUE(rig.events.isEmpty());  // moving the focus presses nothing
}

TEST(SkinKeyboard, KeysActOnTheFocusedItemByItsKind)
{
    KeyRig rig;
    ASSERT_TRUE(rig.skin);
    TSkin& s = *rig.skin;
    s.MakeToggle("Tog", -1);
    s.MakeToggle(QStringList{"R1", "R2"}, 0);
    s.SetChecked("R1", true);
    s.MakeUDBox("UD", 0, 5, 4, true, "");
    s.MakeTrackBar("Track", 0, 10, 5, true);  // reversed: the right end is 0
    SHOW_OR_SKIP(rig);
    TSkinButton* ud = s.FindItem("UD");
    TSkinButton* track = s.FindItem("Track");

    s.SetFocusItem(s.FindItem("Btn"), true);
    rig.key(Qt::Key_Space);
    rig.key(Qt::Key_Return);
    rig.key(Qt::Key_Menu);
    rig.key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(rig.events, QStringList({"Btn", "Btn", "Btn", "Btn"}));

    rig.events.clear();
    s.SetFocusItem(s.FindItem("Tog"), true);
    rig.key(Qt::Key_Space);
    EXPECT_TRUE(s.IsChecked("Tog"));
    rig.key(Qt::Key_Space);
    EXPECT_FALSE(s.IsChecked("Tog"));
    // A radio group: arrows check the next one and move the focus with them.
    s.SetFocusItem(s.FindItem("R1"), true);
    rig.key(Qt::Key_Right);
    EXPECT_TRUE(s.IsChecked("R2"));
    EXPECT_FALSE(s.IsChecked("R1"));
    EXPECT_EQ(rig.focused(), "R2");
    rig.key(Qt::Key_Right);  // the last of its group: nothing
    EXPECT_EQ(rig.events, QStringList({"Tog", "Tog", "R2"}));

    rig.events.clear();
    s.SetFocusItem(ud, true);
    rig.key(Qt::Key_Up);
    rig.key(Qt::Key_Up);  // at its maximum: no event
    EXPECT_EQ(ud->udValue, 5);
    EXPECT_EQ(ud->text, "5");
    rig.key(Qt::Key_Home);
    EXPECT_EQ(ud->udValue, 0);
    EXPECT_FALSE(ud->textPartClicked);
    rig.key(Qt::Key_Return);  // the text part, as a click on it
    EXPECT_TRUE(ud->textPartClicked);
    EXPECT_EQ(rig.events, QStringList({"UD", "UD", "UD"}));

    rig.events.clear();
    s.SetFocusItem(track, true);
    rig.key(Qt::Key_Right);  // the thumb moves right: towards 0 on a reversed track
    EXPECT_EQ(track->trackPos, 4);
    rig.key(Qt::Key_Left);
    rig.key(Qt::Key_Left);
    EXPECT_EQ(track->trackPos, 6);
    rig.key(Qt::Key_End);  // the right end
    EXPECT_EQ(track->trackPos, 0);
    rig.key(Qt::Key_End);  // already there: no event
    rig.key(Qt::Key_PageDown);  // a tenth of the range towards the left end
    EXPECT_EQ(track->trackPos, 1);
    EXPECT_EQ(rig.events.size(), 5);
    // Enter on a track bar is the window's (its Ok).
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, {});
    QCoreApplication::sendEvent(s.image(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(SkinKeyboard, FocusMarkIsDrawnOverThePictureOnly)
{
    KeyRig rig;
    ASSERT_TRUE(rig.skin);
    SHOW_OR_SKIP(rig);
    SkinImage* image = rig.skin->image();
    const QImage before = rig.skin->work();
    rig.key(Qt::Key_Tab);
    ASSERT_EQ(rig.focused(), "Btn");
    ASSERT_TRUE(rig.skin->FocusMarkShown());
    const QImage shown = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The accent line runs just outside the item (Btn: 0,0 to 10,8, so along x = 11), in window
    // pixels (the middle of that pixel on a denser screen).
    const qreal ratio = shown.devicePixelRatio();
    const QColor mark = shown.pixelColor(int(11.5 * ratio), int(4.5 * ratio));
    EXPECT_GT(mark.blue(), 200);
    EXPECT_GT(mark.green(), 120);
    EXPECT_LT(mark.red(), 80);
    EXPECT_EQ(rig.skin->work(), before);  // the work picture is untouched
    // A mouse press moves the focus without the mark.
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(14, 4));
    EXPECT_EQ(rig.focused(), "Tog");
    EXPECT_FALSE(rig.skin->FocusMarkShown());
}

// A press that makes the window active acts like any other: the first click after another
// window had the focus is a click.
TEST(SkinKeyboard, FirstClickOnAnInactiveWindowCounts)
{
    KeyRig rig;
    ASSERT_TRUE(rig.skin);
    SHOW_OR_SKIP(rig);
    QWidget other;
    other.resize(40, 40);
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        GTEST_SKIP() << "the platform does not activate windows";
    ASSERT_FALSE(rig.form.isActiveWindow());
    QTest::mousePress(rig.skin->image(), Qt::LeftButton, {}, QPoint(5, 4));
    QTest::mouseRelease(rig.skin->image(), Qt::LeftButton, {}, QPoint(5, 4));
    EXPECT_EQ(rig.events, QStringList({"Btn"}));
    // Hovering an inactive window still shows nothing.
    QTest::mouseMove(rig.skin->image(), QPoint(14, 4));
    EXPECT_FALSE(rig.skin->FindItem("Tog")->main.hover);
}

// Pictures whose Over and Down look like Normal make captions, not items that act.
TEST(SkinKeyboard, ItemsWithoutALookOfTheirOwnAreCaptions)
{
    KeyRig rig(QStringLiteral("twotone.ini"));
    ASSERT_TRUE(rig.skin);
    EXPECT_TRUE(rig.skin->FocusOrder().empty());
    EXPECT_FALSE(rig.skin->MoveFocus(true, true));
}

QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (QAccessibleInterface* c = parent->child(i); c && c->text(QAccessible::Name) == name)
            return c;
    return nullptr;
}

TEST(SkinAccessible, ItemsAreNamedRoledChildrenOfTheImage)
{
    KeyRig rig;
    ASSERT_TRUE(rig.skin);
    TSkin& s = *rig.skin;
    s.MakeToggle("Tog", -1);
    s.MakeToggle(QStringList{"R1", "R2"}, 0);
    s.SetChecked("R2", true);
    s.MakeUDBox("UD", 0, 5, 2, true, "");
    s.MakeTrackBar("Track", 0, 10, 3);
    s.SetEnabled("Dis", false);
    s.SetCaption("Btn", "Apply");
    s.SetHint("Once", "Once only", true, false);
    s.SetVisible("Mask", false);
    s.MakeColorBox("Frame", false);
    s.SetItemColor("Frame", 0x0000FF, -1, false);
    SHOW_OR_SKIP(rig);
    QAccessibleInterface* image = QAccessible::queryAccessibleInterface(s.image());
    ASSERT_TRUE(image);

    struct Case {
        QString name;
        QAccessible::Role role;
    };
    const Case cases[] = {
        {"Apply", QAccessible::Button},    // its caption
        {"Once only", QAccessible::Button},  // its hint
        {"Tog", QAccessible::CheckBox},    // its item name
        {"R1", QAccessible::RadioButton}, {"UD", QAccessible::SpinBox}, {"Track", QAccessible::Slider},
        {"Dis", QAccessible::Button},
        {"#FF0000", QAccessible::Button},  // a colour box by its colour
    };
    for (const Case& c : cases) {
        QAccessibleInterface* child = childNamed(image, c.name);
        ASSERT_TRUE(child) << c.name.toStdString();
        EXPECT_EQ(child->role(), c.role) << c.name.toStdString();
        EXPECT_EQ(child->parent(), image);
        EXPECT_EQ(image->indexOfChild(child), image->indexOfChild(childNamed(image, c.name)));
    }
    EXPECT_FALSE(childNamed(image, "Mask"));  // hidden
    EXPECT_TRUE(childNamed(image, "Dis")->state().disabled);
    EXPECT_TRUE(childNamed(image, "R2")->state().checked);
    EXPECT_FALSE(childNamed(image, "R1")->state().checked);

    QAccessibleInterface* track = childNamed(image, "Track");
    QAccessibleValueInterface* value = track->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->currentValue().toInt(), 3);
    EXPECT_EQ(value->maximumValue().toInt(), 10);
    value->setCurrentValue(7);  // as a reader sets it: the item's event follows
    EXPECT_EQ(s.FindItem("Track")->trackPos, 7);
    EXPECT_EQ(rig.events, QStringList({"Track"}));

    s.SetFocusItem(s.FindItem("UD"), true);
    EXPECT_TRUE(childNamed(image, "UD")->state().focused);
    EXPECT_EQ(image->focusChild(), childNamed(image, "UD"));
    childNamed(image, "Apply")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(rig.events.last(), "Btn");

    // Names follow the caption (a language switch writes every caption again).
    s.SetCaption("Btn", QString::fromUtf8("Übernehmen"));
    EXPECT_TRUE(childNamed(image, QString::fromUtf8("Übernehmen")));
    EXPECT_FALSE(childNamed(image, "Apply"));

    // Gone with the skin (its image lives on until the event loop deletes it).
    rig.skin.reset();
    EXPECT_EQ(image->childCount(), 0);
}

}  // namespace
