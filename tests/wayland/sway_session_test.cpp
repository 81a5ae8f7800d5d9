// The headless sway session the wayland tests run in: its IPC answers, the program's toolkit is the
// client it should be (native Wayland, or X11 through XWayland), and its windows reach the tree.
#include "sway_tree.h"

#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

TEST(SwaySession, IpcAnswersAndWindowsReachTheTree)
{
    ASSERT_TRUE(SwayIpc::available());
    const bool xwayland = qEnvironmentVariableIsSet("DISPLAY");
    EXPECT_EQ(QGuiApplication::platformName(), xwayland ? QStringLiteral("xcb") : QStringLiteral("wayland"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("sway session probe"));
    window.resize(200, 100);
    window.show();
    const auto node = sway_tree::waitForWindow(window.windowTitle());
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->value(QLatin1String("shell")).toString(),
              xwayland ? QStringLiteral("xwayland") : QStringLiteral("xdg_shell"));
    EXPECT_TRUE(SwayIpc().runCommand(QStringLiteral("nop")));
    EXPECT_FALSE(SwayIpc().runCommand(QStringLiteral("no-such-command")));
}

TEST(SwaySession, UnreachableSocketIsNoReply)
{
    EXPECT_FALSE(SwayIpc(QStringLiteral("/nonexistent/sway.sock")).request(SwayIpc::Message::GetVersion));
    EXPECT_FALSE(SwayIpc(QString()).request(SwayIpc::Message::GetVersion));
}
