/*
 * Puts simulated mice on a umockdev testbed and carries traffic between their hidraw nodes and the
 * firmware model. A control call or a firmware event leads to plug() or unplug(), which build and
 * tear down the sysfs devices, the nodes and their ioctl handlers. Transfers then arrive in two
 * ways: ioctls through onIoctl(), and output reports through a watch on the vendor node's pty.
 * Input reports go back through writeInput() on the same pty. The mouse's lock is held around
 * transfers into the firmware, and firmware events fire under it, so those that must replug or
 * unplug are deferred to the main loop.
 */
#include "sim_testbed.h"

#include "sim_reports.h"

#include <umockdev.h>

#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t kVendorInterface = 1;
constexpr std::uint8_t kPointerInterface = 0;
// Pause before an unopened node is watched again. It bounds both the idle work and the extra delay
// of the first output report after a program opens the node.
constexpr guint kIdlePollMs = 5;
constexpr unsigned kHidrawMajor = 241;

// Keeps the low 16 bits, so the text is four lower-case digits whatever the input: 0x12345 gives
// "2345".
std::string hex4(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v & 0xFFFF);
    return text;
}

std::string hex8(unsigned v) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// NULL-terminated key/value list for umockdev.
struct KeyValues {
    // The pointers refer to the characters of these strings, so the object must outlive the call
    // that receives the list, and the strings must not change in between. get() rebuilds the
    // pointers each time, since a copied or moved object would otherwise carry pointers into
    // another one's strings.
    std::vector<std::string> items;
    std::vector<gchar*> pointers;
    KeyValues(std::initializer_list<std::string> list) : items(list) {}
    gchar** get() {
        pointers.clear();
        for (std::string& s : items) pointers.push_back(s.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

// Returns the sysfs path of the new device, or an empty string if umockdev could not create it. An
// empty parent is passed as NULL and makes a top-level device. The lists are taken by value, so
// their strings live until the call is over.
std::string addDevice(UMockdevTestbed* tb, const char* subsystem, const std::string& name,
                      const std::string& parent, KeyValues attributes, KeyValues properties) {
    gchar* path = umockdev_testbed_add_devicev(tb, subsystem, name.c_str(),
                                              parent.empty() ? nullptr : parent.c_str(),
                                              attributes.get(), properties.get());
    std::string out = path ? path : "";
    g_free(path);
    return out;
}

// The mouse's latency is a sleep in the thread that answers a transfer. With the kernel's default
// timer slack (50 us) and wake-up delay, a 1 ms sleep lasts about 1.1 ms; the least slack brings
// it close to what was asked for. Set in the answering threads only: the command under test keeps
// its own timers as they are.
void preciseSleeps() {
    // The initialiser of a thread_local runs once per thread, so calling this at the start of each
    // callback costs one system call per thread rather than one per transfer.
    thread_local const bool done = [] {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        return true;
    }();
    (void)done;
}

}  // namespace

// State of one mouse, kept across unplugging and plugging. It is held by unique_ptr in mice_, so
// its address stays the same when the vector grows; callbacks and timers rely on that and keep a
// raw pointer to it.
struct SimTestbed::Mouse {
    SimTestbed* owner = nullptr;
    int index = 0;
    // Held around transfers and control calls into sim. It is not recursive, so code that runs
    // under it, such as the firmware events, must not call plug() or unplug().
    std::mutex lock;
    std::unique_ptr<qtxsim::SimMouse> sim;
    bool plugged = false;
    unsigned devnum = 0;
    std::string usbPath;
    std::string vendorNode, pointerNode;
    std::string vendorHidrawPath, pointerHidrawPath;
    UMockdevIoctlBase* vendorHandler = nullptr;
    UMockdevIoctlBase* pointerHandler = nullptr;
    int ptyFd = -1;
    // Id of whichever source is pending for the pty: the watch itself or the short timer that will
    // renew it. unplug() can therefore cancel either one; 0 means none.
    guint outputWatch = 0;
    // Bytes read from the pty that do not yet make a whole output report.
    std::vector<std::uint8_t> pendingOutput;
    // Off the bus for a restart: it comes back by itself unless it is plugged or unplugged
    // meanwhile (a cable pulled while the mouse restarts keeps it out).
    bool restarting = false;
};

namespace {

// Context passed to the ioctl handler of one node.
struct NodeContext {
    SimTestbed* testbed;
    void* mouse;
    bool vendor;
};

}  // namespace

SimTestbed::SimTestbed() {
    testbed_ = umockdev_testbed_new();
}

SimTestbed::~SimTestbed() {
    // The mice must go first: unplug() still sends uevents and removes devices through the
    // testbed.
    for (std::size_t i = 0; i < mice_.size(); ++i) unplug(int(i));
    if (testbed_) g_object_unref(testbed_);
}

std::string SimTestbed::rootDir() const {
    gchar* dir = umockdev_testbed_get_root_dir(testbed_);
    std::string out = dir ? dir : "";
    g_free(dir);
    return out;
}

// The events are connected before plug(), because the firmware may be talked to as soon as its
// node exists. The index is returned even when plugging fails; isPlugged() tells the difference.
int SimTestbed::addMouse(qtxsim::SimConfig config) {
    auto mouse = std::make_unique<Mouse>();
    mouse->owner = this;
    mouse->index = int(mice_.size());
    mouse->sim = std::make_unique<qtxsim::SimMouse>(std::move(config));
    Mouse* raw = mouse.get();
    qtxsim::SimMouse::Events events;
    // Called with the mouse's lock held (from a transfer or a control call).
    events.inputReport = [this, raw](std::span<const std::uint8_t> report) { writeInput(*raw, report); };
    // Deferred to the main loop, because unplug() takes the mouse's lock and the caller of this
    // event already holds it; a direct call would deadlock.
    events.reenumerate = [raw] { g_idle_add(&SimTestbed::onReenumerate, raw); };
    events.unplug = [raw] { g_idle_add(&SimTestbed::onUnplugRequest, raw); };
    events.liveSettings = [this, raw](std::span<const std::uint8_t> settings) {
        if (!traceLive_) return;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch()).count();
        std::string hex;
        char byte[4];
        for (std::uint8_t b : settings) {
            std::snprintf(byte, sizeof byte, "%02x", b);
            hex += byte;
        }
        std::printf("k27-sim: mouse %d live settings at %lld ms: %s\n", raw->index, static_cast<long long>(ms),
                    hex.c_str());
        std::fflush(stdout);
    };
    mouse->sim->setEvents(std::move(events));
    mice_.push_back(std::move(mouse));
    plug(raw->index);
    return raw->index;
}

// Brings the mouse onto the bus with fresh names: USB device, then the pointer and vendor
// interfaces, then the watch on the vendor pty. Plugging a mouse that is already plugged succeeds
// and changes nothing except that it cancels a pending restart. A failure to attach a handler or
// add a node is printed but does not make the result false.
bool SimTestbed::plug(int index) {
    if (index < 0 || index >= int(mice_.size())) return false;
    Mouse& m = *mice_[index];
    m.restarting = false;
    if (m.plugged) return true;
    const qtxsim::SimConfig& config = m.sim->config();
    // Numbers are not reused. The first mouse gets 2 and the name "1-2"; if it is replugged next,
    // it returns as 3 and "1-3". The DEVNUM property below is padded to three digits by adding
    // 1000 and cutting the first digit: 2 becomes "1002", then "002".
    m.devnum = nextDevnum_++;
    // Each plug is a new USB device: a new name (umockdev keeps the old bus links) and number.
    const std::string port = "1-" + std::to_string(m.devnum);
    const std::string vid = hex4(config.vendorId), pid = hex4(config.productId);
    const std::string version = hex4(m.sim->version());
    m.usbPath = addDevice(testbed_, "usb", port, "",
                          {"idVendor", vid, "idProduct", pid, "bcdDevice", version, "product",
                           config.productName, "manufacturer", "QTX", "busnum", "1", "devnum",
                           std::to_string(m.devnum), "speed", "12", "bDeviceClass", "00"},
                          {"DEVTYPE", "usb_device", "PRODUCT",
                           vid + "/" + pid + "/" + version, "BUSNUM", "001", "DEVNUM",
                           std::to_string(1000 + m.devnum).substr(1)});
    // Returns before the mouse is marked as plugged, so its state stays consistent and a later
    // plug() can try again with the next number.
    if (m.usbPath.empty()) return false;
    {
        // On the bus before its nodes appear: a program may talk to it at once.
        std::lock_guard guard(m.lock);
        m.plugged = true;
        m.sim->setOnBus(true);
    }

    // HID_ID pads the IDs to eight digits, while the HID device name below uses four: an ID of
    // 0x1234 appears as "00001234" here and as "1234" there. 0003 is the USB bus type.
    const std::string hidId = "0003:" + hex8(config.vendorId) + ":" + hex8(config.productId);
    // The firmware answers the vendor node; the pointer node only describes itself. The handler is
    // in place before the node appears: a program may open it as soon as the "add" uevent arrives.
    auto attachHandler = [&](const std::string& node, bool vendor) {
        UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
        auto* context = new NodeContext{this, &m, vendor};
        // The destroy callback ties the context to the signal connection. It is freed when the
        // handler is finalised after unplug() has dropped its reference.
        g_signal_connect_data(handler, "handle-ioctl", G_CALLBACK(&SimTestbed::onIoctl), context,
                              [](gpointer data, GClosure*) { delete static_cast<NodeContext*>(data); },
                              GConnectFlags(0));
        GError* error = nullptr;
        if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), handler, &error)) {
            std::fprintf(stderr, "k27-sim: cannot emulate %s: %s\n", node.c_str(),
                         error ? error->message : "?");
            g_clear_error(&error);
        }
        (vendor ? m.vendorHandler : m.pointerHandler) = handler;
    };
    auto addInterface = [&](std::uint8_t number, const std::vector<std::uint8_t>& descriptor,
                            std::string& hidrawPath, std::string& node) {
        const std::string ifName = port + ":1." + std::to_string(number);
        const std::string iface = addDevice(
            testbed_, "usb", ifName, m.usbPath,
            {"bInterfaceNumber", "0" + std::to_string(number), "bInterfaceClass", "03",
             "bInterfaceSubClass", number == kPointerInterface ? "01" : "00", "bInterfaceProtocol",
             number == kPointerInterface ? "02" : "00"},
            {"DEVTYPE", "usb_interface", "INTERFACE", "3/0/0"});
        char seq[8];
        std::snprintf(seq, sizeof seq, "%04X", nextHidSequence_++);
        std::string hidName = "0003:" + hex4(config.vendorId) + ":" + hex4(config.productId) + "." + seq;
        // The whole name is put in upper case because hex4() writes lower-case digits. The cast
        // matters: toupper() is undefined for negative char values.
        for (char& c : hidName) c = char(std::toupper(static_cast<unsigned char>(c)));
        // HID_NAME and HID_PHYS must stay equal to the strings that onIoctl() returns for the name
        // and phys requests, since a program may read either source.
        const std::string hid = addDevice(
            testbed_, "hid", hidName, iface, {},
            {"HID_ID", hidId, "HID_NAME", "QTX " + config.productName, "HID_PHYS",
             "usb-0000:00:14.0-" + std::to_string(m.index + 1) + "/input" + std::to_string(number),
             "HID_UNIQ", "", "MODALIAS",
             "hid:b0003g0001v" + hex8(config.vendorId) + "p" + hex8(config.productId)});
        // Set as a binary attribute with an explicit length, because a descriptor may contain zero
        // bytes that would end a string. These are the same bytes that the descriptor ioctl
        // returns.
        umockdev_testbed_set_attribute_binary(testbed_, hid.c_str(), "report_descriptor",
                                              const_cast<guint8*>(descriptor.data()),
                                              gint(descriptor.size()));
        // The node must be a pty that umockdev creates from a device description ("N:" without
        // contents); add_devicev makes no node for a character device.
        const unsigned minor = nextHidraw_++;
        const std::string rawName = "hidraw" + std::to_string(minor);
        node = "/dev/" + rawName;
        const std::string major = std::to_string(kHidrawMajor);
        attachHandler(node, number == kVendorInterface);
        // The "P:" line wants the device path without the "/sys" prefix that the testbed returns.
        // The major and minor numbers occur both as uevent properties and in the "dev" attribute,
        // and the two must agree.
        const std::string description =
            "P: " + hid.substr(std::strlen("/sys")) + "/" + rawName + "\n" +
            "N: " + rawName + "\n" +
            "E: DEVNAME=" + node + "\n" +
            "E: SUBSYSTEM=hidraw\n"
            "E: MAJOR=" + major + "\n" +
            "E: MINOR=" + std::to_string(minor) + "\n" +
            "A: dev=" + major + ":" + std::to_string(minor) + "\n" +
            // hidapi finds the report descriptor through the node's "device" link.
            "L: device=..\n";
        GError* error = nullptr;
        if (!umockdev_testbed_add_from_string(testbed_, description.c_str(), &error)) {
            std::fprintf(stderr, "k27-sim: cannot add %s: %s\n", node.c_str(), error ? error->message : "?");
            g_clear_error(&error);
        }
        hidrawPath = hid + "/" + rawName;
    };
    addInterface(kPointerInterface, qtxsim::simPointerDescriptor(), m.pointerHidrawPath, m.pointerNode);
    addInterface(kVendorInterface, qtxsim::simReportDescriptor(), m.vendorHidrawPath, m.vendorNode);

    // The node is a file below the testbed's root directory, so chmod() needs the full path. The
    // pty end used by the simulator is fetched separately and is not affected by the mode.
    if (denyOpen_ && chmod((rootDir() + m.vendorNode).c_str(), 0) != 0)
        std::fprintf(stderr, "k27-sim: cannot take the access rights of %s: %s\n", m.vendorNode.c_str(),
                     std::strerror(errno));
    // This descriptor belongs to umockdev and must not be closed here; unplug() just forgets it.
    // If it is negative, input reports are dropped and no output is watched, but the ioctls still
    // work.
    m.ptyFd = umockdev_testbed_get_dev_fd(testbed_, m.vendorNode.c_str());
    if (m.ptyFd >= 0) {
        // Input reports nobody reads are dropped rather than blocking the firmware.
        fcntl(m.ptyFd, F_SETFL, fcntl(m.ptyFd, F_GETFL) | O_NONBLOCK);
        watchOutput(m);
    }
    return true;
}

