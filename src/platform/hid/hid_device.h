// One HID device as the device models see it: a tiny surface in the spirit of hidapi.
// The controller owns every HidDevice; a model holds a pointer only while it has it checked out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;  // bcdDevice of the USB device
};

// What Windows reports as HIDP_CAPS plus the report IDs of the value capabilities, read from the
// report descriptor. Report lengths include the report ID byte (0 when the type is absent).
struct HidCaps {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint16_t inputReportByteLength = 0;
    std::uint16_t outputReportByteLength = 0;
    std::uint16_t featureReportByteLength = 0;
    std::vector<std::uint8_t> inputReportIds;
    std::vector<std::uint8_t> outputReportIds;
    std::vector<std::uint8_t> featureReportIds;
};

class HidDevice {
public:
    virtual ~HidDevice() = default;

    // False once the device has gone away; the object stays valid until the controller drops it.
    virtual bool isPluggedIn() const = 0;
    // True while a model has it checked out (HidController::checkOutByCallback / checkIn).
    virtual bool isCheckedOut() const = 0;

    virtual HidAttributes attributes() const = 0;
    virtual const HidCaps& caps() const = 0;
    virtual std::u16string productName() const = 0;
    // Changes whenever the device enumerates again (the boot loader's restart detection).
    virtual std::uint64_t enumerationId() const = 0;

    // buffer[0] is the report ID; the whole buffer (ID included) is transferred.
    virtual bool getFeature(std::uint8_t* buffer, std::size_t length) = 0;
    virtual bool setFeature(const std::uint8_t* buffer, std::size_t length) = 0;
    // Writes an output report (buffer[0] = report ID); returns the bytes written or -1.
    virtual int writeFile(const std::uint8_t* buffer, std::size_t length) = 0;

    // Text of the last failure, for log lines.
    virtual std::string lastError() const { return {}; }

    // The device node (for messages), empty when the device has none.
    virtual std::string nodePath() const { return {}; }
    // 0 when the last attempt to open the device succeeded (or none was made), else its errno
    // (EACCES: the user may not read and write the node).
    virtual int openError() const { return 0; }
    // Tries to open the node for reading and writing now, closes it again, and returns (and keeps
    // as openError) 0 or the errno.
    virtual int probeAccess() { return 0; }
};
