// Enumerates HID devices, raises device-change and device-data events on the GUI thread, and hands
// devices out to the models by check-out. Backends: hidraw (the real one) and in-process fakes.
#pragma once

#include "platform/hid/hid_device.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <vector>

class HidController : public QObject {
    Q_OBJECT
public:
    using MatchCallback = std::function<bool(HidDevice&)>;

    explicit HidController(QObject* parent = nullptr) : QObject(parent) {}
    ~HidController() override = default;

    // Every device currently known (plugged in or unplugged but still checked out).
    virtual std::vector<HidDevice*> devices() const = 0;

    // Offers each plugged-in device that is not checked out to `accept`, in enumeration order, and
    // checks out the first one accepted. Returns it, or null.
    virtual HidDevice* checkOutByCallback(const MatchCallback& accept) = 0;
    // Returns a checked-out device; an unplugged one is forgotten afterwards.
    virtual void checkIn(HidDevice* device) = 0;

    // Enumerates again and raises deviceChange when the set of devices changed.
    virtual void enumerate() = 0;

signals:
    // A device arrived or left.
    void deviceChange();
    // An input report of a checked-out device; data excludes the report ID.
    void deviceData(HidDevice* device, quint8 reportId, const QByteArray& data);
};
