#include "device/k27/class_device_qtxk27.h"

#include "device/device_host.h"
#include "device/k27/k27_page_view.h"
#include "platform/x11/pointer_settings.h"

#include <QTimer>
#include "platform/hid/hid_device.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "build_config.h"

namespace {

// (tab text, page caption text): Performance, DPI, Backlight, Assignment / Key Setting.
constexpr PageTableEntry kK27PageTable[] = {{87, 87}, {241, 241}, {88, 88}, {89, 116}};
static_assert(std::size(kK27PageTable) == kPageCount);

bool contains(const std::vector<std::uint8_t>& ids, std::uint8_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

TClassDeviceQTXK27::TClassDeviceQTXK27(DeviceHost* host)
    : TClassDevice(host, K27_VENDOR_ID, K27_PRODUCT_ID),
      profiles(std::filesystem::path(host ? host->configFolder : std::u16string()))
{
    CreateTimers();
    if (host && !host->configFolder.empty())
        activeProfile = profiles.ReadActiveProfileIndex();
    switchedProfile = activeProfile;
    editedProfile = activeProfile;
}

TClassDeviceQTXK27::~TClassDeviceQTXK27() = default;

bool TClassDeviceQTXK27::MatchHidDevice(HidDevice* device)
{
    if (!device || !device->isPluggedIn())
        return false;
    const HidAttributes attributes = device->attributes();
    if (attributes.vendorId != vendorId || attributes.productId != productId)
        return false;
    const HidCaps& caps = device->caps();
    if (caps.usagePage != kK27UsagePage || caps.usage != kK27Usage)
        return false;
    if (caps.inputReportByteLength != kK27InputReportLength
        || caps.outputReportByteLength != kK27OutputReportLength)
        return false;
    return contains(caps.inputReportIds, kK27CommandReportId)
        && contains(caps.outputReportIds, kK27CommandReportId);
}

int TClassDeviceQTXK27::GetPageTable(const PageTableEntry** table)
{
    if (table)
        *table = kK27PageTable;
    return static_cast<int>(std::size(kK27PageTable));
}

std::u16string TClassDeviceQTXK27::ProfileFilePath(int index) const
{
    const std::u16string folder = Host() ? Host()->configFolder : std::u16string();
    if (index < 0 || index >= kK27Profiles)
        return folder;
    return folder + u"Default" + static_cast<char16_t>(u'1' + index) + kK27ProfileFileExtension;
}


bool TClassDeviceQTXK27::ParseFirmwareFileName(const std::string& name, int* version,
                                               int* checksum)
{
    if (name.size() < 4)
        return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".hex")
        return false;

    // Keep the dot: the pattern ends in a literal '.' after the checksum.
    const std::string stem = name.substr(0, name.size() - 3);
    unsigned int values[2] = {0, 0};
    const int converted = std::sscanf(stem.c_str(), "PX20517-QTX-K27-%*[^-]-%*[^.].%*[^-]-%04x-%04x.",
                                      &values[0], &values[1]);
    if (converted < 1)
        return false;
    if (version)
        *version = static_cast<int>(values[0]);
    if (checksum && converted >= 2)
        *checksum = static_cast<int>(values[1]);
    return true;
}
