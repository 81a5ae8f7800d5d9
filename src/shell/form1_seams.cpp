// The main window's duties that belong to the update check and the keyboard hook. They are
// joined later; until then they keep the start-up sequence whole.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>

void TForm1::CheckForUpdates()
{
    if (actions.checkForUpdates)
        actions.checkForUpdates();
}

bool TForm1::SetKeyboardHook(bool on)
{
    keyboardHook = on;
    return false;
}