// Takes the mouse off the bus in the reverse direction of plug(): stop the firmware, stop the pty
// watch, announce the removal, detach the handlers, then delete the devices. An unplugged mouse
// gives true as well, but its pending restart is cancelled first.
bool SimTestbed::unplug(int index) {
    if (index < 0 || index >= int(mice_.size())) return false;
    Mouse& m = *mice_[index];
    m.restarting = false;
    if (!m.plugged) return true;
    {
        std::lock_guard guard(m.lock);
        m.plugged = false;
        m.sim->setOnBus(false);
    }
    // Must come before the descriptor is dropped, or the watch would go on polling a pty that is
    // about to disappear.
    if (m.outputWatch) g_source_remove(m.outputWatch);
    m.outputWatch = 0;
    m.ptyFd = -1;
    // Sent while the sysfs directories still exist, because the uevent is generated from the
    // device at that path.
    for (const std::string* path : {&m.vendorHidrawPath, &m.pointerHidrawPath})
        umockdev_testbed_uevent(testbed_, path->c_str(), "remove");
    for (const std::string* node : {&m.vendorNode, &m.pointerNode})
        umockdev_testbed_detach_ioctl(testbed_, node->c_str(), nullptr);
    for (UMockdevIoctlBase** handler : {&m.vendorHandler, &m.pointerHandler}) {
        if (*handler) g_object_unref(*handler);
        *handler = nullptr;
    }
    // Removing the USB device also removes its children: the interfaces, the HID devices and the
    // hidraw nodes.
    umockdev_testbed_remove_device(testbed_, m.usbPath.c_str());
    // A partial report left here would be put in front of the first bytes after the next plug and
    // shift the boundaries of the reports that follow.
    m.pendingOutput.clear();
    return true;
}

