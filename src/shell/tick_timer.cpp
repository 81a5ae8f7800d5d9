// The light-sync tick timer: every 10 s the models that have a heartbeat report are sent the
// host's tick count. It runs only while such a model is present, so an idle program with other
// models keeps no periodic timer.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "skin/skin_event.h"

#include <QTimer>

namespace {

constexpr int kTickIntervalMs = 10000;
constexpr int kTickRetryMs = 1000;  // while the program is busy

bool heartbeatWanted(const DeviceTable& table)
{
    for (int i = 0; i < table.Count(); ++i) {
        TClassDevice* model = table.At(i);
        if (model && model->IsAvailable(false) && model->GetHeartbeatReportId() != 0)
            return true;
    }
    return false;
}

}  // namespace

void TForm1::SendTickCountToModels()
{
    if (actions.sendTickCount) {
        actions.sendTickCount();
    } else {
        for (int i = 0; i < host.deviceTable.Count(); ++i) {
            if (TClassDevice* model = host.deviceTable.At(i))
                model->SendHeartbeat();
        }
    }
    StartLightSyncTimer();
}

void TForm1::StartLightSyncTimer()
{
    if (!lightSyncTimer) {
        lightSyncTimer = new QTimer(this);
        connect(lightSyncTimer, &QTimer::timeout, this, &TForm1::TimerLightSyncSetTickCountTimer);
    }
    if (heartbeatWanted(host.deviceTable))
        lightSyncTimer->start(kTickIntervalMs);
    else
        lightSyncTimer->stop();
}

void TForm1::TimerLightSyncSetTickCountTimer()
{
    if (host.IsTerminating() || !lightSyncTimer || !lightSyncTimer->isActive())
        return;
    if (host.firmwareUpdateRunning || busyDepth > 0 || InSkinEvent()) {
        lightSyncTimer->start(kTickRetryMs);  // try again in a second
        return;
    }
    SendTickCountToModels();
}

int TForm1::TickTimerInterval() const
{
    return lightSyncTimer && lightSyncTimer->isActive() ? lightSyncTimer->interval() : 0;
}
