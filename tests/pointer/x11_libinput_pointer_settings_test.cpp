// The X server's libinput pointers, under Xvfb. Xvfb has no libinput devices: the test gives its
// XTEST pointer the properties libinput's X driver puts on every pointer ("libinput Accel Speed",
// "libinput Accel Profile Enabled", "libinput Accel Profiles Available"), so the backend finds a
// device it must drive through them. No driver acts on the values; what is checked is that the
// right device properties get the right values and the core pointer control is left alone.
#include "platform/pointer/pointer_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Xlib's macros (None, Bool, ...) come last: they would rename parts of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

class LibinputPropertiesOnXTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        speed = XInternAtom(display, "libinput Accel Speed", False);
        enabled = XInternAtom(display, "libinput Accel Profile Enabled", False);
        available = XInternAtom(display, "libinput Accel Profiles Available", False);
        floatAtom = XInternAtom(display, "FLOAT", False);
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
        for (int i = 0; i < count; ++i)
            if (info[i].use == XISlavePointer)
                device = info[i].deviceid;
        XIFreeDeviceInfo(info);
        ASSERT_GT(device, 0);
        float zero = 0;  // XInput2 takes format 32 items as 4 bytes each
        XIChangeProperty(display, device, speed, floatAtom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&zero), 1);
        unsigned char adaptiveOn[3] = {1, 0, 0}, offered[3] = {1, 1, 0};
        XIChangeProperty(display, device, enabled, XA_INTEGER, 8, PropModeReplace, adaptiveOn, 3);
        XIChangeProperty(display, device, available, XA_INTEGER, 8, PropModeReplace, offered, 3);
        XChangePointerControl(display, True, True, 10, 10, 4);
        XSync(display, False);
    }
    void TearDown() override
    {
        if (!display)
            return;
        for (Atom a : {speed, enabled, available})
            XIDeleteProperty(display, device, a);
        XCloseDisplay(display);
    }

    float speedValue()
    {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XIGetProperty(display, device, speed, 0, 1, False, floatAtom, &type, &format, &n, &after, &data);
        float v = -9;
        if (data && n == 1)
            std::memcpy(&v, data, sizeof v);
        XFree(data);
        return v;
    }
    std::vector<int> profiles()
    {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        XIGetProperty(display, device, enabled, 0, 3, False, XA_INTEGER, &type, &format, &n, &after, &data);
        std::vector<int> v(data, data + n);
        XFree(data);
        return v;
    }

    Display* display = nullptr;
    int device = 0;
    Atom speed = None, enabled = None, available = None, floatAtom = None;
};

}  // namespace

TEST_F(LibinputPropertiesOnXTest, SpeedAndProfileGoToTheDeviceNotTheCoreControl)
{
    auto x11 = CreateX11PointerSettings();
    EXPECT_EQ(x11->speed(), 10);
    EXPECT_EQ(x11->acceleration(), true);

    ASSERT_TRUE(x11->setSpeed(15));
    EXPECT_FLOAT_EQ(speedValue(), 0.5f);
    EXPECT_EQ(x11->speed(), 15);
    ASSERT_TRUE(x11->setSpeed(1));
    EXPECT_FLOAT_EQ(speedValue(), -1.0f);

    ASSERT_TRUE(x11->setAcceleration(false));
    EXPECT_EQ(profiles(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(x11->acceleration(), false);
    ASSERT_TRUE(x11->setAcceleration(true));
    EXPECT_EQ(profiles(), (std::vector<int>{1, 0, 0}));

    int num = 0, denom = 0, threshold = 0;
    XGetPointerControl(display, &num, &denom, &threshold);
    EXPECT_EQ(num * 10 / denom, 10);
    EXPECT_EQ(threshold, 4);
}

TEST_F(LibinputPropertiesOnXTest, AProfileTheDeviceDoesNotOfferIsNotForced)
{
    unsigned char adaptiveOnly[3] = {1, 0, 0};
    XIChangeProperty(display, device, available, XA_INTEGER, 8, PropModeReplace, adaptiveOnly, 3);
    XSync(display, False);
    auto x11 = CreateX11PointerSettings();
    EXPECT_FALSE(x11->setAcceleration(false));
    EXPECT_EQ(profiles(), (std::vector<int>{1, 0, 0}));
}

TEST_F(LibinputPropertiesOnXTest, ATouchpadKeepsItsOwnSettings)
{
    const Atom tapping = XInternAtom(display, "libinput Tapping Enabled", False);
    unsigned char on = 1;
    XIChangeProperty(display, device, tapping, XA_INTEGER, 8, PropModeReplace, &on, 1);
    XSync(display, False);
    auto x11 = CreateX11PointerSettings();
    x11->setSpeed(18);
    x11->setAcceleration(false);
    EXPECT_FLOAT_EQ(speedValue(), 0.0f);
    EXPECT_EQ(profiles(), (std::vector<int>{1, 0, 0}));
    XIDeleteProperty(display, device, tapping);
}
