// The real HID backend: hidraw nodes found and watched through libudev (a monitor on a socket
// notifier, so arrivals and removals come through the event loop), I/O through hidapi, and one
// reader thread per checked-out device whose reports reach this object's thread as queued calls.
//
// Identity of a device: vendor, product and version (bcdDevice) and the product string come from
// the USB device above the hidraw node (HID_ID and HID_NAME of the HID device when there is no USB
// parent); the caps from the HID device's report_descriptor in sysfs; the enumeration identity
// from the hidraw sysfs path and the USB device number, both of which change when the device
// enumerates again.
#pragma once

#include "platform/hid/hid_controller.h"
#include "platform/hid/hidraw_device.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;
struct udev;
struct udev_device;
struct udev_monitor;

class HidrawController : public HidController {
    Q_OBJECT
public:
    explicit HidrawController(QObject* parent = nullptr);
    ~HidrawController() override;

    std::vector<HidDevice*> devices() const override;
    HidDevice* checkOutByCallback(const MatchCallback& accept) override;
    void checkIn(HidDevice* device) override;
    void enumerate() override;

    // Reads the identity of a hidraw node from udev; empty when it is not a usable HID device.
    static std::optional<HidrawDevice::Identity> readIdentity(udev_device* hidraw);

private:
    void onMonitorReadable();
    bool addDevice(HidrawDevice::Identity identity);
    bool removeDevice(const std::string& syspath);
    void deliverInput(std::uint64_t enumerationId, std::uint8_t reportId, const QByteArray& data);
    HidrawDevice* findPlugged(const std::string& syspath) const;

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    // In enumeration order; unplugged devices that were checked in stay here (forgotten) so that
    // no pointer a model or a queued report still holds ever dangles.
    std::vector<std::unique_ptr<HidrawDevice>> devices_;
    std::vector<bool> forgotten_;
};
