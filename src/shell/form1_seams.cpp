// The main window's duty that belongs to the update check. It is joined later; until then it
// keeps the start-up sequence whole.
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