bool SimTestbed::replug(int index) { return unplug(index) && plug(index); }

bool SimTestbed::isPlugged(int index) const {
    return index >= 0 && index < int(mice_.size()) && mice_[index]->plugged;
}

// isPlugged() also checks the range of the index, so it has to come before mice_ is accessed. The
// lock is taken because the firmware may send an input report from inside this call, and
// writeInput() expects it to be held. The next two methods follow the same pattern.
bool SimTestbed::pressKey(int index, std::uint8_t code) {
    if (!isPlugged(index)) return false;
    std::lock_guard guard(mice_[index]->lock);
    mice_[index]->sim->pressKey(code);
    return true;
}

bool SimTestbed::pressDpiButton(int index) {
    if (!isPlugged(index)) return false;
    std::lock_guard guard(mice_[index]->lock);
    mice_[index]->sim->pressDpiButton();
    return true;
}

bool SimTestbed::sendStatus(int index) {
    if (!isPlugged(index)) return false;
    std::lock_guard guard(mice_[index]->lock);
    mice_[index]->sim->sendStatus();
    return true;
}

// Works on an unplugged mouse too, so a fault can be prepared before the mouse comes back.
bool SimTestbed::setFault(int index, const std::string& setting, std::string* error) {
    if (index < 0 || index >= int(mice_.size())) {
        if (error) *error = "no mouse " + std::to_string(index);
        return false;
    }
    std::lock_guard guard(mice_[index]->lock);
    return mice_[index]->sim->setFault(setting, error);
}

