// The table of device models: a fixed number of slots, filled at start-up in a fixed order, walked
// everywhere by index. The table owns its models.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

class DeviceHost;
class TClassDevice;

inline constexpr int DEVICE_MAX_COUNT = 32;

class DeviceTable {
public:
    // Makes one model; may return null (the table then fails to build).
    using ModelFactory = std::function<std::unique_ptr<TClassDevice>(DeviceHost& host)>;

    DeviceTable();
    ~DeviceTable();
    DeviceTable(const DeviceTable&) = delete;
    DeviceTable& operator=(const DeviceTable&) = delete;

    // The models this build registers, in registration order (the K27).
    static std::vector<ModelFactory> RegisteredModels();

    // Empties the table, then makes every model of `models` in order and appends it. Fails with
    // "deviceMaxCount <= 0" when no model was made, with "deviceMaxCount > DEVICE_MAX_COUNT!!" when
    // there are more models than slots (before anything is stored past the last slot), and silently
    // when a model could not be made. In demo mode every model becomes a virtual device.
    bool BuildDeviceTable(DeviceHost& host, const std::vector<ModelFactory>& models, bool demoMode);
    // Destroys the models in table order and sets the count to 0.
    void ClearDeviceTable();

    int Count() const { return deviceCount; }
    // The model at `index`, null outside 0..Count()-1 (or for an empty slot).
    TClassDevice* At(int index) const;
    // The model the main window shows, null when currentDeviceIndex is out of range.
    TClassDevice* Current() const { return At(currentDeviceIndex); }
    // Table index of `device`, -1 when it is not in the table.
    int IndexOf(const TClassDevice* device) const;

    int currentDeviceIndex = 0;

private:
    std::array<std::unique_ptr<TClassDevice>, DEVICE_MAX_COUNT> deviceTable;
    int deviceCount = 0;
};
