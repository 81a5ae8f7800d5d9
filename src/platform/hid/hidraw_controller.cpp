/*
 * Keeps the list of hidraw devices in step with udev and lends them to models. A full scan and the
 * monitor's events both go through readIdentity, addDevice and removeDevice, and one deviceChange
 * is emitted per pass that altered the list. Entries are flagged rather than erased, so devices_
 * and forgotten_ grow in parallel and share their indexes. A checked-out device's reader thread
 * only posts its reports; deliverInput, on this object's thread, decides whether a report still
 * has a receiver.
 */
#include "platform/hid/hidraw_controller.h"

#include "platform/hid/report_descriptor.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QSocketNotifier>

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// Defined at global scope because the device and reader sources declare the same category and log
// to it.
Q_LOGGING_CATEGORY(lcHid, "qtx.hid")

namespace {

constexpr std::size_t kMaxDescriptor = 4096;  // HID_MAX_DESCRIPTOR_SIZE of the kernel

// Empty when the device is null, the attribute is absent or the text has no leading hex digits, so
// callers choose the fallback. "0110" gives 0x0110.
std::optional<unsigned long> hexAttribute(udev_device* device, const char* name) {
    const char* text = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    if (!text) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text) return std::nullopt;
    return value;
}

std::optional<unsigned long> decimalAttribute(udev_device* device, const char* name) {
    const char* text = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    if (!text) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text) return std::nullopt;
    return value;
}

// UTF-8 text to UTF-16 (invalid sequences become U+FFFD).
std::u16string fromUtf8(const char* text) {
    std::u16string out;
    if (!text) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        char32_t c = *p;
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence. 0xC3 shifted right by 5 is 0x6, so one more byte is expected.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out.push_back(u'\uFFFD');
            ++p;
            continue;
        }
        // Keeps only the payload bits of the lead byte. For 0xC3 0xA9 the mask is 0x1F, leaving 3,
        // and the loop below makes (3 << 6) | 0x29 = 0xE9.
        c &= extra == 0 ? 0x7F : (0x3F >> extra);
        ++p;
        bool ok = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero fails this test too, so a sequence cut short never reads past
            // the end. The offending byte is not consumed and is decoded afresh as a possible lead
            // byte.
            if ((*p & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (*p & 0x3F);
        }
        if (!ok || c > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            continue;
        }
        if (c >= 0x10000) {
            // Above the 16-bit range a surrogate pair is needed: U+1F600 leaves 0xF600, which
            // splits into 0xD83D and 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Takes the running hash as an argument, so several pieces can be chained into one value.
std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// Reads to the end of the stream instead of asking for a size first. An empty or oversized
// descriptor counts as a failure, though out is already overwritten by then.
bool readDescriptor(const char* hidSyspath, std::vector<std::uint8_t>& out) {
    const std::string path = std::string(hidSyspath) + "/report_descriptor";
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty() && out.size() <= kMaxDescriptor;
}

bool usesReportIds(const HidCaps& caps) {
    // The parser files value fields under ID 0 when no report ID is in force and rejects an
    // explicit ID 0, so a non-zero entry proves that IDs are in use.
    for (const auto* ids : {&caps.inputReportIds, &caps.outputReportIds, &caps.featureReportIds})
        if (std::any_of(ids->begin(), ids->end(), [](std::uint8_t id) { return id != 0; })) return true;
    return false;
}

}  // namespace

HidrawController::HidrawController(QObject* parent) : HidController(parent) {
    hid_init();
    udev_ = udev_new();
    // Without udev the object stays usable but empty: enumerate returns at once and the destructor
    // skips the null handles.
    if (!udev_) {
        qCWarning(lcHid) << "udev is not available: no HID devices";
        return;
    }
    // The "udev" source delivers events after the udev daemon has handled them, not straight from
    // the kernel. The filter is installed before receiving starts, so other subsystems' events do
    // not wake the notifier.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor_) >= 0) {
        notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &HidrawController::onMonitorReadable);
    } else {
        qCWarning(lcHid) << "no udev monitor: devices plugged in later are not seen";
    }
    // Scanning after the monitor is live closes the gap between the two: a device arriving
    // meanwhile may be seen twice, and addDevice ignores the repeat.
    enumerate();
}

