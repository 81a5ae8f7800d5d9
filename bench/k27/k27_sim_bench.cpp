// The K27 benchmarks (k27_bench.h) through the hidraw backend inside k27-sim. What one transfer
// takes here is the simulated 1 ms plus the emulated kernel's round trip to the simulator (about
// 0.1-0.3 ms, more under load), which no program can avoid and a real kernel does not have.
//
//   k27-sim [--reenumerate-delay MS] -- bench_k27_sim   (K27_SIM_REENUMERATE_MS: that delay, 300)
#include "k27_bench.h"

#include "platform/hid/hidraw_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    K27BenchTransport transport;
    if (const char* delay = std::getenv("K27_SIM_REENUMERATE_MS"))
        transport.offBusMs = std::atof(delay);
    transport.noMouse = "no simulated mouse (run inside k27-sim)";
    transport.open = []() -> std::unique_ptr<HidController> {
        if (const char* control = std::getenv("K27_SIM_CONTROL"))
            std::ofstream(control) << "fault 0 latency=1\n";
        // Lets the simulator take the setting and the backend see the mouse.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return std::make_unique<HidrawController>();
    };
    return RunK27Benchmarks(argc, argv, std::move(transport));
}
