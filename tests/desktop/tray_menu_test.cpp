// The tray of the main window: a single click (Trigger) opens the window like the double click,
// and "Start with the desktop" writes and removes the autostart entry.
#include "../shell/shell_fixture.h"

#include "shell/autostart.h"

#include <QAction>
#include <QSystemTrayIcon>

class TrayMenu : public ShellFixture {};

TEST_F(TrayMenu, SingleClickOpensTheWindow)
{
    state.showOnFirstArrival = false;
    start();
    hid.addMouse();
    QTest::qWait(100);
    ASSERT_FALSE(form->isVisible());
    ASSERT_NE(form->TrayIcon(), nullptr);
    form->EnableTrayAfterStart();
    emit form->TrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->isVisible(); }, 2000));
}

TEST_F(TrayMenu, StartWithTheDesktop)
{
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    start();
    QAction* entry = form->TrayAutostartAction();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Start with the desktop"));
    EXPECT_FALSE(entry->isChecked());
    const QString path = AutostartEntryPath();

    entry->trigger();
    EXPECT_TRUE(entry->isChecked());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(" Hide\n"));
    file.close();

    entry->trigger();
    EXPECT_FALSE(entry->isChecked());
    EXPECT_FALSE(QFile::exists(path));
}
