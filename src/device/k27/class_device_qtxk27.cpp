#include "device/k27/class_device_qtxk27.h"

#include "build_config.h"
#include "device/device_host.h"
#include "device/k27/k27_page_view.h"
#include "formats/firmware/firmware_name.h"
#include "platform/hid/hid_device.h"
#include "platform/pointer/pointer_settings.h"

#include <QTimer>

#include <algorithm>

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
    if (host && !host->configFolder.empty()) {
        activeProfile = profiles.ReadActiveProfileIndex();
        deviceWriteIncomplete = profiles.ReadDeviceWriteIncomplete();
    }
    switchedProfile = activeProfile;
    editedProfile = activeProfile;
}

TClassDeviceQTXK27::~TClassDeviceQTXK27()
{
    // Destroys the owned view while this object's other members still exist.
    AdoptPageView(nullptr);
}

void TClassDeviceQTXK27::AdoptPageView(std::unique_ptr<K27PageView> view)
{
    // Cleared before the old view is destroyed, so pageView doesn't dangle; a view that isn't
    // owned stays set when null is adopted.
    if (ownedPageView && pageView == ownedPageView.get())
        pageView = nullptr;
    ownedPageView.reset();
    ownedPageView = std::move(view);
    if (ownedPageView)
        pageView = ownedPageView.get();
}

int TClassDeviceQTXK27::BuildPages(const std::u16string& skinFolder, QWidget* mainForm, int left, int top)
{
    EnsureProfilesLoaded();
    DeviceHost* host = Host();
    if (!host || !host->buildPages)
        return TClassDevice::BuildPages(skinFolder, mainForm, left, top);
    return host->buildPages(*this, skinFolder, mainForm, left, top);
}

void TClassDeviceQTXK27::UpdatePageTexts()
{
    if (pageView)
        pageView->UpdatePageTexts();
}

bool TClassDeviceQTXK27::MatchHidDevice(HidDevice* device)
{
    if (!device || !device->isPluggedIn())
        return false;
    const HidAttributes attributes = device->attributes();
    if (attributes.vendorId != vendorId || attributes.productId != productId)
        return false;
    const HidCaps& caps = device->caps();
    // A mouse can expose several HID interfaces under the same vendor and product IDs; usage,
    // report lengths and the command report ID in both directions single out the one that carries
    // commands.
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
    // File names count from 1, so index 0 gives "Default1" plus the extension. No separator is
    // added: configFolder must end with '/'.
    return folder + u"Default" + static_cast<char16_t>(u'1' + index) + kK27ProfileFileExtension;
}

bool TClassDeviceQTXK27::ParseFirmwareFileName(const std::string& name, int* version,
                                               int* checksum)
{
    // The leading :: selects the free function; without it this method would call itself
    // endlessly.
    return ::ParseFirmwareFileName(name, version, checksum);
}
