#include "platform/hid/hidraw_device.h"

#include <QLoggingCategory>

#include <hidapi/hidapi.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcHid)

namespace {

constexpr int kReadTimeoutMs = 50;  // how long a stop request may wait for the reader
constexpr std::size_t kMaxInputReport = 4096;

std::string narrow(const wchar_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

}  // namespace

HidrawDevice::~HidrawDevice() { close(); }

int HidrawDevice::probeAccess() {
    // hidapi keeps only a text of why an open failed; the errno tells a missing access right
    // apart from a device that went away.
    const int fd = ::open(id_.devnode.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    openError_ = error;
    return error;
}

bool HidrawDevice::open(InputSink sink) {
    if (io_) return true;
    const int previous = openError_;
    if (const int error = probeAccess()) {
        lastError_ = "cannot open " + id_.devnode + ": " + std::strerror(error);
        // Said once per device and reason; every later poll fails the same way.
        if (error != previous) qCWarning(lcHid) << "open failed:" << lastError_.c_str();
        return false;
    }
    io_ = hid_open_path(id_.devnode.c_str());
    reader_ = io_ ? hid_open_path(id_.devnode.c_str()) : nullptr;
    if (!io_ || !reader_) {
        lastError_ = "cannot open " + id_.devnode + ": " + narrow(hid_error(nullptr));
        qCWarning(lcHid) << "open failed:" << lastError_.c_str();
        close();
        return false;
    }
    stop_ = false;
    thread_ = std::thread(&HidrawDevice::readLoop, this, reader_, std::move(sink));
    return true;
}

void HidrawDevice::close() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (reader_) hid_close(reader_);
    if (io_) hid_close(io_);
    reader_ = nullptr;
    io_ = nullptr;
}

void HidrawDevice::readLoop(hid_device_* handle, InputSink sink) {
    std::array<std::uint8_t, kMaxInputReport> buffer{};
    // One report per read: ask for the longest input report, no more. (A node that is a byte
    // stream, like umockdev's emulation, would otherwise hand over reports run together.)
    std::size_t wanted = id_.caps.inputReportByteLength;
    if (!id_.numberedReports && wanted > 0) --wanted;  // the length counts an ID byte regardless
    if (wanted == 0 || wanted > buffer.size()) wanted = buffer.size();
    while (!stop_.load(std::memory_order_relaxed)) {
        const int n = hid_read_timeout(handle, buffer.data(), wanted, kReadTimeoutMs);
        if (n < 0) {
            // The node went away; the udev monitor reports the removal.
            qCDebug(lcHid) << "reader stopped:" << id_.devnode.c_str();
            return;
        }
        if (n == 0) continue;
        std::uint8_t reportId = 0;
        const std::uint8_t* data = buffer.data();
        std::size_t size = std::size_t(n);
        if (id_.numberedReports) {
            reportId = data[0];
            ++data;
            --size;
        }
        sink(reportId, std::vector<std::uint8_t>(data, data + size));
    }
}

void HidrawDevice::noteError(const char* what) {
    lastError_ = std::string(what) + ": " + (io_ ? narrow(hid_error(io_)) : "device not open");
    qCDebug(lcHid) << id_.devnode.c_str() << lastError_.c_str();
}

bool HidrawDevice::getFeature(std::uint8_t* buffer, std::size_t length) {
    if (!buffer || length == 0 || !io_ || !plugged_) {
        noteError("get feature");
        return false;
    }
    if (hid_get_feature_report(io_, buffer, length) < 0) {
        noteError("get feature");
        return false;
    }
    return true;
}

bool HidrawDevice::setFeature(const std::uint8_t* buffer, std::size_t length) {
    if (!buffer || length == 0 || !io_ || !plugged_) {
        noteError("set feature");
        return false;
    }
    if (hid_send_feature_report(io_, buffer, length) != int(length)) {
        noteError("set feature");
        return false;
    }
    return true;
}

int HidrawDevice::writeFile(const std::uint8_t* buffer, std::size_t length) {
    if (!buffer || length == 0 || !io_ || !plugged_) {
        noteError("write");
        return -1;
    }
    const int n = hid_write(io_, buffer, length);
    if (n < 0) noteError("write");
    return n;
}
