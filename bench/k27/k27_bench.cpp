#include "k27_bench.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "device/event_pump.h"
#include "device/k27/class_device_qtxk27.h"
#include "formats/menu/function_catalogue.h"
#include "platform/hid/hid_device.h"
#include "update/firmware_update.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr double kLatencyMs = 1.0;
constexpr double kGapMs = 2.0;
// The boot loader pauses this long before its restart request.
constexpr double kRestartPauseMs = 10.0;

// Gapped transfers: N transfers need N transfer times and N - 1 gaps.
constexpr double GappedBound(int transfers, double transferMs)
{
    return transfers * transferMs + (transfers - 1) * kGapMs;
}

// Attach: command 1, then 1 + 8 memory reads of request, ready poll and block.
constexpr int kAttachTransfers = 1 + 9 * 3;

// The attach counts as a transfer: the first read waits its gap too.
constexpr double AttachBound(double transferMs)
{
    return GappedBound(kAttachTransfers, transferMs) + kGapMs;
}
// Apply of one key block: command 2, block write, ready poll, command 7.
constexpr int kApplyTransfers = 4;
// Flash of 0xBC00 bytes: 9 unlock reports, enter, prepare, 376 writes and 376 verifies (request and
// reply each), restart.
constexpr int kFlashChunks = (0xDFFF - 0x2400 + 1) / 128;
constexpr int kFlashTransfers = 9 + 2 + 2 + 2 * kFlashChunks * 2 + 1;

// Longer than the model's live-settings preview waits after the last status report (200 ms).
constexpr auto kSettleTime = std::chrono::milliseconds(300);

K27BenchTransport transport;

struct Rig {
    QTemporaryDir dir;
    DeviceHost host;
    std::unique_ptr<HidController> hid;
    TClassDeviceQTXK27* k27 = nullptr;

    explicit Rig(std::unique_ptr<HidController> backend) : hid(std::move(backend))
    {
        host.configFolder = dir.path().toStdU16String() + u"/";
        host.hidController = hid.get();
        host.deviceTable.BuildDeviceTable(
            host, {[](DeviceHost& h) { return std::make_unique<TClassDeviceQTXK27>(&h); }}, false);
        k27 = static_cast<TClassDeviceQTXK27*>(host.deviceTable.At(0));
        QObject::connect(hid.get(), &HidController::deviceChange, hid.get(), [this] { k27->PollConnection(); });
        QObject::connect(hid.get(), &HidController::deviceData, hid.get(),
                         [this](HidDevice* device, quint8 id, const QByteArray& data) {
                             k27->DispatchInputReport(device, id, static_cast<std::size_t>(data.size()),
                                                      reinterpret_cast<const std::uint8_t*>(data.constData()));
                         });
        k27->PollConnection();
    }
};

// Made by the first benchmark, ended before the application object (its folder goes with it).
std::unique_ptr<Rig> theRig;

// The rig of every benchmark, or null when no mouse attached (the benchmark says why).
Rig* TheRig(benchmark::State& state)
{
    if (!theRig && transport.open)
        theRig = std::make_unique<Rig>(transport.open());
    if (!theRig || !theRig->k27->IsOpen()) {
        state.SkipWithError(transport.noMouse.c_str());
        return nullptr;
    }
    // What an earlier benchmark left due runs now, not in this one's first iteration: a status
    // report of the mouse schedules a live-settings preview 200 ms later, one more transfer.
    PumpEventsFor(kSettleTime);
    return theRig.get();
}

// What one feature transfer takes here, from the program's side: the backend and the simulated
// mouse with its latency. Reads of the boot report change nothing in the mouse.
void TimeTransfers(Rig* rig, std::vector<double>& samples)
{
    constexpr int kTransfers = 100;
    HidDevice* device = rig->k27->hidDevice;
    if (!device)
        return;
    std::uint8_t report[135] = {};
    for (int i = 0; i < kTransfers; ++i) {
        report[0] = 5;
        QElapsedTimer t;
        t.start();
        device->getFeature(report, sizeof report);
        samples.push_back(t.nsecsElapsed() / 1e6);
    }
}

// The transfers are timed before and after the benchmark's runs, so that both follow the machine's
// load alike. Their mean is what the program's transfers take too (a transfer has a tail: the
// sleeping thread is woken by the scheduler); a transfer held up by more than its own time
// (another process had the processor) is left out, as a few of them would tip a short sample.
class TransferClock {
public:
    explicit TransferClock(Rig* rig) : rig(rig) { TimeTransfers(rig, samples); }
    double Ms()
    {
        TimeTransfers(rig, samples);
        if (samples.empty())
            return kLatencyMs;
        std::sort(samples.begin(), samples.end());
        const double limit = 2 * samples[samples.size() / 2];
        double sum = 0;
        int n = 0;
        for (double s : samples) {
            if (s > limit)
                break;
            sum += s;
            ++n;
        }
        return sum / n;
    }

private:
    Rig* rig;
    std::vector<double> samples;
};

