// The platform the program starts on: X11 whenever DISPLAY is set, Wayland alone without its X11
// features (and the window says so), and a display that cannot be reached is an error with a
// non-zero exit before anything is locked.
#include "app/display_choice.h"

#include "desktop_run.h"

#include <gtest/gtest.h>

namespace {

bool xUp(const std::string&) { return true; }
bool xDown(const std::string&) { return false; }
bool wlUp(const std::string& path) { return path == "/run/user/1/wayland-0" || path == "/abs/wl"; }

}  // namespace

TEST(DisplayTest, ChoiceOfPlatform)
{
    struct Case {
        DisplayEnvironment environment;
        QStringList words;
        bool (*x)(const std::string&);
        bool plugin;
        bool ok;
        std::string platform;
    } cases[] = {
        {{"", ":0", "wayland-0", "/run/user/1"}, {}, xUp, true, true, "xcb"},  // XWayland in a Wayland session
        {{"", ":0", "", ""}, {}, xUp, false, true, "xcb"},
        {{"wayland", ":0", "wayland-0", "/run/user/1"}, {}, xUp, true, true, ""},  // the user's choice stands
        {{"", ":0", "wayland-0", "/run/user/1"}, {}, xDown, true, false, ""},  // X named but dead
        {{"", "", "wayland-0", "/run/user/1"}, {}, xDown, true, true, "wayland"},
        {{"", "", "/abs/wl", ""}, {}, xDown, true, true, "wayland"},
        {{"", "", "wayland-0", "/run/user/1"}, {}, xDown, false, false, ""},  // no plugin
        {{"", "", "wayland-1", "/run/user/1"}, {}, xDown, true, false, ""},  // no such socket
        {{"", "", "", ""}, {}, xDown, true, false, ""},
        {{"", "", "", ""}, {QStringLiteral("Destroy")}, xDown, true, true, "offscreen"},
    };
    for (const Case& c : cases) {
        const DisplayChoice choice = ChooseDisplay(c.environment, c.words, c.x, wlUp, c.plugin);
        EXPECT_EQ(choice.ok, c.ok) << c.environment.display << "|" << c.environment.waylandDisplay;
        EXPECT_EQ(choice.platform, c.platform) << c.environment.display << "|" << c.environment.waylandDisplay;
        EXPECT_EQ(choice.error.empty(), c.ok);
    }
}

TEST(DisplayTest, UnreachableDisplayIsAnErrorAndLocksNothing)
{
    DesktopRun run;
    run.environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    run.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    run.environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    run.start(run.program(), {});
    ASSERT_TRUE(run.process.waitForFinished(10000));
    run.log += QString::fromLocal8Bit(run.process.readAll());
    EXPECT_EQ(run.process.exitCode(), 1);
    EXPECT_TRUE(run.log.contains(QStringLiteral("qtx-k27: cannot connect to the X display \":97\""))) << run.log.toStdString();
    EXPECT_TRUE(QDir(run.runtime).isEmpty());  // no lock, no socket
}

TEST(DisplayTest, WithoutX11TheWindowSaysWhatIsOff)
{
    DesktopRun run;
    run.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    run.start(run.program(), {QStringLiteral("Demo")});
    EXPECT_TRUE(run.waitForLog(QStringLiteral("status: .*\\| No X11: typing, program profiles, macro recording "
                                              "and window dragging are off")))
        << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("platform minimal - No X11"))) << run.log.toStdString();
}
