// Light sync from the shell's side: the shared lighting record and its file, its editor, handing
// it to the models that take it, and the periodic tick count some models want.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "dialogs/form_edit.h"
#include "skin/skin_event.h"

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>

namespace {

constexpr int kTickIntervalMs = 10000;
constexpr int kRetryIntervalMs = 1000;

// The tick timer runs only while a present model has a heartbeat report, so an idle program
// with other models keeps no periodic timer.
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

// Reads "lightSyncData.bin"; a missing or damaged file is replaced by the defaults.
void TForm1::LoadLightSyncData()
{
    lightSyncFile = LoadLightSync(std::filesystem::path(host.configFolder) / kLightSyncFileName);
    lightSyncWorking = lightSyncFile;
}

void TForm1::SaveLightSync()
{
    ::SaveLightSync(std::filesystem::path(host.configFolder) / kLightSyncFileName, lightSyncFile);
}

void TForm1::EditLightSync()
{
    TClassDevice* model = host.deviceTable.Current();
    TFormEdit* editor = Editor();
    if (!model || !model->SupportsLightSync() || !editor)
        return;
    // 1.
    lightSyncWorking = lightSyncFile;
    // 2.-3.
    if (editor->EditLightSyncRecord(QStringLiteral("skin_synchronize.ini"), lightSyncWorking) == TFormEdit::kResultOk) {
        lightSyncFile = lightSyncWorking;
        SaveLightSync();
        DistributeLightSync(&lightSyncWorking.record, 1, 0, -1);
    }
    // 4.
    SendTickCount(-1);
}

std::uint32_t TForm1::DeviceTypeMask()
{
    std::uint32_t mask = 0;
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        TClassDevice* model = host.deviceTable.At(i);
        if (model && model->IsAvailable(false) && model->SupportsLightSync())
            mask |= std::uint32_t(model->GetLightSyncZones());
    }
    return mask;
}

void TForm1::DistributeLightSync(const LightSyncRecord* record, int a, int b, int typeBit)
{
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        TClassDevice* model = host.deviceTable.At(i);
        if (!model || !model->IsAvailable(false) || !model->SupportsLightSync())
            continue;
        const std::uint32_t mask = std::uint32_t(model->GetLightSyncZones());
        if (typeBit < 0 ? mask == 0 : (typeBit > 31 || !(mask & (1u << typeBit))))
            continue;
        if (!record || (mask & record->deviceMask.get()))
            model->SetLightSync(record, a, b);
        else
            model->SetLightSync(nullptr, 0, 0);
    }
}

void TForm1::SendTickCount(int modelIndex)
{
    if (modelIndex >= 0 && modelIndex < host.deviceTable.Count()) {
        if (TClassDevice* model = host.deviceTable.At(modelIndex))
            model->SendHeartbeat();
    } else {
        for (int i = 0; i < host.deviceTable.Count(); ++i) {
            if (TClassDevice* model = host.deviceTable.At(i))
                model->SendHeartbeat();
        }
    }
    // The next tick is ten seconds from now; the timer stops when no present model wants ticks.
    StartLightSyncTimer();
}

void TForm1::TimerLightSyncSetTickCountTimer()
{
    if (host.IsTerminating() || !lightSyncTimer || !lightSyncTimer->isActive())
        return;
    if (host.firmwareUpdateRunning || busyDepth > 0 || InSkinEvent()) {
        lightSyncTimer->start(kRetryIntervalMs);
        return;
    }
    SendTickCount(-1);
}

void TForm1::StartLightSyncTimer()
{
    if (!lightSyncTimer) {
        lightSyncTimer = new QTimer(this);
        lightSyncTimer->setObjectName(QStringLiteral("TimerLightSyncSetTickCount"));
        connect(lightSyncTimer, &QTimer::timeout, this, [this] { TimerLightSyncSetTickCountTimer(); });
    }
    if (heartbeatWanted(host.deviceTable))
        lightSyncTimer->start(kTickIntervalMs);
    else
        lightSyncTimer->stop();
}

int TForm1::TickTimerInterval() const
{
    return lightSyncTimer && lightSyncTimer->isActive() ? lightSyncTimer->interval() : 0;
}
