#include "platform/hid/hidraw_device.h"

#include <QLoggingCategory>

#include <hidapi/hidapi.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcHid)

namespace {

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
    // The reader has a descriptor of its own: hidapi handles are not shared between threads.
    const int readFd = io_ ? ::open(id_.devnode.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK) : -1;
    const std::string readError = io_ && readFd < 0 ? std::strerror(errno) : "";
    // One report per read: ask for the longest input report, no more. (A node that is a byte
    // stream, like umockdev's emulation, would otherwise hand over reports run together.)
    std::size_t wanted = id_.caps.inputReportByteLength;
    if (!id_.numberedReports && wanted > 0) --wanted;  // the length counts an ID byte regardless
    const bool numbered = id_.numberedReports;
    auto deliver = [numbered, sink = std::move(sink)](const std::uint8_t* data, std::size_t size) {
        std::uint8_t reportId = 0;
        if (numbered) {
            reportId = data[0];
            ++data;
            --size;
        }
        sink(reportId, std::vector<std::uint8_t>(data, data + size));
    };
    if (!io_ || readFd < 0 || !reader_.start(readFd, wanted, std::move(deliver))) {
        lastError_ = "cannot open " + id_.devnode + ": " +
                     (readError.empty() ? narrow(hid_error(nullptr)) : readError);
        qCWarning(lcHid) << "open failed:" << lastError_.c_str();
        close();
        return false;
    }
    return true;
}

void HidrawDevice::close() {
    reader_.stop();
    if (io_) hid_close(io_);
    io_ = nullptr;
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