HidrawController::~HidrawController() {
    devices_.clear();  // stops the reader threads
    // The notifier watches a descriptor that belongs to the monitor, so it has to go before the
    // monitor is released.
    delete notifier_;
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

std::optional<HidrawDevice::Identity> HidrawController::readIdentity(udev_device* hidraw) {
    const char* devnode = udev_device_get_devnode(hidraw);
    const char* syspath = udev_device_get_syspath(hidraw);
    // Parent devices are borrowed from the child and live as long as it does; they must not be
    // unreferenced here. The strings are owned by libudev as well, hence the copies into id.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    if (!devnode || !syspath || !hid) return std::nullopt;

    HidrawDevice::Identity id;
    id.devnode = devnode;
    id.syspath = syspath;
    std::vector<std::uint8_t> descriptor;
    if (!readDescriptor(udev_device_get_syspath(hid), descriptor) ||
        !parseReportDescriptor(descriptor, id.caps)) {
        qCDebug(lcHid) << "unreadable report descriptor:" << syspath;
        return std::nullopt;
    }
    id.numberedReports = usesReportIds(id.caps);

    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
    unsigned long devnum = 0;
    if (usb) {
        // A missing attribute becomes 0 instead of rejecting the device.
        id.attributes.vendorId = static_cast<std::uint16_t>(hexAttribute(usb, "idVendor").value_or(0));
        id.attributes.productId = static_cast<std::uint16_t>(hexAttribute(usb, "idProduct").value_or(0));
        id.attributes.versionNumber = static_cast<std::uint16_t>(hexAttribute(usb, "bcdDevice").value_or(0));
        id.productName = fromUtf8(udev_device_get_sysattr_value(usb, "product"));
        devnum = decimalAttribute(usb, "devnum").value_or(0);
    } else {
        // Not on USB (Bluetooth, I2C, uhid): HID_ID is "bus:vendor:product" in hexadecimal.
        unsigned bus = 0, vendor = 0, product = 0;
        const char* hidId = udev_device_get_property_value(hid, "HID_ID");
        // "0005:00001234:0000ABCD" gives vendor 0x1234 and product 0xABCD. There is no version in
        // this text, so versionNumber stays 0.
        if (hidId && std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) == 3) {
            id.attributes.vendorId = static_cast<std::uint16_t>(vendor);
            id.attributes.productId = static_cast<std::uint16_t>(product);
        }
    }
    // Also covers USB devices that have no product string.
    if (id.productName.empty()) id.productName = fromUtf8(udev_device_get_property_value(hid, "HID_NAME"));

    std::uint64_t hash = 0xCBF29CE484222325ull;
    hash = fnv1a(hash, id.syspath.data(), id.syspath.size());
    // The USB device number is mixed in so that a replug at the same path still gives another ID.
    // Without a USB parent it is 0 and the path alone decides.
    hash = fnv1a(hash, &devnum, sizeof devnum);
    id.enumerationId = hash;
    return id;
}

// A device that was unplugged while checked out is still listed until it is checked in, so callers
// have to look at isPluggedIn.
std::vector<HidDevice*> HidrawController::devices() const {
    std::vector<HidDevice*> out;
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (!forgotten_[i]) out.push_back(devices_[i].get());
    return out;
}

HidrawDevice* HidrawController::findPlugged(const std::string& syspath) const {
    // Unplugged entries are passed over because a dead entry can share its path with the device
    // that replaced it.
    for (std::size_t i = 0; i < devices_.size(); ++i)
        if (!forgotten_[i] && devices_[i]->isPluggedIn() && devices_[i]->identity().syspath == syspath)
            return devices_[i].get();
    return nullptr;
}

bool HidrawController::addDevice(HidrawDevice::Identity identity) {
    if (HidrawDevice* known = findPlugged(identity.syspath)) {
        // A repeated scan, or a "change" event for a known device, ends here and reports no
        // change.
        if (known->enumerationId() == identity.enumerationId) return false;
        removeDevice(identity.syspath);  // re-enumerated under the same node: a new device
    }
    qCDebug(lcHid) << "device added:" << identity.devnode.c_str() << Qt::hex
                   << identity.attributes.vendorId << identity.attributes.productId
                   << identity.caps.usagePage;
    // Both vectors must grow together. The devices live behind unique_ptr, so pointers already
    // handed out survive a reallocation.
    devices_.push_back(std::make_unique<HidrawDevice>(std::move(identity)));
    forgotten_.push_back(false);
    return true;
}

