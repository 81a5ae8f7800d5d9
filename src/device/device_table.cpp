/*
 * Builds, owns and looks up the device models. A build first empties the table, then runs the
 * factories in order, so a model's index equals its place in the factory list. A failed build
 * keeps what it stored so far until the next clear.
 */
#include "device/device_table.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "device/k27/class_device_qtxk27.h"

DeviceTable::DeviceTable() = default;

DeviceTable::~DeviceTable()
{
    // The array's own destructor would run from the last slot to the first; clearing here keeps
    // table order.
    ClearDeviceTable();
}

std::vector<DeviceTable::ModelFactory> DeviceTable::RegisteredModels()
{
    return {
        [](DeviceHost& host) -> std::unique_ptr<TClassDevice> {
            return std::make_unique<TClassDeviceQTXK27>(&host);
        },
    };
}

bool DeviceTable::BuildDeviceTable(DeviceHost& host, const std::vector<ModelFactory>& models,
                                   bool demoMode)
{
    ClearDeviceTable();

    for (const ModelFactory& make : models) {
        if (deviceCount >= DEVICE_MAX_COUNT) {
            host.ShowMessage(u"deviceMaxCount > DEVICE_MAX_COUNT!!");
            return false;
        }
        // A null result still takes a slot and is counted, which lets the check after this loop
        // find it.
        deviceTable[deviceCount] = make ? make(host) : nullptr;
        deviceCount += 1;
    }

    if (deviceCount <= 0) {
        host.ShowMessage(u"deviceMaxCount <= 0");
        return false;
    }

    for (int i = 0; i < deviceCount; ++i) {
        if (!deviceTable[i])
            return false;
        if (demoMode)
            deviceTable[i]->SetVirtual(true);
    }
    return true;
}

void DeviceTable::ClearDeviceTable()
{
    for (auto& slot : deviceTable)
        slot.reset();
    deviceCount = 0;
}

TClassDevice* DeviceTable::At(int index) const
{
    if (index < 0 || index >= deviceCount)
        return nullptr;
    return deviceTable[index].get();
}

int DeviceTable::IndexOf(const TClassDevice* device) const
{
    for (int i = 0; i < deviceCount; ++i) {
        // Without the null test, a null pointer would match an empty slot.
        if (device && deviceTable[i].get() == device)
            return i;
    }
    return -1;
}
