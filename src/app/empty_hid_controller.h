// A HID controller with no devices: the program runs (demo mode, instance protocol, windows) where
// no HID backend is joined.
#pragma once

#include "platform/hid/hid_controller.h"

class EmptyHidController : public HidController {
public:
    using HidController::HidController;
    std::vector<HidDevice*> devices() const override { return {}; }
    HidDevice* checkOutByCallback(const MatchCallback&) override { return nullptr; }
    void checkIn(HidDevice*) override {}
    void enumerate() override {}
};
