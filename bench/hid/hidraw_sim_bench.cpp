// Cost of one transfer through the hidraw backend (hidapi, the kernel interface as umockdev
// emulates it, and the simulated firmware), run inside k27-sim with no simulated latency:
//   build/bin/k27-sim --no-stdin -- build/bench/bench_hid_sim
#include "device/event_pump.h"
#include "platform/hid/hidraw_controller.h"

#include "sim_reports.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both pointers are set by main before the benchmarks run, and refer to objects that are valid
// only while main's HidrawController lives.
HidrawController* controller = nullptr;
HidDevice* device = nullptr;

// SkipWithError only marks the benchmark as failed and doesn't leave the function, so the caller
// must return when this gives false, before it uses the null device.
bool setUp(benchmark::State& state) {
    if (!device) state.SkipWithError("no simulated mouse: run inside k27-sim");
    return device != nullptr;
}

void BM_SetFeatureReadRequest(benchmark::State& state) {
    if (!setUp(state)) return;
    Bytes report{qtxsim::kReadRequestReport, 0x00, 0x00, 47, 0};
    for (auto _ : state)
        if (!device->setFeature(report.data(), report.size())) state.SkipWithError("set failed");
}
BENCHMARK(BM_SetFeatureReadRequest)->Unit(benchmark::kMicrosecond);

void BM_GetFeatureReadyFlag(benchmark::State& state) {
    if (!setUp(state)) return;
    // The first byte names the report to fetch. getFeature receives its answer in the same buffer,
    // so the byte is set again before each call.
    Bytes report{qtxsim::kReadyReport, 0};
    for (auto _ : state) {
        report[0] = qtxsim::kReadyReport;
        if (!device->getFeature(report.data(), report.size())) state.SkipWithError("get failed");
    }
}
BENCHMARK(BM_GetFeatureReadyFlag)->Unit(benchmark::kMicrosecond);

void BM_GetFeatureLongBlock(benchmark::State& state) {
    if (!setUp(state)) return;
    Bytes request{qtxsim::kReadRequestReport, 0x00, 0xE0, 0x00, 0x02};
    // The block is requested once, outside the loop. The timing therefore covers the fetch alone,
    // not the request.
    device->setFeature(request.data(), request.size());
    Bytes report(qtxsim::kLongBlockReportSize, 0);
    for (auto _ : state) {
        report[0] = qtxsim::kLongBlockReport;
        if (!device->getFeature(report.data(), report.size())) state.SkipWithError("get failed");
    }
    // The size includes the leading report ID byte.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(report.size()));
}
BENCHMARK(BM_GetFeatureLongBlock)->Unit(benchmark::kMicrosecond);

// An output report and the input report that acknowledges it, delivered on this (the GUI) thread:
// the device side of a command.
void BM_CommandAcknowledged(benchmark::State& state) {
    if (!setUp(state)) return;
    int acks = 0;
    // The handler holds a reference to the local acks, so it must be disconnected before the
    // function returns. That is why failures inside the loop use break and not return: both ways
    // reach the disconnect.
    auto connection = QObject::connect(controller, &HidController::deviceData,
                                       [&](HidDevice*, quint8, const QByteArray& d) {
                                           if (!d.isEmpty() && d[0] == char(qtxsim::kCommandBeginWrite)) ++acks;
                                       });
    Bytes command(qtxsim::kCommandReportSize, 0);
    command[0] = qtxsim::kCommandReport;
    command[1] = qtxsim::kCommandBeginWrite;
    for (auto _ : state) {
        // Noted before the write, so an acknowledgement that arrives at any time after it makes
        // the counts differ.
        const int before = acks;
        // A write that takes only part of the report counts as failed too.
        if (device->writeFile(command.data(), command.size()) != int(command.size())) {
            state.SkipWithError("write failed");
            break;
        }
        QElapsedTimer timer;
        timer.start();
        // The program's acknowledgement wait: asleep in the event loop until the reply's event.
        EventWait wait;
        // acks changes while Step runs the event loop on this same thread, so it needs no lock.
        // The time limit of 2 s keeps a lost reply from hanging the benchmark.
        while (acks == before && timer.elapsed() < 2000)
            wait.Step();
        if (acks == before) {
            state.SkipWithError("no acknowledgement");
            break;
        }
    }
    QObject::disconnect(connection);
}
BENCHMARK(BM_CommandAcknowledged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    HidrawController hid;
    controller = &hid;
    // The usage page picks out the interface that takes the vendor's reports. If none matches,
    // device is null and each benchmark reports an error through setUp.
    device = hid.checkOutByCallback([](HidDevice& d) { return d.caps().usagePage == qtxsim::kVendorUsagePage; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Handed back while the controller still exists; hid is destroyed when main returns, before
    // app.
    if (device) hid.checkIn(device);
    return 0;
}
