// A mouse the program cannot open: its hidraw node exists, but the user may not read and write
// it (no udev rule). The status display and the tray's tooltip say which node and which rule; the
// log says it when it changes, not at every device change.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "platform/hid/hid_access.h"
#include "platform/hid/hid_controller.h"
#include "platform/hid/hid_device.h"

#include <QSystemTrayIcon>

QString TForm1::FindAccessProblem(QString* details) const
{
    HidController* controller = host.hidController;
    if (!controller)
        return QString();
    for (HidDevice* device : controller->devices()) {
        if (!device->isPluggedIn() || device->isCheckedOut() || !IsAccessDenied(device->openError()))
            continue;
        for (int i = 0; i < host.deviceTable.Count(); ++i) {
            TClassDevice* model = host.deviceTable.At(i);
            if (model && model->MatchHidDevice(device)) {
                if (details)
                    *details = QString::fromStdString(HidAccessProblem(device->nodePath(), device->openError()));
                return QString::fromStdString(HidAccessSummary(device->nodePath()));
            }
        }
    }
    return QString();
}

void TForm1::CheckDeviceAccess()
{
    QString details;
    const QString problem = FindAccessProblem(&details);
    if (problem == accessProblem)
        return;
    accessProblem = problem;
    if (!problem.isEmpty())
        qCWarning(lcShell).noquote() << "mouse found but not usable:" << details;
    else
        qCInfo(lcShell) << "no mouse without access any more";
    qCDebug(lcShell).noquote() << "tray tooltip:" << trayToolTip();
    if (trayIcon) {
        trayIcon->setToolTip(trayToolTip());
        if (!problem.isEmpty() && trayIcon->isVisible())
            trayIcon->showMessage(state.applicationTitle, details, QSystemTrayIcon::Warning);
    }
    UpdateStatusDisplay();
}