std::string SimTestbed::describe() const {
    std::string out;
    for (const auto& m : mice_) {
        std::lock_guard guard(m->lock);
        char line[200];
        std::snprintf(line, sizeof line, "mouse %d %s %s version %04x transfers %u%s\n", m->index,
                      m->plugged ? "plugged" : "unplugged", m->plugged ? m->vendorNode.c_str() : "-",
                      m->sim->version(), m->sim->transferCount(), m->sim->inBootMode() ? " boot" : "");
        out += line;
    }
    return out;
}

// Called with the mouse's lock held. A short write is continued from where it stopped: if 5 of 8
// bytes were taken, the next round offers the other 3. A full pty gives EAGAIN and ends the loop,
// so a missing reader cannot hold up the thread and the lock.
void SimTestbed::writeInput(Mouse& m, std::span<const std::uint8_t> report) {
    if (!m.plugged || m.ptyFd < 0) return;
    std::size_t done = 0;
    while (done < report.size()) {
        const ssize_t n = ::write(m.ptyFd, report.data() + done, report.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nobody reads: the report is lost, as on a real bus
        done += std::size_t(n);
    }
}

void SimTestbed::watchOutput(Mouse& m) {
    GIOChannel* channel = g_io_channel_unix_new(m.ptyFd);
    m.outputWatch = g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                   &SimTestbed::onOutputReadable, &m);
    // The watch holds its own reference to the channel. Dropping this one does not close the pty,
    // since a channel made from a descriptor leaves it open by default.
    g_io_channel_unref(channel);
}

