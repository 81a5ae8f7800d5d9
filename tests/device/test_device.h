// A concrete model for the base-class tests: plain answers for the pure operations, and a record of
// the calls the base class makes into the model.
#pragma once

#include "device/class_device.h"
#include "platform/hid/hid_device.h"

#include <vector>

// Lets the device base class be instantiated and watched without a real model behind it. A test
// sets the public fields to steer some answers, runs base-class code, and then reads the counters
// and index lists to see which hooks were called and with what. The remaining overrides return
// fixed values or do nothing.
class TestDevice : public TClassDevice {
public:
    explicit TestDevice(DeviceHost* host, int vendor = 0x1209, int product = 0x0001)
        : TClassDevice(host, vendor, product)
    {
    }

    int syncCalls = 0;
    int resetStateCalls = 0;
    std::vector<int> activated;
    std::vector<int> pagesShown;
    // The marker lies away from -1, so a test can still make the hook answer -1.
    int beforeShowResult = -100;  // -100: pass the index through
    std::uint8_t heartbeatId = 0;
    bool acceptReports = true;

    void SyncWithDevice() override
    {
        ++syncCalls;
        // Set at once, so a sync is complete when this call returns and needs no report from a
        // device.
        synchronised = true;
    }
    void ResetDeviceState() override { ++resetStateCalls; }
    bool HandleInputReport(std::uint8_t reportId, const std::uint8_t*, std::size_t) override
    {
        // ID 4 is also the command report ID below. The report's contents are ignored, and
        // clearing acceptReports refuses every report.
        return acceptReports && reportId == 4;
    }
    std::uint8_t GetHeartbeatReportId() override { return heartbeatId; }
    std::uint8_t GetCommandReportId() override { return 4; }
    bool MatchHidDevice(HidDevice* device) override
    {
        // Compares the two IDs alone, not the usage or report lengths. The pointer is used
        // unchecked, so it must not be null.
        return device->attributes().vendorId == vendorId
            && device->attributes().productId == productId;
    }
    void ActivateProfile(int index) override { activated.push_back(index); }
    int BeforeShowPage(int index) override
    {
        return beforeShowResult == -100 ? index : beforeShowResult;
    }
    void PageShown(int index) override { pagesShown.push_back(index); }

    void DeleteStoredSettings() override {}
    std::u16string GetDeviceImageFile() override { return u"Test/Device.bmp"; }
    void GetDisplayName(std::u16string& name) override { name = u"Test"; }
    int GetLightSyncZones() override { return 1; }
    std::uint16_t GetMinDeviceVersion() override { return 0x0010; }
    std::uint16_t GetMaxDeviceVersion() override { return 0x0020; }
    std::u16string GetProfileFileExtension() override { return u".test"; }
    std::u16string GetProfileFileDescription() override { return u"Test profile"; }
    bool SupportsFirmwareUpdate() override { return false; }
    int GetFirmwareLoaderKind() override { return 0; }
    std::u16string GetFirmwareFileMask() override { return u"*"; }
    std::string GetFirmwareImageName() override { return "TEST"; }
    bool ParseFirmwareFileName(const std::string&, int*, int*) override { return false; }
};
