// The K27 benchmarks (k27_bench.h) through the in-process simulated mouse: the fake HID backend
// calls the simulated firmware on the program's own thread, and each transfer ends at its 1 ms
// deadline (the mouse sleeps to just before it and spins the rest). No kernel, no umockdev, no
// reader thread: a transfer takes 1 ms and the few microseconds of the calls, so what the program
// adds to the protocol's bound shows at 1 ms per transfer. The mouse's restart takes it off the
// bus for 300 ms, then it is plugged again.
#include "k27_bench.h"

#include "fake/fake_hid_controller.h"

int main(int argc, char** argv)
{
    K27BenchTransport transport;
    transport.offBusMs = 300;
    transport.open = [offBusMs = transport.offBusMs]() -> std::unique_ptr<HidController> {
        auto hid = std::make_unique<FakeHidController>();
        hid->setReenumerateDelay(static_cast<int>(offBusMs));
        qtxsim::SimConfig config;
        config.faults.latencyMs = 1;
        config.exactLatency = true;
        hid->addMouse(config);
        return hid;
    };
    return RunK27Benchmarks(argc, argv, std::move(transport));
}