bool HidrawController::removeDevice(const std::string& syspath) {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        HidrawDevice& device = *devices_[i];
        if (forgotten_[i] || !device.isPluggedIn() || device.identity().syspath != syspath) continue;
        qCDebug(lcHid) << "device removed:" << device.identity().devnode.c_str();
        // Clearing the plugged flag makes deliverInput drop reports that are already queued, and
        // close then joins the reader thread.
        device.setUnplugged();
        device.close();
        // While a model still holds the device the entry stays visible; checkIn completes the
        // forgetting.
        if (!device.isCheckedOut()) forgotten_[i] = true;
        return true;
    }
    return false;
}

// Brings the list in line with a fresh scan: adds what is new, then removes plugged devices that
// the scan did not find.
void HidrawController::enumerate() {
    if (!udev_) return;
    udev_enumerate* en = udev_enumerate_new(udev_);
    if (!en) return;
    udev_enumerate_add_match_subsystem(en, "hidraw");
    udev_enumerate_scan_devices(en);
    bool changed = false;
    std::vector<std::string> present;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en)) {
        udev_device* dev = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
        if (!dev) continue;
        if (auto identity = readIdentity(dev)) {
            // The path is recorded before identity is moved from. A node whose identity cannot be
            // read is not recorded, so a known device at that path is removed below.
            present.push_back(identity->syspath);
            changed |= addDevice(std::move(*identity));
        }
        udev_device_unref(dev);
    }
    udev_enumerate_unref(en);
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const HidrawDevice& device = *devices_[i];
        if (forgotten_[i] || !device.isPluggedIn()) continue;
        if (std::find(present.begin(), present.end(), device.identity().syspath) == present.end())
            changed |= removeDevice(device.identity().syspath);
    }
    if (changed) emit deviceChange();
}

void HidrawController::onMonitorReadable() {
    bool changed = false;
    // Drains what is pending, so a burst of events leads to a single deviceChange.
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(dev);
        const char* syspath = udev_device_get_syspath(dev);
        if (action && syspath) {
            if (std::strcmp(action, "remove") == 0) {
                // Removal works from the path alone, since the sysfs attributes may already be
                // gone.
                changed |= removeDevice(syspath);
            } else if (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0) {
                if (auto identity = readIdentity(dev)) changed |= addDevice(std::move(*identity));
            }
        }
        udev_device_unref(dev);
    }
    if (changed) emit deviceChange();
}

// Lends out the first free, plugged device that accept approves and that can be opened. A failed
// open moves on to the next candidate; null means that none was left.
HidDevice* HidrawController::checkOutByCallback(const MatchCallback& accept) {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        HidrawDevice& device = *devices_[i];
        if (forgotten_[i] || !device.isPluggedIn() || device.isCheckedOut()) continue;
        if (!accept(device)) continue;
        const std::uint64_t id = device.enumerationId();
        // The reader runs on its own thread and hands each report to this object's thread; the
        // readers are stopped before this object goes away.
        const bool opened = device.open([this, id](std::uint8_t reportId, std::vector<std::uint8_t> data) {
            // This runs on the reader thread, so it must not touch devices_. It carries the
            // enumeration ID instead of a pointer, and the device is looked up on delivery.
            QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
            QMetaObject::invokeMethod(
                this, [this, id, reportId, bytes] { deliverInput(id, reportId, bytes); },
                Qt::QueuedConnection);
        });
        if (!opened) continue;
        // The reader is already running here, but its reports wait in the event queue until
        // control returns to the event loop, by which time the flag is set.
        device.setCheckedOut(true);
        return &device;
    }
    return nullptr;
}

// Ends a checkout; a null or unknown pointer matches no entry and changes nothing.
void HidrawController::checkIn(HidDevice* device) {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].get() != device) continue;
        devices_[i]->close();
        devices_[i]->setCheckedOut(false);
        // The device went away while checked out, so removeDevice left this step to be done here.
        if (!devices_[i]->isPluggedIn()) forgotten_[i] = true;
        return;
    }
}

void HidrawController::deliverInput(std::uint64_t enumerationId, std::uint8_t reportId,
                                    const QByteArray& data) {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        HidrawDevice* device = devices_[i].get();
        if (device->enumerationId() != enumerationId) continue;
        // Tested on delivery because the device may have been unplugged or checked in after the
        // report was queued.
        if (!forgotten_[i] && device->isPluggedIn() && device->isCheckedOut())
            emit deviceData(device, reportId, data);
        return;
    }
}
