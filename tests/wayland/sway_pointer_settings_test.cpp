// sway's pointer settings through its real IPC, inside headless sway: the commands for every
// pointer are accepted by sway (it checks their ranges itself, so a reply of success means the
// values were understood), and an unreachable compositor is a failure, not a success. Headless
// sway has no libinput pointer whose settings it could report back: the getters are empty there.
#include "platform/pointer/pointer_settings.h"
#include "platform/wayland/sway_ipc.h"

#include <gtest/gtest.h>

TEST(SwayPointerSettings, SwayAcceptsTheProfilesValues)
{
    ASSERT_TRUE(SwayIpc::available());
    auto sway = CreateSwayPointerSettings(SwayIpc::socketPath());
    for (int speed : {1, 7, 10, 15, 20})
        EXPECT_TRUE(sway->setSpeed(speed)) << speed;
    EXPECT_TRUE(sway->setAcceleration(false));
    EXPECT_TRUE(sway->setAcceleration(true));
    // sway's own range check, which the values above passed.
    EXPECT_FALSE(SwayIpc().runCommand(QStringLiteral("input type:pointer pointer_accel 1.5")));
    EXPECT_FALSE(SwayIpc().runCommand(QStringLiteral("input type:pointer accel_profile steep")));
    EXPECT_FALSE(sway->speed().has_value());
    EXPECT_TRUE(sway->setDoubleClickTime(480));
    EXPECT_EQ(sway->doubleClickTime(), 480);
}

TEST(SwayPointerSettings, UnreachableCompositorTakesNothing)
{
    auto sway = CreateSwayPointerSettings(QStringLiteral("/nonexistent/sway-ipc.sock"));
    EXPECT_FALSE(sway->setSpeed(12));
    EXPECT_FALSE(sway->setAcceleration(true));
}

TEST(PointerSettingsChoice, SwayIsChosenInsideSway)
{
    EXPECT_EQ(CreatePointerSettings()->name(), QStringLiteral("sway"));
}
