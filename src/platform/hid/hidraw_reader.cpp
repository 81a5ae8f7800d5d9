/*
 * Runs one thread that waits on two descriptors, the node and an eventfd, and passes each read to
 * the sink. start sets both up before launching the thread, and stop signals, joins and then
 * closes them. A thread that ends by itself leaves its descriptors open until stop is called.
 */
#include "platform/hid/hidraw_reader.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcHid)

namespace {

constexpr std::size_t kMaxInputReport = 4096;

}  // namespace

bool HidrawReader::start(int fd, std::size_t maxReport, Sink sink) {
    stop();
    if (fd < 0) return false;
    stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopEvent_ < 0) {
        qCWarning(lcHid) << "reader: no eventfd:" << strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // Zero or an oversized length falls back to 4096; 8 stays 8.
    if (maxReport == 0 || maxReport > kMaxInputReport) maxReport = kMaxInputReport;
    thread_ = std::thread(&HidrawReader::loop, this, maxReport, std::move(sink));
    return true;
}

void HidrawReader::stop() {
    if (stopEvent_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopEvent_, &one, sizeof one);
    }
    // Joining comes before closing, or the thread could poll a descriptor number already reused
    // elsewhere. The sink must therefore not call stop, as a thread cannot join itself.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    if (stopEvent_ >= 0) ::close(stopEvent_);
    fd_ = -1;
    stopEvent_ = -1;
}

void HidrawReader::loop(std::size_t maxReport, Sink sink) {
    std::vector<std::uint8_t> buffer(maxReport);
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            qCDebug(lcHid) << "reader: poll failed:" << strerror(errno);
            return;
        }
        // Checked before the node, so a steady stream of reports cannot delay a stop.
        if (fds[1].revents) return;  // stop requested
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n > 0) {
                // The buffer is reused by the next read, so the sink must copy what it keeps.
                sink(buffer.data(), std::size_t(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            // 0 or an error: the node went away; the udev monitor reports the removal.
            qCDebug(lcHid) << "reader stopped: node gone";
            return;
        }
        // poll sets these flags unasked; without leaving here the loop would spin.
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            qCDebug(lcHid) << "reader stopped: node gone";
            return;
        }
    }
}
