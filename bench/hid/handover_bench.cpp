// Hand-over of an input report from a reader thread to the GUI thread, as the hidraw backend does
// it: a queued call carrying the report as a QByteArray, run by the GUI thread's event loop.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One report at a time: the reader thread wakes, posts the report, and the GUI thread, blocked in
// its event loop, runs it. This is the delay an acknowledgement wait sees on top of the device.
void BM_HandOverLatency(benchmark::State& state) {
    QObject receiver;
    std::mutex lock;
    std::condition_variable wake;
    int requested = 0;
    bool stop = false;
    int delivered = 0;
    std::thread reader([&] {
        const std::vector<std::uint8_t> report(63, 0x11);
        int sent = 0;
        for (;;) {
            std::unique_lock guard(lock);
            wake.wait(guard, [&] { return stop || requested > sent; });
            if (stop) return;
            guard.unlock();
            QByteArray bytes(reinterpret_cast<const char*>(report.data()), qsizetype(report.size()));
            QMetaObject::invokeMethod(&receiver, [&delivered, bytes] { delivered += bytes.size() > 0; },
                                      Qt::QueuedConnection);
            ++sent;
        }
    });
    for (auto _ : state) {
        const int before = delivered;
        {
            std::lock_guard guard(lock);
            ++requested;
        }
        wake.notify_one();
        while (delivered == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    {
        std::lock_guard guard(lock);
        stop = true;
    }
    wake.notify_one();
    reader.join();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_HandOverLatency)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reports posted as fast as the reader can, delivered in batches: the sustained rate.
void BM_HandOverThroughput(benchmark::State& state) {
    QObject receiver;
    const int batch = 1000;
    for (auto _ : state) {
        int delivered = 0;
        std::thread reader([&] {
            const std::vector<std::uint8_t> report(63, 0x11);
            for (int i = 0; i < batch; ++i) {
                QByteArray bytes(reinterpret_cast<const char*>(report.data()), qsizetype(report.size()));
                QMetaObject::invokeMethod(&receiver, [&delivered, bytes] { delivered += bytes.size() > 0; },
                                          Qt::QueuedConnection);
            }
        });
        reader.join();
        while (delivered < batch) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_HandOverThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
