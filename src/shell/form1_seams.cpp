// The main window's duties that belong to the languages, light sync, the update check and the
// keyboard hook. Until their code is joined to the main window these keep the start-up sequence
// whole.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>

void TForm1::LoadLightSyncData() {}

void TForm1::ReadLanguageSetting() {}

void TForm1::ChooseLanguageTable() {}

void TForm1::ApplyLanguageFont() {}

void TForm1::ApplyInterfaceTexts()
{
    trayConfig->setText(QString::fromStdU16String(host.Text(5)));
    trayCheckUpdate->setText(QString::fromStdU16String(host.Text(214)));
    trayExit->setText(QString::fromStdU16String(host.Text(6)));
}

void TForm1::CheckForUpdates() {}

void TForm1::SetKeyboardHook(bool on)
{
    keyboardHook = on;
}

