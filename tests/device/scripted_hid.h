// An in-process HID controller and device for the device tests: every property is set by the test,
// every transfer is recorded, and replies can be scripted.
#pragma once

#include "platform/hid/hid_controller.h"
#include "platform/hid/hid_device.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Code under test obtains a device through checkOutByCallback, talks to it with getFeature,
// setFeature and writeFile, and hands it back through checkIn. The three transfers go into one
// list, which keeps their order across kinds, and are then answered from result fields or
// callbacks. The controller owns the devices and gives out plain pointers; such a pointer dies
// when checkIn removes an unplugged device.
struct Transfer {
    enum Kind { GetFeature, SetFeature, Write } kind;
    std::vector<std::uint8_t> bytes;  // as passed in (ID first)
};

class ScriptedHidDevice : public HidDevice {
public:
    bool pluggedIn = true;
    bool checkedOut = false;
    HidAttributes attrs;
    HidCaps deviceCaps;
    std::u16string product = u"Fake mouse";
    std::uint64_t enumeration = 1;
    std::vector<Transfer> transfers;
    // Fills a feature read (buffer[0] is the requested ID); returns false to fail the call.
    std::function<bool(std::uint8_t* buffer, std::size_t length)> onGetFeature;
    bool setFeatureResult = true;
    int writeResult = -2;  // -2: report the full length written
    std::function<void(const std::uint8_t* buffer, std::size_t length)> onWrite;

    bool isPluggedIn() const override { return pluggedIn; }
    bool isCheckedOut() const override { return checkedOut; }
    HidAttributes attributes() const override { return attrs; }
    const HidCaps& caps() const override { return deviceCaps; }
    std::u16string productName() const override { return product; }
    std::uint64_t enumerationId() const override { return enumeration; }

    bool getFeature(std::uint8_t* buffer, std::size_t length) override
    {
        // Copied before the callback fills the buffer, so the record holds the request and not the
        // reply.
        transfers.push_back({Transfer::GetFeature, {buffer, buffer + length}});
        // Without a callback the read succeeds and leaves the buffer as the caller passed it.
        return onGetFeature ? onGetFeature(buffer, length) : true;
    }
    bool setFeature(const std::uint8_t* buffer, std::size_t length) override
    {
        transfers.push_back({Transfer::SetFeature, {buffer, buffer + length}});
        return setFeatureResult;
    }
    int writeFile(const std::uint8_t* buffer, std::size_t length) override
    {
        transfers.push_back({Transfer::Write, {buffer, buffer + length}});
        // Runs before writeResult is read, so a callback can still choose the result of this very
        // write.
        if (onWrite)
            onWrite(buffer, length);
        return writeResult == -2 ? static_cast<int>(length) : writeResult;
    }
};

class ScriptedHidController : public HidController {
public:
    std::vector<std::unique_ptr<ScriptedHidDevice>> owned;
    int checkIns = 0;

    ScriptedHidDevice* add()
    {
        // Each device has its own allocation, so the returned pointer stays valid when the vector
        // grows.
        owned.push_back(std::make_unique<ScriptedHidDevice>());
        return owned.back().get();
    }

    std::vector<HidDevice*> devices() const override
    {
        std::vector<HidDevice*> all;
        for (const auto& d : owned)
            all.push_back(d.get());
        return all;
    }
    HidDevice* checkOutByCallback(const MatchCallback& accept) override
    {
        // The first match in the order of adding wins. The callback is not asked about devices
        // that are unplugged or already taken.
        for (const auto& d : owned) {
            if (d->pluggedIn && !d->checkedOut && accept(*d)) {
                d->checkedOut = true;
                return d.get();
            }
        }
        return nullptr;
    }
    void checkIn(HidDevice* device) override
    {
        // Counts each call, even one for a device that is not in the list.
        ++checkIns;
        for (auto it = owned.begin(); it != owned.end(); ++it) {
            if (it->get() == device) {
                (*it)->checkedOut = false;
                // Erasing destroys the device and invalidates the iterator, so the loop has to be
                // left straight after.
                if (!(*it)->pluggedIn)
                    owned.erase(it);
                return;
            }
        }
    }
    void enumerate() override {}
};
