// The input side of a hidraw node: a thread that sleeps in poll() until the node has a report or
// a stop is signalled through an eventfd, so a quiet mouse costs no wake-ups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

class HidrawReader {
public:
    // Called on the reader thread with each report as read from the node.
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

    HidrawReader() = default;
    ~HidrawReader() { stop(); }
    HidrawReader(const HidrawReader&) = delete;
    HidrawReader& operator=(const HidrawReader&) = delete;

    // Takes ownership of fd (closed by stop, also when starting fails) and reads at most
    // maxReport bytes per report. The thread ends by itself when the node goes away.
    bool start(int fd, std::size_t maxReport, Sink sink);
    // Signals the thread, waits for it and closes the node; returns at once whatever the node does.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void loop(std::size_t maxReport, Sink sink);

    int fd_ = -1;
    int stopEvent_ = -1;
    std::thread thread_;
};
