// TClassDeviceQTXK27: the QTX-K27 mouse model. Identity, page table, report IDs, firmware naming
// and the device match live here; protocol, profiles, pages and firmware grow in files beside it.
#pragma once

#include "device/class_device.h"

#include <cstdint>
#include <string>

// The vendor-defined top-level collection of the mouse and its report layout.
inline constexpr std::uint16_t kK27UsagePage = 0xFF19;
inline constexpr std::uint16_t kK27Usage = 0xFF19;
inline constexpr std::uint16_t kK27InputReportLength = 64;   // with the report ID byte
inline constexpr std::uint16_t kK27OutputReportLength = 64;  // with the report ID byte
inline constexpr std::uint8_t kK27CommandReportId = 4;
inline constexpr std::uint8_t kK27BootReportId = 5;
inline constexpr std::uint8_t kK27BootUnlockReportId = 6;
inline constexpr std::uint16_t kK27MinDeviceVersion = 0x0000;
inline constexpr std::uint16_t kK27MaxDeviceVersion = 0x0099;
inline constexpr int kK27LightSyncZones = 2;
inline constexpr int kK27FirmwareLoaderKind = 4;

inline constexpr char16_t kK27DisplayName[] = u"QTX-K27";
inline constexpr char16_t kK27DeviceImageFile[] = u"QTX-K27/Device_Image.bmp";
inline constexpr char16_t kK27ProfileFileExtension[] = u".QTX-K27";
inline constexpr char16_t kK27ProfileFileDescription[] = u"QTX-K27 Profile";
inline constexpr char16_t kK27SettingsFile[] = u"Config_QTX-K27.ini";
inline constexpr char16_t kK27FirmwareFileDescription[] = u"QTX-K27 F/W file";
inline constexpr char16_t kK27FirmwareFileMask[] = u"PX20517-QTX-K27-\?\?\?\?\?\?-*.\?\?-\?\?\?\?-\?\?\?\?";
inline constexpr char kK27FirmwareImageName[] = "PX20517-QTX-K27";

class TClassDeviceQTXK27 : public TClassDevice {
public:
    explicit TClassDeviceQTXK27(DeviceHost* host);
    ~TClassDeviceQTXK27() override;

    std::uint8_t GetBootUnlockReportId() override { return kK27BootUnlockReportId; }
    std::uint8_t GetBootReportId() override { return kK27BootReportId; }
    std::uint8_t GetCommandReportId() override { return kK27CommandReportId; }
    bool MatchHidDevice(HidDevice* device) override;
    int GetPageTable(const PageTableEntry** table) override;
    bool SupportsLightSync() override { return false; }
    std::u16string GetFirmwareFileDescription() override { return kK27FirmwareFileDescription; }
    void DeleteStoredSettings() override;
    std::u16string GetDeviceImageFile() override { return kK27DeviceImageFile; }
    void GetDisplayName(std::u16string& name) override { name = kK27DisplayName; }
    int GetLightSyncZones() override { return kK27LightSyncZones; }
    std::uint16_t GetMinDeviceVersion() override { return kK27MinDeviceVersion; }
    std::uint16_t GetMaxDeviceVersion() override { return kK27MaxDeviceVersion; }
    std::u16string GetProfileFileExtension() override { return kK27ProfileFileExtension; }
    std::u16string GetProfileFileDescription() override { return kK27ProfileFileDescription; }
    bool SupportsFirmwareUpdate() override { return true; }
    int GetFirmwareLoaderKind() override { return kK27FirmwareLoaderKind; }
    std::u16string GetFirmwareFileMask() override { return kK27FirmwareFileMask; }
    std::string GetFirmwareImageName() override { return kK27FirmwareImageName; }
    bool ParseFirmwareFileName(const std::string& name, int* version, int* checksum) override;

    // Path of stored profile `index` (0..4): "Default<n>.QTX-K27" in the config folder.
    std::u16string ProfileFilePath(int index) const;
};
