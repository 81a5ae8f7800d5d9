// In-process HID backend for tests: simulated K27 mice (and devices of any other identity) behind
// the HidController / HidDevice interfaces, with every transfer recorded in order.
//
//   FakeHidController hid;                      // a QObject; needs a QCoreApplication
//   int slot = hid.addMouse();                  // plugs in a simulated K27 (qtxsim::SimConfig)
//   qtxsim::SimMouse* m = hid.mouse(slot);      // its firmware state, faults, key presses
//   hid.unplug(slot); hid.plug(slot);           // deviceChange is emitted before these return;
//   hid.replug(slot);                           // plugging creates a new HidDevice with a new
//                                               // enumerationId, like a re-enumerated device
//   int other = hid.addDevice(attributes, caps);// a device with no firmware: transfers fail
//   hid.transfers()                             // every transfer: kind, slot, report, result
//   hid.clearTransfers();
//
// Input reports of the mouse (acknowledgements, status, key events) are queued and reach the
// program as deviceData signals from the event loop, as with the real backend, and only while the
// device is checked out. The mouse's own bus events (boot-loader restart, the unplug-after fault)
// are queued as well: a restart unplugs at once and plugs again after reenumerateDelay().
// Transfers need the device plugged in and checked out; otherwise they fail (and are recorded).
#pragma once

#include "platform/hid/hid_controller.h"
#include "platform/hid/hid_device.h"
#include "sim_mouse.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FakeHidController;

class FakeHidDevice final : public HidDevice {
public:
    bool isPluggedIn() const override { return plugged_; }
    bool isCheckedOut() const override { return checkedOut_; }
    HidAttributes attributes() const override { return attributes_; }
    const HidCaps& caps() const override { return caps_; }
    std::u16string productName() const override { return productName_; }
    std::uint64_t enumerationId() const override { return enumerationId_; }

    bool getFeature(std::uint8_t* buffer, std::size_t length) override;
    bool setFeature(const std::uint8_t* buffer, std::size_t length) override;
    int writeFile(const std::uint8_t* buffer, std::size_t length) override;
    std::string lastError() const override { return lastError_; }

    int slot() const { return slot_; }

private:
    friend class FakeHidController;
    FakeHidDevice(FakeHidController& owner, int slot) : owner_(owner), slot_(slot) {}
    bool usable();

    FakeHidController& owner_;
    int slot_;
    HidAttributes attributes_;
    HidCaps caps_;
    std::u16string productName_;
    std::uint64_t enumerationId_ = 0;
    bool plugged_ = true;
    bool checkedOut_ = false;
    bool forgotten_ = false;  // unplugged and checked in: no longer listed
    std::string lastError_;
};

class FakeHidController : public HidController {
    Q_OBJECT
public:
    struct Transfer {
        enum class Kind { SetFeature, GetFeature, Output, Input };
        Kind kind;
        int slot;
        std::uint64_t enumerationId;
        // The full report, ID first: as sent (set, output), as returned (get; as requested when it
        // failed) or as delivered (input).
        std::vector<std::uint8_t> report;
        bool ok;
    };

    explicit FakeHidController(QObject* parent = nullptr);
    ~FakeHidController() override;

    // A simulated K27, plugged in. Returns its slot.
    int addMouse(qtxsim::SimConfig config = {});
    // A device of the given identity with no firmware behind it, plugged in. Returns its slot.
    int addDevice(const HidAttributes& attributes, const HidCaps& caps,
                  std::u16string productName = u"Other HID device");

    qtxsim::SimMouse* mouse(int slot);
    void unplug(int slot);
    void plug(int slot);
    void replug(int slot);
    bool isPlugged(int slot) const;
    // The HidDevice currently presenting the slot (the last one plugged), or null.
    HidDevice* device(int slot) const;

    const std::vector<Transfer>& transfers() const { return transfers_; }
    std::vector<Transfer> transfersOf(Transfer::Kind kind) const;
    void clearTransfers() { transfers_.clear(); }

    int reenumerateDelay() const { return reenumerateDelayMs_; }
    void setReenumerateDelay(int ms) { reenumerateDelayMs_ = ms; }

    // The caps a simulated K27 announces (from its report descriptor).
    static HidCaps mouseCaps();

    // HidController
    std::vector<HidDevice*> devices() const override;
    HidDevice* checkOutByCallback(const MatchCallback& accept) override;
    void checkIn(HidDevice* device) override;
    void enumerate() override {}

private:
    friend class FakeHidDevice;
    struct Slot {
        std::unique_ptr<qtxsim::SimMouse> mouse;
        HidAttributes attributes;
        HidCaps caps;
        std::u16string productName;
        FakeHidDevice* current = nullptr;
        // Off the bus for a restart: it comes back by itself unless it is plugged or unplugged
        // meanwhile (a cable pulled while the mouse restarts keeps it out).
        bool restarting = false;
    };

    int addSlot(Slot slot);
    void connectMouse(int slot);
    void record(Transfer::Kind kind, const FakeHidDevice& device, const std::uint8_t* report,
                std::size_t length, bool ok);
    void deliverInput(int slot, std::uint64_t enumerationId, const QByteArray& report);

    std::vector<Slot> slots_;
    std::vector<std::unique_ptr<FakeHidDevice>> devices_;  // in enumeration order, never shrinks
    std::vector<Transfer> transfers_;
    int reenumerateDelayMs_ = 50;
};
