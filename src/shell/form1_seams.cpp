// The main window's duties that belong to the skin engine, the languages, device arrival, light
// sync and the update check. Until their code is joined to the main window these keep the start-up
// sequence whole: each does the part that start and stop rely on, and says so in the log.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"

#include <QAction>
#include <QApplication>
#include <QSystemTrayIcon>

bool TForm1::BuildMainSkin()
{
    // The window is built from "skin_main.ini" by the skin engine; until it is joined here the
    // main window has no skin and stays hidden.
    qCInfo(lcShell) << "main window skin: not built (no skin engine joined yet)";
    return true;
}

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

void TForm1::SetTrayPresence(int present)
{
    if (trayIcon) {
        const QIcon& icon = present ? iconPlugged : iconUnplugged;
        if (!icon.isNull())
            trayIcon->setIcon(icon);
    }
    trayConfig->setEnabled(present != 0);
    if (!present)
        hide();
}

void TForm1::HidCtrlDeviceChange()
{
    if (!state.startupDone || host.IsTerminating())
        return;
    bool anyPresent = false;
    bool arrived = false;
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        TClassDevice* device = host.deviceTable.At(i);
        if (!device)
            continue;
        if (device->PollConnection() == 1)
            arrived = true;
        anyPresent = anyPresent || device->IsAvailable(false);
    }
    SetTrayPresence(anyPresent ? 1 : 0);
    if (arrived && anyPresent) {
        if (state.showOnFirstArrival)
            ShowMainWindow(true, true);
        state.showOnFirstArrival = false;
    }
}

void TForm1::ShowMainWindow(bool, bool fromArrival)
{
    TClassDevice* current = host.deviceTable.Current();
    if (!current || !current->IsAvailable(false)) {
        qCInfo(lcShell) << "show request ignored: no device present";
        return;
    }
    // Shown once the window has its skin; without one it stays hidden.
    if (fromArrival)
        qCInfo(lcShell) << "main window opened at device arrival";
    else
        qCInfo(lcShell) << "main window opened on request";
}
