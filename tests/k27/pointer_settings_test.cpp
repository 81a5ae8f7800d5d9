// The X11 pointer settings backend under Xvfb: speed and acceleration through the X server's
// pointer control, the double-click time through the desktop or kept by the program, and the
// range rules of a profile's values.
#include "device/k27/k27_pointer.h"
#include "platform/pointer/pointer_settings.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <gtest/gtest.h>

TEST(X11PointerSettings, SpeedAndAccelerationRoundTrip)
{
    auto pointer = CreateX11PointerSettings();
    ASSERT_TRUE(pointer->speed().has_value()) << "no X display";
    for (int speed : {1, 7, 10, 15, 20}) {
        ASSERT_TRUE(pointer->setSpeed(speed));
        EXPECT_EQ(pointer->speed(), speed);
    }
    for (bool on : {true, false, true}) {
        ASSERT_TRUE(pointer->setAcceleration(on));
        EXPECT_EQ(pointer->acceleration(), on);
    }
    // Speed and acceleration are independent of each other.
    pointer->setSpeed(4);
    pointer->setAcceleration(false);
    EXPECT_EQ(pointer->speed(), 4);

    // A second connection sees what the first one set: it is the server's state.
    auto other = CreateX11PointerSettings();
    EXPECT_EQ(other->speed(), 4);
    EXPECT_EQ(other->acceleration(), false);
}

TEST(X11PointerSettings, DoubleClickTimeIsKept)
{
    auto pointer = CreateX11PointerSettings();
    ASSERT_TRUE(pointer->setDoubleClickTime(700));
    EXPECT_EQ(pointer->doubleClickTime(), 700);
    EXPECT_EQ(QGuiApplication::styleHints()->mouseDoubleClickInterval(), 700);
}

TEST(X11PointerSettings, ProfileValuesOutOfRangeAreNotApplied)
{
    auto pointer = CreateX11PointerSettings();
    ApplyPointerValues(*pointer, 12, true, 600);
    EXPECT_EQ(pointer->speed(), 12);
    EXPECT_EQ(pointer->acceleration(), true);
    EXPECT_EQ(pointer->doubleClickTime(), 600);

    ApplyPointerValues(*pointer, 21, false, 950);
    EXPECT_EQ(pointer->speed(), 12);
    EXPECT_EQ(pointer->acceleration(), false);
    EXPECT_EQ(pointer->doubleClickTime(), 600);
}
