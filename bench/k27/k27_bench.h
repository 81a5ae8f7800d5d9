// The K27 model's attach, Apply of one block and full flash against a simulated mouse with 1 ms
// latency per transfer, each with its ratio to the lower bound the protocol allows: the transfers
// it needs times what one transfer takes, plus the 2 ms gaps between the model's transfers (the
// boot loader's own transfers have no gap), plus, for the flash, the boot loader's 10 ms pause
// before its restart request, the mouse's time off the bus and the attach afterwards.
//
// What one transfer takes is measured beside each benchmark (`transfer_ms`), before and after its
// runs. `ratio` is against the bound with that time and shows the program's own work;
// `nominal_ratio` counts exactly 1 ms per transfer.
//
// The benchmarks are the same for every transport; a program picks one (k27_sim_bench.cpp:
// hidraw inside k27-sim; k27_inproc_bench.cpp: the simulated mouse in the same process).
#pragma once

#include "platform/hid/hid_controller.h"

#include <functional>
#include <memory>
#include <string>

struct K27BenchTransport {
    // Makes the backend with a simulated K27 on it, once the application object exists. The mouse
    // answers every transfer after 1 ms.
    std::function<std::unique_ptr<HidController>()> open;
    // How long the mouse stays off the bus when its boot loader restarts it.
    double offBusMs = 300;
    // Shown when no mouse attached.
    std::string noMouse = "no simulated mouse";
};

// Runs the benchmarks (the command line is Google Benchmark's) and returns the exit status.
int RunK27Benchmarks(int argc, char** argv, K27BenchTransport transport);
