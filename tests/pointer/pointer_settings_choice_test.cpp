// Which desktop setting the program drives, from the environment alone.
#include "platform/pointer/pointer_settings.h"

#include <QtGlobal>
#include <gtest/gtest.h>

TEST(PointerSettingsChoice, TheRunningDesktopsOwnSettingIsChosen)
{
    struct Case {
        const char* what;
        const char* sway;
        const char* desktop;
        const char* wayland;
        const char* display;
        const char* name;
        bool available;
        const char* i3 = "";
    };
    const Case cases[] = {
        {"nothing", "", "", "", "", "none", false},
        {"sway", "/run/user/1000/sway-ipc.sock", "", "wayland-1", "", "sway", true},
        {"sway's IPC comes first", "/run/user/1000/sway-ipc.sock", "KDE", "wayland-1", ":0", "sway", true},
        {"KDE on Wayland", "", "KDE", "wayland-0", ":1", "KWin", true},
        {"KDE on X11 drives the X server", "", "KDE", "", ":9999", "KDE on X11", false},
        {"GNOME without a session bus", "", "ubuntu:GNOME", "wayland-0", "", "none", false},
        {"an X display that does not answer", "", "", "", ":9999", "X11", false},
        // XWayland's devices are not what moves the pointer of a Wayland session.
        {"another Wayland compositor with XWayland", "", "Hyprland", "wayland-1", ":9999", "none", false},
        {"i3 has no input command: the X server's settings", "", "i3", "", ":9999", "X11", false, "/run/user/1000/i3/ipc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qputenv("SWAYSOCK", c.sway);
        qputenv("I3SOCK", c.i3);
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        qputenv("WAYLAND_DISPLAY", c.wayland);
        qputenv("DISPLAY", c.display);
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", "/nonexistent");
        const auto settings = CreatePointerSettings();
        EXPECT_EQ(settings->name().toStdString(), c.name);
        EXPECT_EQ(settings->available(), c.available);
    }
}