gboolean SimTestbed::onOutputReadable(GIOChannel*, GIOCondition condition, gpointer data) {
    preciseSleeps();
    Mouse& m = *static_cast<Mouse*>(data);
    // A hang-up that comes together with readable data is not handled here: the data a program
    // wrote before closing the node is read first.
    if ((condition & (G_IO_HUP | G_IO_ERR)) && !(condition & G_IO_IN)) {
        // No program has the node open: look again shortly instead of spinning on the hang-up.
        m.outputWatch = g_timeout_add(kIdlePollMs, [](gpointer d) -> gboolean {
            Mouse& mouse = *static_cast<Mouse*>(d);
            mouse.outputWatch = 0;
            if (mouse.plugged && mouse.ptyFd >= 0) mouse.owner->watchOutput(mouse);
            return G_SOURCE_REMOVE;
        }, &m);
        return G_SOURCE_REMOVE;
    }
    std::array<std::uint8_t, 1024> buffer{};
    const ssize_t n = ::read(m.ptyFd, buffer.data(), buffer.size());
    if (n <= 0) return G_SOURCE_CONTINUE;
    m.pendingOutput.insert(m.pendingOutput.end(), buffer.begin(), buffer.begin() + n);
    // The node is a byte stream: cut it into output reports of the announced length.
    while (m.pendingOutput.size() >= qtxsim::kCommandReportSize) {
        std::vector<std::uint8_t> report(m.pendingOutput.begin(),
                                         m.pendingOutput.begin() + qtxsim::kCommandReportSize);
        m.pendingOutput.erase(m.pendingOutput.begin(), m.pendingOutput.begin() + qtxsim::kCommandReportSize);
        std::lock_guard guard(m.lock);
        m.sim->writeOutput(report);
    }
    return G_SOURCE_CONTINUE;
}

