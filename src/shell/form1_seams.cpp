// The main window's duties that belong to light sync, the update check and the keyboard hook.
// The update check and the keyboard hook are joined later; until then they keep the start-up
// sequence whole.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>

// Reads "lightSyncData.bin"; a missing or damaged file is replaced by the defaults.
void TForm1::LoadLightSyncData()
{
    const std::filesystem::path folder(host.configFolder);
    lightSyncFile = LoadLightSync(folder / kLightSyncFileName);
    lightSyncWorking = lightSyncFile;
}

void TForm1::CheckForUpdates()
{
    if (actions.checkForUpdates)
        actions.checkForUpdates();
}

void TForm1::SetKeyboardHook(bool on)
{
    keyboardHook = on;
}

