/*
 * Emulates a HID bus in memory. A slot is a lasting port, and each plug puts a new device object
 * behind it, reachable through current. Transfers run synchronously into the slot's simulated
 * mouse, while events raised by the mouse are posted to the event loop and come back through
 * deliverInput, plug or unplug. Both paths log through record, so transfers_ keeps a single order.
 * Device objects stay in devices_ for the controller's life, so a pointer handed out survives an
 * unplug, and flags decide whether it is still listed or may be checked out.
 */
#include "fake/fake_hid_controller.h"

#include "sim_reports.h"

#include "platform/hid/report_descriptor.h"

#include <QMetaObject>
#include <QTimer>

#include <atomic>

namespace {

// Shared by every controller in the process. The increment comes first, so the first ID is 0x1001,
// and 0 stays free to mean "no device" in connectMouse.
std::uint64_t nextEnumerationId() {
    static std::atomic<std::uint64_t> counter{0x1000};
    return ++counter;
}

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

// The first failing test sets lastError_; success leaves the older text in place. A device from
// before a replug keeps plugged_ false, so it can't reach the mouse that now sits behind its
// successor in the same slot.
bool FakeHidDevice::usable() {
    if (!plugged_) {
        lastError_ = "device unplugged";
        return false;
    }
    if (!checkedOut_) {
        lastError_ = "device not checked out";
        return false;
    }
    if (!owner_.slots_[slot_].mouse) {
        lastError_ = "no firmware behind this device";
        return false;
    }
    return true;
}

bool FakeHidDevice::getFeature(std::uint8_t* buffer, std::size_t length) {
    bool ok = false;
    if (buffer && length > 0 && usable()) {
        ok = owner_.slots_[slot_].mouse->getFeature(std::span(buffer, length)) >= 0;
        if (!ok) lastError_ = "feature report refused";
    }
    // Logged after the call because the mouse writes its answer into the same buffer; logging
    // earlier would store the request.
    owner_.record(FakeHidController::Transfer::Kind::GetFeature, *this, buffer, length, ok);
    return ok;
}

bool FakeHidDevice::setFeature(const std::uint8_t* buffer, std::size_t length) {
    bool ok = false;
    if (buffer && length > 0 && usable()) {
        ok = owner_.slots_[slot_].mouse->setFeature(std::span(buffer, length));
        if (!ok) lastError_ = "feature report refused";
    }
    owner_.record(FakeHidController::Transfer::Kind::SetFeature, *this, buffer, length, ok);
    return ok;
}

// Returns the mouse's own result, or -1 when the mouse was not reached. A result of 0 is logged as
// a success.
int FakeHidDevice::writeFile(const std::uint8_t* buffer, std::size_t length) {
    int written = -1;
    if (buffer && length > 0 && usable()) {
        written = owner_.slots_[slot_].mouse->writeOutput(std::span(buffer, length));
        if (written < 0) lastError_ = "output report refused";
    }
    owner_.record(FakeHidController::Transfer::Kind::Output, *this, buffer, length, written >= 0);
    return written;
}

FakeHidController::FakeHidController(QObject* parent) : HidController(parent) {}

FakeHidController::~FakeHidController() {
    // The mice may still hold callbacks into this object.
    for (Slot& slot : slots_)
        if (slot.mouse) slot.mouse->setEvents({});
}

HidCaps FakeHidController::mouseCaps() {
    HidCaps caps;
    parseReportDescriptor(qtxsim::simReportDescriptor(), caps);
    return caps;
}

// The names and IDs are copied out of config before it is moved into the mouse. The callbacks are
// connected before plug, so they are in place when the mouse goes on the bus. The version 0 given
// here is replaced in plug.
int FakeHidController::addMouse(qtxsim::SimConfig config) {
    Slot slot;
    slot.attributes = {config.vendorId, config.productId, 0};
    slot.caps = mouseCaps();
    slot.productName = widen(config.productName);
    slot.mouse = std::make_unique<qtxsim::SimMouse>(std::move(config));
    const int index = addSlot(std::move(slot));
    connectMouse(index);
    plug(index);
    return index;
}

int FakeHidController::addDevice(const HidAttributes& attributes, const HidCaps& caps,
                                 std::u16string productName) {
    Slot slot;
    slot.attributes = attributes;
    slot.caps = caps;
    slot.productName = std::move(productName);
    const int index = addSlot(std::move(slot));
    plug(index);
    return index;
}

// Slots are not removed, so an index stays valid. Callbacks keep the index and not a Slot pointer,
// since push_back may move the slots.
int FakeHidController::addSlot(Slot slot) {
    slots_.push_back(std::move(slot));
    return static_cast<int>(slots_.size()) - 1;
}

// Each handler only posts a queued call, so it returns to the mouse before a slot changes or a
// signal is emitted, even when raised in the middle of a transfer.
void FakeHidController::connectMouse(int index) {
    qtxsim::SimMouse::Events events;
    events.inputReport = [this, index](std::span<const std::uint8_t> report) {
        FakeHidDevice* current = slots_[index].current;
        // The ID is taken when the report is raised, not when it is delivered. After a replug in
        // between, deliverInput sees a different ID and drops the report.
        const std::uint64_t id = current ? current->enumerationId() : 0;
        // Makes a deep copy, as the span need not outlive this callback.
        QByteArray bytes(reinterpret_cast<const char*>(report.data()), qsizetype(report.size()));
        QMetaObject::invokeMethod(
            this, [this, index, id, bytes] { deliverInput(index, id, bytes); }, Qt::QueuedConnection);
    };
    events.reenumerate = [this, index] {
        QMetaObject::invokeMethod(
            this,
            [this, index] {
                // unplug clears restarting, so the flag can only be set after it. With the default
                // 50 ms, an unplug 20 ms into the restart clears the flag again and the timer then
                // does nothing.
                unplug(index);
                slots_[index].restarting = true;
                // Off the bus for the delay to the millisecond, whatever its length.
                QTimer::singleShot(reenumerateDelayMs_, Qt::PreciseTimer, this, [this, index] {
                    if (slots_[index].restarting) plug(index);
                });
            },
            Qt::QueuedConnection);
    };
    events.unplug = [this, index] {
        QMetaObject::invokeMethod(this, [this, index] { unplug(index); }, Qt::QueuedConnection);
    };
    slots_[index].mouse->setEvents(std::move(events));
}

qtxsim::SimMouse* FakeHidController::mouse(int slot) {
    if (slot < 0 || slot >= int(slots_.size())) return nullptr;
    return slots_[slot].mouse.get();
}

void FakeHidController::plug(int index) {
    if (index < 0 || index >= int(slots_.size())) return;
    // Cleared before the early return, so a manual plug also cancels a pending restart.
    slots_[index].restarting = false;
    if (isPlugged(index)) return;
    Slot& slot = slots_[index];
    std::unique_ptr<FakeHidDevice> device(new FakeHidDevice(*this, index));
    device->attributes_ = slot.attributes;
    // Read from the mouse at every plug, so a version changed while it ran shows up in the next
    // device object.
    if (slot.mouse) device->attributes_.versionNumber = slot.mouse->version();
    device->caps_ = slot.caps;
    device->productName_ = slot.productName;
    device->enumerationId_ = nextEnumerationId();
    slot.current = device.get();
    devices_.push_back(std::move(device));
    if (slot.mouse) slot.mouse->setOnBus(true);
    // Comes last: handlers find the new device in place, and one that adds a slot may reallocate
    // slots_ and invalidate the reference used above.
    emit deviceChange();
}

void FakeHidController::unplug(int index) {
    // Done even for a slot already off the bus; this is what keeps a restarting mouse out when its
    // cable is pulled.
    if (index >= 0 && index < int(slots_.size())) slots_[index].restarting = false;
    if (!isPlugged(index)) return;
    Slot& slot = slots_[index];
    slot.current->plugged_ = false;
    // A device still checked out stays listed until checkIn, so its holder can see that it is
    // unplugged.
    if (!slot.current->checkedOut_) slot.current->forgotten_ = true;
    slot.current = nullptr;
    if (slot.mouse) slot.mouse->setOnBus(false);
    emit deviceChange();
}

void FakeHidController::replug(int index) {
    unplug(index);
    plug(index);
}

bool FakeHidController::isPlugged(int index) const {
    return index >= 0 && index < int(slots_.size()) && slots_[index].current &&
           slots_[index].current->plugged_;
}

HidDevice* FakeHidController::device(int index) const {
    if (index < 0 || index >= int(slots_.size())) return nullptr;
    return slots_[index].current;
}

std::vector<FakeHidController::Transfer> FakeHidController::transfersOf(Transfer::Kind kind) const {
    std::vector<Transfer> out;
    for (const Transfer& t : transfers_)
        if (t.kind == kind) out.push_back(t);
    return out;
}

std::vector<HidDevice*> FakeHidController::devices() const {
    std::vector<HidDevice*> out;
    for (const auto& device : devices_)
        if (!device->forgotten_) out.push_back(device.get());
    return out;
}

// Offers the free, plugged devices in enumeration order and takes the first one accepted. The mark
// is set only after accept returns true.
HidDevice* FakeHidController::checkOutByCallback(const MatchCallback& accept) {
    for (const auto& device : devices_) {
        if (device->forgotten_ || !device->plugged_ || device->checkedOut_) continue;
        if (accept(*device)) {
            device->checkedOut_ = true;
            return device.get();
        }
    }
    return nullptr;
}

// Matches by address, so an unknown or null pointer changes nothing.
void FakeHidController::checkIn(HidDevice* device) {
    for (const auto& owned : devices_) {
        if (owned.get() != device) continue;
        owned->checkedOut_ = false;
        if (!owned->plugged_) owned->forgotten_ = true;
        return;
    }
}

void FakeHidController::record(Transfer::Kind kind, const FakeHidDevice& device,
                               const std::uint8_t* report, std::size_t length, bool ok) {
    Transfer t{kind, device.slot(), device.enumerationId(), {}, ok};
    if (report) t.report.assign(report, report + length);
    transfers_.push_back(std::move(t));
}

// Runs from the event loop, so the state is tested again here. A report that no longer fits is
// dropped without a log entry.
void FakeHidController::deliverInput(int index, std::uint64_t enumerationId, const QByteArray& report) {
    FakeHidDevice* device = slots_[index].current;
    if (!device || device->enumerationId() != enumerationId || !device->plugged_ ||
        !device->checkedOut_ || report.isEmpty())
        return;
    // Logged before the signal, so transfers made by a handler follow the report that caused them.
    record(Transfer::Kind::Input, *device, reinterpret_cast<const std::uint8_t*>(report.constData()),
           std::size_t(report.size()), true);
    // The ID is split off: bytes 05 81 01 arrive as ID 0x05 with data 81 01.
    emit deviceData(device, static_cast<quint8>(report[0]), report.mid(1));
}
