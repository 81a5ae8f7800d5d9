// A K27 model attached to an in-process simulated mouse: the device host with its table, the fake
// HID controller wired to the model as the main window wires it (device change -> PollConnection,
// device data -> DispatchInputReport), a receiver for posted window messages, and a private
// config folder.
#pragma once

#include "device/class_device.h"
#include "device/device_host.h"
#include "device/k27/class_device_qtxk27.h"
#include "fake/fake_hid_controller.h"
#include "formats/k27/profile_files.h"
#include "platform/ui/window_message.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

struct PostedMessage {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class MessageReceiver : public QObject {
public:
    std::vector<PostedMessage> messages;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == WindowMessageEvent::eventType()) {
            const auto* m = static_cast<WindowMessageEvent*>(e);
            messages.push_back({m->message, m->wParam, m->lParam});
            return true;
        }
        return QObject::event(e);
    }
};

// A model that owns no device: it stands before the K27 in the table so that table indices show.
class IdleModel : public TClassDevice {
public:
    explicit IdleModel(DeviceHost* host) : TClassDevice(host, 0x0001, 0x0001) {}
    std::uint8_t GetCommandReportId() override { return 4; }
    void DeleteStoredSettings() override {}
    std::u16string GetDeviceImageFile() override { return {}; }
    void GetDisplayName(std::u16string& name) override { name = u"Idle"; }
    int GetLightSyncZones() override { return 0; }
    std::uint16_t GetMinDeviceVersion() override { return 0; }
    std::uint16_t GetMaxDeviceVersion() override { return 0xFFFF; }
    std::u16string GetProfileFileExtension() override { return u".idle"; }
    std::u16string GetProfileFileDescription() override { return u"Idle"; }
    bool SupportsFirmwareUpdate() override { return false; }
    int GetFirmwareLoaderKind() override { return 0; }
    std::u16string GetFirmwareFileMask() override { return u"*"; }
    std::string GetFirmwareImageName() override { return {}; }
    bool ParseFirmwareFileName(const std::string&, int*, int*) override { return false; }
};

struct K27Rig {
    QTemporaryDir dir;
    DeviceHost host;
    FakeHidController hid;
    MessageReceiver window;
    TClassDeviceQTXK27* k27 = nullptr;
    int slot = -1;

    // withIdleModel puts a model without a device at table index 0 (the K27 is then index 1).
    // beforeStart fills the config folder before the models are made (a later start of the
    // program).
    explicit K27Rig(bool withIdleModel = false,
                    const std::function<void(const std::filesystem::path&)>& beforeStart = {})
    {
        host.configFolder = dir.path().toStdU16String() + u"/";
        if (beforeStart)
            beforeStart(folder());
        host.hidController = &hid;
        host.mainWindow = &window;
        host.appToken = 0x51E1;
        std::vector<DeviceTable::ModelFactory> models;
        if (withIdleModel)
            models.push_back([](DeviceHost& h) { return std::make_unique<IdleModel>(&h); });
        models.push_back([](DeviceHost& h) { return std::make_unique<TClassDeviceQTXK27>(&h); });
        host.deviceTable.BuildDeviceTable(host, models, false);
        k27 = static_cast<TClassDeviceQTXK27*>(host.deviceTable.At(host.deviceTable.Count() - 1));
        QObject::connect(&hid, &HidController::deviceChange, &hid, [this] {
            for (int i = 0; i < host.deviceTable.Count(); ++i)
                host.deviceTable.At(i)->PollConnection();
        });
        QObject::connect(&hid, &HidController::deviceData, &hid,
                         [this](HidDevice* device, quint8 reportId, const QByteArray& data) {
                             for (int i = 0; i < host.deviceTable.Count(); ++i) {
                                 if (host.deviceTable.At(i)->DispatchInputReport(
                                         device, reportId, static_cast<std::size_t>(data.size()),
                                         reinterpret_cast<const std::uint8_t*>(data.constData())))
                                     break;
                             }
                         });
    }

    // Plugs in a simulated mouse; the attach runs before this returns.
    qtxsim::SimMouse& plug(qtxsim::SimConfig config = {})
    {
        slot = hid.addMouse(config);
        return *hid.mouse(slot);
    }
    qtxsim::SimMouse& mouse() { return *hid.mouse(slot); }

    std::filesystem::path folder() const { return std::filesystem::path(host.configFolder); }

    // Lets queued events run for `ms` milliseconds.
    static void pump(int ms)
    {
        QElapsedTimer t;
        t.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (t.elapsed() < ms);
    }

    // Memory writes (0x42 / 0x43 set-feature reports) recorded since the last clear.
    std::vector<std::vector<std::uint8_t>> memoryWrites() const
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& t : hid.transfersOf(FakeHidController::Transfer::Kind::SetFeature))
            if (!t.report.empty() && (t.report[0] == 0x42 || t.report[0] == 0x43))
                out.push_back(t.report);
        return out;
    }
    // Commands (output report 4, byte 1) recorded since the last clear.
    std::vector<int> commands() const
    {
        std::vector<int> out;
        for (const auto& t : hid.transfersOf(FakeHidController::Transfer::Kind::Output))
            if (t.report.size() > 1)
                out.push_back(t.report[1]);
        return out;
    }
};