gboolean SimTestbed::onReenumerate(gpointer data) {
    Mouse& m = *static_cast<Mouse*>(data);
    SimTestbed* self = m.owner;
    self->unplug(m.index);
    // Set after unplug(), which clears the flag. The timer plugs the mouse in only if the flag is
    // still set, so a plug() or unplug() during the delay (300 ms by default) overrules the
    // restart.
    m.restarting = true;
    g_timeout_add(self->reenumerateDelayMs_, [](gpointer d) -> gboolean {
        Mouse& mouse = *static_cast<Mouse*>(d);
        if (mouse.restarting) mouse.owner->plug(mouse.index);
        return G_SOURCE_REMOVE;
    }, &m);
    return G_SOURCE_REMOVE;
}

// Unlike a restart, this leaves the restarting flag clear, so the mouse stays away until plug() is
// called.
gboolean SimTestbed::onUnplugRequest(gpointer data) {
    Mouse& m = *static_cast<Mouse*>(data);
    m.owner->unplug(m.index);
    return G_SOURCE_REMOVE;
}

// Answers the hidraw ioctls of both nodes. The client waits for its answer, so each path must
// complete it exactly once, and returns TRUE to mark the signal as handled. Results and errno
// values are those the client's ioctl() call will see.
gboolean SimTestbed::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    preciseSleeps();
    auto* context = static_cast<NodeContext*>(data);
    Mouse& m = *static_cast<Mouse*>(context->mouse);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const unsigned type = _IOC_TYPE(request), nr = _IOC_NR(request), size = _IOC_SIZE(request);
    const std::vector<std::uint8_t>& descriptor =
        context->vendor ? qtxsim::simReportDescriptor() : qtxsim::simPointerDescriptor();

    // The hidraw requests have type 'H'. Others, such as terminal requests of type 'T', get
    // ENOTTY, the usual answer to an ioctl the device does not know.
    if (type != 'H') {
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
        return TRUE;
    }
    // Makes a local copy of the client's buffer, or returns null if that memory cannot be reached.
    // Changes to the copy are written back when the request is completed.
    auto resolve = [&](gsize length) -> UMockdevIoctlData* {
        GError* error = nullptr;
        UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, length, &error);
        g_clear_error(&error);
        return d;
    };
    // Completing comes before the unref, because that is the step that copies the changed data
    // back to the client.
    auto finish = [&](UMockdevIoctlData* d, glong result, int error) {
        umockdev_ioctl_client_complete(client, result, error);
        if (d) g_object_unref(d);
    };
    // Returns the length including the final zero and cuts the text to fit. "QTX ab" in a 64-byte
    // buffer gives 7; in a 4-byte buffer the client gets "QTX" and the result 4.
    auto putString = [&](const std::string& text) {
        UMockdevIoctlData* d = resolve(size);
        if (!d || size == 0) return finish(d, -1, EFAULT);
        const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(d->data, text.data(), n);
        d->data[n] = 0;
        finish(d, glong(n + 1), 0);
    };

    const qtxsim::SimConfig& config = m.sim->config();
    // The number alone selects the case. The name, phys, uniq and feature requests carry the
    // caller's buffer length in their size field, so the labels use length 0 and match requests of
    // any length.
    switch (nr) {
        case _IOC_NR(HIDIOCGRDESCSIZE): {
            UMockdevIoctlData* d = resolve(sizeof(int));
            if (!d) return finish(nullptr, -1, EFAULT), TRUE;
            const int n = int(descriptor.size());
            std::memcpy(d->data, &n, sizeof n);
            finish(d, 0, 0);
            return TRUE;
        }
        case _IOC_NR(HIDIOCGRDESC): {
            UMockdevIoctlData* d = resolve(sizeof(hidraw_report_descriptor));
            if (!d) return finish(nullptr, -1, EFAULT), TRUE;
            auto* rd = reinterpret_cast<hidraw_report_descriptor*>(d->data);
            // The size is an input filled in by the caller, usually from HIDIOCGRDESCSIZE. A
            // larger value than the structure can hold is refused, and a size beyond the
            // descriptor's end copies just the descriptor.
            if (rd->size > HID_MAX_DESCRIPTOR_SIZE) return finish(d, -1, EINVAL), TRUE;
            const std::size_t n = std::min<std::size_t>(rd->size, descriptor.size());
            std::memcpy(rd->value, descriptor.data(), n);
            finish(d, 0, 0);
            return TRUE;
        }
        case _IOC_NR(HIDIOCGRAWINFO): {
            UMockdevIoctlData* d = resolve(sizeof(hidraw_devinfo));
            if (!d) return finish(nullptr, -1, EFAULT), TRUE;
            hidraw_devinfo info{};
            info.bustype = BUS_USB;
            // The fields are signed 16-bit, so an ID above 0x7FFF turns negative but keeps its
            // bits: 0x8001 is stored as -32767 and reads back correctly as unsigned.
            info.vendor = static_cast<__s16>(config.vendorId);
            info.product = static_cast<__s16>(config.productId);
            std::memcpy(d->data, &info, sizeof info);
            finish(d, 0, 0);
            return TRUE;
        }
        case _IOC_NR(HIDIOCGRAWNAME(0)):
            putString("QTX " + config.productName);
            return TRUE;
        case _IOC_NR(HIDIOCGRAWPHYS(0)):
            putString("usb-0000:00:14.0-" + std::to_string(m.index + 1) + "/input" +
                      (context->vendor ? "1" : "0"));
            return TRUE;
        case _IOC_NR(HIDIOCGRAWUNIQ(0)):
            putString("");
            return TRUE;
        case _IOC_NR(HIDIOCSFEATURE(0)):
        case _IOC_NR(HIDIOCGFEATURE(0)): {
            UMockdevIoctlData* d = size > 0 ? resolve(size) : nullptr;
            if (!d) return finish(nullptr, -1, EINVAL), TRUE;
            // The pointer interface has no firmware behind it, so feature transfers fail with
            // EPIPE, as on a stalled endpoint.
            if (!context->vendor) return finish(d, -1, EPIPE), TRUE;
            // The span covers the local copy itself, so what getFeature() writes there reaches the
            // client on completion. A successful set returns the full buffer size, a get returns
            // the firmware's own count, and a negative result becomes EPIPE.
            std::span<std::uint8_t> report(d->data, size);
            int result = -1;
            {
                std::lock_guard guard(m.lock);
                if (nr == _IOC_NR(HIDIOCSFEATURE(0)))
                    result = m.sim->setFeature(report) ? int(size) : -1;
                else
                    result = m.sim->getFeature(report);
            }
            finish(d, result, result < 0 ? EPIPE : 0);
            return TRUE;
        }
        default:
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            return TRUE;
    }
}
