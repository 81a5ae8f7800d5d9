// A umockdev testbed holding simulated K27 mice. Each plugged mouse is a USB device with two HID
// interfaces: interface 0 the ordinary pointer (a boot mouse descriptor, no firmware behind it) and
// interface 1 the vendor collection, whose hidraw node is answered by the simulated firmware:
// ioctls (descriptor, raw info, name, phys, feature set and get) through a umockdev ioctl handler,
// output reports read and input reports written through the node's pty.
//
// Plugging a mouse creates new sysfs devices (a new USB device number and new hidraw nodes) with
// "add" uevents; unplugging sends "remove" and takes them away. Not thread-safe for the control
// calls (one thread); the firmware is reached from umockdev's worker thread under a lock.
#pragma once

#include "sim_mouse.h"

#include <glib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

class SimTestbed {
public:
    SimTestbed();
    ~SimTestbed();

    bool valid() const { return testbed_ != nullptr; }
    // Print every live settings report a mouse receives, with the monotonic clock in milliseconds
    // (a test compares it with the moment of a click).
    void setTraceLive(bool on) { traceLive_ = on; }
    std::string rootDir() const;

    // Adds a mouse and plugs it in; returns its index.
    int addMouse(qtxsim::SimConfig config);
    int mouseCount() const { return int(mice_.size()); }
    bool plug(int index);
    bool unplug(int index);
    bool replug(int index);
    bool isPlugged(int index) const;
    bool pressKey(int index, std::uint8_t code);
    bool pressDpiButton(int index);
    bool sendStatus(int index);
    bool setFault(int index, const std::string& setting, std::string* error);
    // One line per mouse: index, plugged, node, version, transfers.
    std::string describe() const;

    // The configuration the command line gave (used for mice added later).
    const qtxsim::SimConfig& defaultConfig() const { return defaultConfig_; }
    void setDefaultConfig(qtxsim::SimConfig config) { defaultConfig_ = std::move(config); }

    // Milliseconds a restarting mouse stays off the bus.
    void setReenumerateDelay(unsigned ms) { reenumerateDelayMs_ = ms; }
    // The vendor nodes of mice plugged from now on refuse opening (mode 0000), as a node without
    // the udev rule does for a normal user.
    void setDenyOpen(bool deny) { denyOpen_ = deny; }

private:
    struct Mouse;
    static gboolean onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer data);
    static gboolean onOutputReadable(GIOChannel*, GIOCondition, gpointer data);
    static gboolean onReenumerate(gpointer data);
    static gboolean onUnplugRequest(gpointer data);
    void handleIoctl(Mouse& mouse, UMockdevIoctlClient* client);
    void writeInput(Mouse& mouse, std::span<const std::uint8_t> report);
    void watchOutput(Mouse& mouse);
    bool traceLive_ = false;

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<std::unique_ptr<Mouse>> mice_;
    unsigned nextDevnum_ = 2;      // 1 is the root hub
    unsigned nextHidraw_ = 0;
    unsigned nextHidSequence_ = 1;
    unsigned reenumerateDelayMs_ = 300;
    bool denyOpen_ = false;
    qtxsim::SimConfig defaultConfig_;
};
