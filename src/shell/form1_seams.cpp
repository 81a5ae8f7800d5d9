// The main window's duties that belong to light sync, the update check and the keyboard hook. Until their code is joined to the main window these keep the start-up sequence
// whole.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>

void TForm1::LoadLightSyncData() {}

void TForm1::CheckForUpdates() {}

void TForm1::SetKeyboardHook(bool on)
{
    keyboardHook = on;
}

