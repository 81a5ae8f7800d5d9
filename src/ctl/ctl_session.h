// What every qtx-k27ctl command works on: the device host with the hidraw controller, the
// program's configuration folder, the mice the K27 model accepts, and, for commands that talk to a
// mouse, the single-instance semaphore, so that the program and qtx-k27ctl never use the mouse at
// the same time.
#pragma once

#include "device/device_host.h"
#include "device/k27/class_device_qtxk27.h"
#include "platform/ipc/single_instance.h"

#include <memory>
#include <string>
#include <vector>

class HidDevice;

// The K27 model bound to one chosen mouse: it accepts only that device, and any K27 while a
// firmware update runs (the mouse comes back as a new device after its restart).
class CtlModel final : public TClassDeviceQTXK27 {
public:
    CtlModel(DeviceHost* host, HidDevice* wanted) : TClassDeviceQTXK27(host), wanted(wanted) {}
    bool MatchHidDevice(HidDevice* device) override;

private:
    HidDevice* wanted;
};

class CtlSession {
public:
    CtlSession();
    ~CtlSession();
    CtlSession(const CtlSession&) = delete;
    CtlSession& operator=(const CtlSession&) = delete;

    DeviceHost& Host() { return host; }
    // A model without a device: stored profiles, firmware names.
    TClassDeviceQTXK27& Files() { return *files; }

    // The K27 mice plugged in, in the order `list` shows and -d counts them.
    std::vector<HidDevice*> Mice();

    // Takes the single-instance semaphore for the rest of the run. False, with the reason, while
    // the program (or another qtx-k27ctl) holds it: the program owns the mouse while it runs.
    bool ClaimMouse(std::string& error);

    // Claims the mouse, attaches mouse `index` and synchronises with it as the program does at
    // attach (reads its memory, adopts or repairs it). Null with the reason on failure; a mouse
    // with unsupported firmware only when `allowUnsupported` (flashing it), with the reason set.
    CtlModel* Attach(int index, std::string& error, bool allowUnsupported = false);
    CtlModel* Model() { return model.get(); }

private:
    DeviceHost host;
    std::unique_ptr<HidController> controller;
    std::unique_ptr<TClassDeviceQTXK27> files;
    std::unique_ptr<CtlModel> model;
    ipc::InstanceSemaphore semaphore;
};

// The access of a node in the words of `list`: "ok", "denied" or the error's text.
std::string AccessText(int openError);
