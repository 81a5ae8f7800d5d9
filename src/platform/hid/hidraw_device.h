// A hidraw node as a HidDevice: attributes, caps and product string read from sysfs at
// enumeration, I/O through hidapi once checked out, and a reader thread that hands every input
// report to the controller's thread as a queued call.
#pragma once

#include "platform/hid/hid_device.h"
#include "platform/hid/hidraw_reader.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct hid_device_;

class HidrawDevice final : public HidDevice {
public:
    struct Identity {
        std::string syspath;  // of the hidraw node
        std::string devnode;  // /dev/hidrawN
        HidAttributes attributes;
        HidCaps caps;
        std::u16string productName;
        std::uint64_t enumerationId = 0;
        bool numberedReports = false;  // input reports start with their report ID
    };
    // Called on the reader thread with each input report: ID (0 when unnumbered) and the data.
    using InputSink = std::function<void(std::uint8_t reportId, std::vector<std::uint8_t> data)>;

    explicit HidrawDevice(Identity identity) : id_(std::move(identity)) {}
    ~HidrawDevice() override;

    bool isPluggedIn() const override { return plugged_; }
    bool isCheckedOut() const override { return checkedOut_; }
    HidAttributes attributes() const override { return id_.attributes; }
    const HidCaps& caps() const override { return id_.caps; }
    std::u16string productName() const override { return id_.productName; }
    std::uint64_t enumerationId() const override { return id_.enumerationId; }

    bool getFeature(std::uint8_t* buffer, std::size_t length) override;
    bool setFeature(const std::uint8_t* buffer, std::size_t length) override;
    int writeFile(const std::uint8_t* buffer, std::size_t length) override;
    std::string lastError() const override { return lastError_; }
    std::string nodePath() const override { return id_.devnode; }
    int openError() const override { return openError_; }
    int probeAccess() override;

    const Identity& identity() const { return id_; }

    // Controller side.
    bool open(InputSink sink);  // opens the node and starts the reader; false when it can't
    void close();               // stops the reader and closes the node
    void setCheckedOut(bool out) { checkedOut_ = out; }
    void setUnplugged() { plugged_ = false; }
    bool isOpen() const { return io_ != nullptr; }

private:
    void noteError(const char* what);

    Identity id_;
    bool plugged_ = true;
    bool checkedOut_ = false;
    hid_device_* io_ = nullptr;  // GUI-thread transfers
    HidrawReader reader_;        // input reports, on a thread of its own
    std::string lastError_;
    int openError_ = 0;
};