// `bound` takes the time of one transfer.
template <typename Bound>
void Report(benchmark::State& state, double totalMs, double transferMs, Bound bound)
{
    const double perIteration = totalMs / static_cast<double>(state.iterations());
    state.counters["ms"] = perIteration;
    state.counters["transfer_ms"] = transferMs;
    state.counters["bound_ms"] = bound(transferMs);
    state.counters["ratio"] = perIteration / bound(transferMs);
    state.counters["nominal_bound_ms"] = bound(kLatencyMs);
    state.counters["nominal_ratio"] = perIteration / bound(kLatencyMs);
}

void BM_Attach(benchmark::State& state)
{
    Rig* rig = TheRig(state);
    if (!rig)
        return;
    TransferClock clock(rig);
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        // As when the mouse is attached.
        rig->k27->MarkTransfer();
        t.start();
        rig->k27->SyncWithDevice();
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        total += ms;
    }
    Report(state, total, clock.Ms(), AttachBound);
}

void BM_ApplyOneBlock(benchmark::State& state)
{
    Rig* rig = TheRig(state);
    if (!rig)
        return;
    TransferClock clock(rig);
    double total = 0, saving = 0;
    bool flip = false;
    for (auto _ : state) {
        rig->k27->GetKeyRecord(4, -1)->action = CatalogueBlock(flip ? kRowMiddleClick : kRowRightClick);
        flip = !flip;
        QElapsedTimer t;
        t.start();
        rig->k27->ApplyChanges(true);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        // Apply also stores the profile file that changed and the active profile's index (each
        // file replaced atomically, with fsync, and one sync of the folder); that share is timed
        // apart, on the same two saves, so the device part can be compared with its bound.
        ProfileStore& store = rig->k27->Profiles();
        ProfileRecord& edited = store.profile(static_cast<std::size_t>(rig->k27->editedProfile));
        edited.profileName.setText(flip ? u"bench" : u"bench2");
        t.restart();
        store.SaveActiveProfileIndex(rig->k27->activeProfile);
        store.SaveProfiles(-1);
        saving += t.nsecsElapsed() / 1e6;
    }
    const double transfer = clock.Ms();
    Report(state, total, transfer, [](double t) { return GappedBound(kApplyTransfers, t); });
    const double n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = saving / n;
    state.counters["device_ratio"] = ((total - saving) / n) / GappedBound(kApplyTransfers, transfer);
}

class QuietUi : public FirmwareUpdateUi {
public:
    QElapsedTimer* clock = nullptr;
    double rebootAt = 0;
    bool ok = false;
    void ProgressRange(int, int, int) override {}
    void ProgressPos(int) override {}
    void ProgressDone() override {}
    void ShowStateText(const std::u16string&) override {}
    void ShowStateTextId(int id) override
    {
        if (id == 228)
            rebootAt = clock->nsecsElapsed() / 1e6;
        ok = id == 230;
    }
    std::u16string ChooseFirmwareFile(const std::u16string&) override { return {}; }
    int ShowMessage(const std::u16string&, const std::u16string&, const std::u16string&) override { return 1; }
    void SetMainWindowEnabled(bool) override {}
    void SetProgressTarget(TSkin*, const std::u16string&, const std::u16string&) override {}
    void ClearProgressTarget() override {}
};

void BM_Flash(benchmark::State& state)
{
    Rig* rig = TheRig(state);
    if (!rig)
        return;
    TransferClock clock(rig);
    double total = 0, download = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        QuietUi ui;
        ui.clock = &t;
        t.start();
        FirmwareUpdate(rig->host, rig->k27, nullptr, false, true, {}, {}, nullptr, ui);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!ui.ok) {
            state.SkipWithError("flash failed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        download += ui.rebootAt;
    }
    // The whole flash also waits for the mouse to come back and attaches it again.
    const double transfer = clock.Ms();
    Report(state, total, transfer, [](double t) {
        return kFlashTransfers * t + kRestartPauseMs + transport.offBusMs + AttachBound(t);
    });
    const double n = static_cast<double>(state.iterations());
    state.counters["download_ms"] = download / n;
    state.counters["download_ratio"] = (download / n) / ((kFlashTransfers - 1) * transfer);
}

}  // namespace

BENCHMARK(BM_Attach)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ApplyOneBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Flash)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int RunK27Benchmarks(int argc, char** argv, K27BenchTransport chosen)
{
    QCoreApplication app(argc, argv);
    transport = std::move(chosen);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theRig.reset();
    return 0;
}
