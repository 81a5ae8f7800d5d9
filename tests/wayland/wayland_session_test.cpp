// The status line of a native Wayland client: what works on the desktop, and what is off by name.
#include "platform/wayland/wayland_session.h"

#include <gtest/gtest.h>

TEST(WaylandSession, TheStatusLineNamesWhatWorksAndWhatIsOff)
{
    const struct {
        WaylandFeatures features;
        const char* line;
    } cases[] = {
        {{QStringLiteral("sway"), true, true, true}, "Wayland (sway): program profiles, typing, macro recording on"},
        {{QStringLiteral("GNOME"), true, false, true}, "Wayland (GNOME): program profiles, macro recording on; typing off"},
        {{QString(), false, false, true}, "Wayland: macro recording on; program profiles, typing off"},
        {{QStringLiteral("labwc"), false, false, false}, "Wayland (labwc): program profiles, typing, macro recording off"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaylandFeaturesNotice(c.features), QString::fromUtf8(c.line));
}
