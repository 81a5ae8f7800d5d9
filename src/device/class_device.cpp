#include "device/class_device.h"

#include "device/device_host.h"
#include "device/event_pump.h"
#include "device/tick_count.h"
#include "platform/hid/hid_controller.h"
#include "platform/hid/hid_device.h"

#include <QFileInfo>
#include <QString>

#include <array>
#include <optional>
#include <cstring>

Q_LOGGING_CATEGORY(lcDevice, "qtx.device")

namespace {

constexpr PageTableEntry kBasePageTable[] = {{87, 87}, {88, 88}, {89, 89}};

}  // namespace

// A negative vendor or product ID makes the device virtual. The transfer clock starts here, so the
// first gap has a defined beginning.
TClassDevice::TClassDevice(DeviceHost* host, int vendorId, int productId)
    : vendorId(vendorId), productId(productId), host(host)
{
    MarkTransfer();
}

// Pages are destroyed through the host's callbacks, so a host that was given must still exist at
// this point.
TClassDevice::~TClassDevice()
{
    DestroyPages();
    firmwareHexLines.clear();
}

// ---- virtual operations: base behaviour ---------------------------------------------------------

void TClassDevice::ResetDeviceState() {}

void TClassDevice::SyncWithDevice() {}

// Refuses every report. DispatchInputReport then records no reply, so SendCommand can succeed only
// in a model that replaces this.
bool TClassDevice::HandleInputReport(std::uint8_t, const std::uint8_t*, std::size_t)
{
    return false;
}

// Leaves no image: version -1, null data, length 0. PollConnection and SetVirtual update
// deviceVersion or the virtual flag before calling it, so a replacement can choose its image by
// them.
void TClassDevice::LoadBuiltInFirmware()
{
    firmwareVersion = -1;
    firmwareFileName.clear();
    firmwareData = nullptr;
    firmwareLength = 0;
}

std::uint8_t TClassDevice::GetBootUnlockReportId() { return 0; }
std::uint8_t TClassDevice::GetBootReportId() { return 0; }
// An ID of 0 means the device has no heartbeat; SendHeartbeat then does nothing.
std::uint8_t TClassDevice::GetHeartbeatReportId() { return 0; }

// Accepts no device, so without a replacement PollConnection attaches nothing.
bool TClassDevice::MatchHidDevice(HidDevice*) { return false; }

// May map an index to another one. SelectProfile checks the range of the result, not of the index
// it was given.
int TClassDevice::CheckProfileIndex(int index) { return index; }

void TClassDevice::ActivateProfile(int) {}

// May redirect to another page, or cancel the change with a negative result.
int TClassDevice::BeforeShowPage(int index) { return index; }

void TClassDevice::PageShown(int) {}

// Selecting the active profile again also moves editedProfile back to it.
void TClassDevice::RefreshFromStore(bool)
{
    if (IsVirtual() || IsOpen())
        SelectProfile(activeProfile);
}

void TClassDevice::RevertChanges(bool) {}

void TClassDevice::ApplyChanges(bool makeActive)
{
    if (makeActive)
        switchedProfile = editedProfile;
}

void TClassDevice::ResetProfile() {}

bool TClassDevice::IsForeignProfileFile(const std::u16string&) { return true; }

bool TClassDevice::ImportExportProfile(bool, int, const std::u16string&) { return false; }

MacroRecord* TClassDevice::GetKeyRecord(int, int) { return nullptr; }

char16_t* TClassDevice::GetLaunchRecord(int, std::uint8_t*, int) { return nullptr; }

char16_t* TClassDevice::GetTextRecord(int, std::uint8_t*, int) { return nullptr; }

// Clears the caller's pointer, so FindProfileForProgram and ProfileProgramExists see that no
// program is bound.
char16_t* TClassDevice::GetProfileName(int, char16_t** programPath)
{
    if (programPath)
        *programPath = nullptr;
    return nullptr;
}

// The table is static, so the pointer stays valid for the caller; a null `table` asks for the
// count alone.
int TClassDevice::GetPageTable(const PageTableEntry** table)
{
    if (table)
        *table = kBasePageTable;
    return static_cast<int>(std::size(kBasePageTable));
}

int TClassDevice::FindProfileForProgram(int profile, const std::u16string& path)
{
    char16_t* programPath = nullptr;
    GetProfileName(profile, &programPath);
    if (!programPath)
        return -1;
    const QString bound = QString::fromUtf16(programPath);
    const QString given = QString::fromStdU16String(path);
    if (bound.isEmpty() || given.isEmpty())
        return -1;
    if (bound.compare(given, Qt::CaseInsensitive) == 0)
        return switchedProfile;
    // A program is bound by the path the user chose, which may be a link to it (an alternative,
    // a name in /usr/bin): both paths name the same file once links are followed.
    const QString boundFile = QFileInfo(bound).canonicalFilePath();
    return !boundFile.isEmpty() && boundFile == QFileInfo(given).canonicalFilePath() ? switchedProfile : -1;
}

// An empty path counts as no program, and a directory does not count as one either.
bool TClassDevice::ProfileProgramExists(int profile)
{
    char16_t* programPath = nullptr;
    GetProfileName(profile, &programPath);
    if (!programPath || programPath[0] == 0)
        return false;
    return QFileInfo(QString::fromUtf16(programPath)).isFile();
}

// Builds no pages, but drops the present ones and resets the shown page.
int TClassDevice::BuildPages(const std::u16string&, QWidget*, int, int)
{
    DestroyPages();
    shownPage = 0;
    return 1;
}

// Both the page slots and the host's callbacks are optional, so each is tested before use, here as
// in the other page operations.
void TClassDevice::SetPagesFont(const std::u16string& fontName, int charset)
{
    for (TSkin* page : pages) {
        if (page && host && host->pageOps.setFont)
            host->pageOps.setFont(page, fontName, charset);
    }
}

void TClassDevice::UpdatePageTexts() {}

void TClassDevice::OnWindowMoved() {}

void TClassDevice::SetLightSync(const LightSyncRecord*, int, int) {}

void TClassDevice::PreviewColor(const ColorChoiceRecord*) {}

bool TClassDevice::SupportsLightSync() { return true; }
bool TClassDevice::OffersMouseButtonFunctions() { return true; }
bool TClassDevice::OffersDpiFunctions() { return true; }
bool TClassDevice::OffersReportRateFunctions() { return true; }
bool TClassDevice::OffersShiftFunction() { return false; }

std::u16string TClassDevice::GetFirmwareFileDescription() { return u"Hex file"; }

// ---- non-virtual operations ---------------------------------------------------------------------

bool TClassDevice::IsTerminating() const
{
    return host && host->IsTerminating();
}

int TClassDevice::PollConnection()
{
    if (IsTerminating())
        return 0;

    int result = 0;
    HidController* controller = host ? host->hidController : nullptr;

    // Release a device that has gone away.
    if (hidDevice && hidDevice->isCheckedOut() && !hidDevice->isPluggedIn()) {
        qCDebug(lcDevice) << "device released, vendor" << Qt::hex << vendorId << "product"
                          << productId;
        if (controller)
            controller->checkIn(hidDevice);
        hidDevice = nullptr;
        deviceVersion = -1;
        productName.clear();
        synchronised = false;
        transferBusy = false;
        firmwareMissing = false;
        updateRowUnchecked = true;
        updateOffered = false;
        firmwareIsHex = false;
        firmwareHexLines.clear();
        LoadBuiltInFirmware();
        ResetDeviceState();
        MarkTransfer();
        result = -1;
    }

    if (hidDevice)
        return result;

    // Attach the first free device the model accepts.
    if (controller) {
        hidDevice = controller->checkOutByCallback(
            [this](HidDevice& candidate) { return MatchHidDevice(&candidate); });
    }

    const bool open = IsOpen();
    if (!IsVirtual() && !open)
        return result;
    // A virtual device is attached at its first poll: another device coming or going does not
    // attach it again (which would read the stored profiles over the edits in memory).
    if (!open && synchronised)
        return 1;

    if (open) {
        connectionSerial += 1;
        MarkTransfer();
        transferBusy = false;
        const HidAttributes attributes = hidDevice->attributes();
        deviceVersion = attributes.versionNumber;
        productName = hidDevice->productName();
        // A device that runs only its boot loader (a flash cut off half-way) is not talked to
        // except by the boot loader: it counts as unsupported, so it is offered the built-in
        // firmware and nothing reads or writes its memory.
        firmwareMissing = FirmwareMissingAt(deviceVersion);
        versionSupported = VersionSupportedAt(deviceVersion);
        qCDebug(lcDevice) << "device attached, version" << Qt::hex << deviceVersion
                          << (firmwareMissing    ? "without firmware"
                              : versionSupported ? "supported"
                                                 : "not supported");
        LoadBuiltInFirmware();
    } else {
        versionSupported = true;
    }

    {
        // Reading the mouse pumps events for a while: the main window is locked meanwhile.
        std::optional<BusyScope> busy;
        if (open)
            busy.emplace(host);
        SyncWithDevice();
        if (open)
            SendHeartbeat();
    }
    return 1;
}

bool TClassDevice::DispatchInputReport(HidDevice* device, std::uint8_t reportId, std::size_t size,
                                       const std::uint8_t* data)
{
    // Reports count only from the device attached here, and not while its version is unsupported.
    if (IsTerminating() || !versionSupported || !device || hidDevice != device || !IsOpen())
        return false;
    // The model handles the report before the reply is recorded, so its state is up to date when
    // SendCommand wakes. A report it refuses does not acknowledge anything.
    if (!HandleInputReport(reportId, data, size))
        return false;
    // An acknowledgement stays until its command has seen it: a report right behind it (the
    // status report after command 7) may be handled in the same pump.
    if (!(awaitedCommand >= 0 && lastReplyCommand == awaitedCommand))
        lastReplyCommand = (data && size > 0) ? data[0] : -1;
    return true;
}

bool TClassDevice::IsVirtual() const
{
    return isVirtualFlag || vendorId < 0 || productId < 0;
}

void TClassDevice::SetVirtual(bool flag)
{
    isVirtualFlag = flag;
    // Loaded again because the model's choice of image may depend on the flag just set.
    LoadBuiltInFirmware();
}

bool TClassDevice::IsOpen() const
{
    return hidDevice && hidDevice->isPluggedIn() && hidDevice->isCheckedOut();
}

// During a firmware update the target counts as available even while it is away restarting, and
// synchronisation is not asked of any device. Otherwise a real device must be open and, if
// requested, synchronised.
bool TClassDevice::IsAvailable(bool requireSynced) const
{
    const bool updateRunning = host && host->firmwareUpdateRunning;
    const bool updateTarget = updateRunning && host->downloadDevice == this;
    if (!updateTarget && !IsVirtual() && !IsOpen())
        return false;
    if (updateRunning || !requireSynced)
        return true;
    return synchronised;
}

// Returns the checked index even when it is out of range; in that case the edited profile stays
// unchanged.
int TClassDevice::SelectProfile(int index)
{
    index = CheckProfileIndex(index);
    if (index >= 0 && index < kModelProfileCount) {
        // Set before ActivateProfile, so the model already sees the new profile there.
        editedProfile = index;
        ActivateProfile(index);
    }
    return index;
}

void TClassDevice::ShowPage(int index)
{
    index = BeforeShowPage(index);
    if (index < 0)
        return;
    // Remembered even if the page does not exist; shownPage changes only once a page is really
    // shown.
    requestedPage = index;
    if (index < kPageCount && pages[index]) {
        if (host && host->pageOps.show)
            host->pageOps.show(pages[index]);
        shownPage = index;
        PageShown(index);
    }
}

void TClassDevice::DestroyPages()
{
    for (TSkin*& page : pages) {
        if (page && host && host->pageOps.destroy)
            host->pageOps.destroy(page);
        // The slot is cleared with or without a callback, so a second call destroys nothing twice.
        page = nullptr;
    }
}

void TClassDevice::RelayoutPages()
{
    for (TSkin* page : pages) {
        if (page && host && host->pageOps.relayout)
            host->pageOps.relayout(page);
    }
}

bool TClassDevice::SendHeartbeat()
{
    const std::uint8_t reportId = GetHeartbeatReportId();
    if (reportId == 0)
        return false;
    const std::uint32_t tick = GetTickCount();
    // The tick goes out low byte first: 0x01020304 is sent as 04 03 02 01.
    const std::uint8_t data[4] = {
        static_cast<std::uint8_t>(tick), static_cast<std::uint8_t>(tick >> 8),
        static_cast<std::uint8_t>(tick >> 16), static_cast<std::uint8_t>(tick >> 24)};
    return SetFeatureReport(reportId, data, sizeof data);
}

int TClassDevice::GetPageTabTextId(int index)
{
    const PageTableEntry* table = nullptr;
    const int count = GetPageTable(&table);
    // An index outside the model's table gives -1 instead of a text ID.
    if (!table || index < 0 || index >= count)
        return -1;
    return table[index].tabTextId;
}

int TClassDevice::GetPageCaptionTextId(int index)
{
    const PageTableEntry* table = nullptr;
    const int count = GetPageTable(&table);
    if (!table || index < 0 || index >= count)
        return -1;
    return table[index].captionTextId;
}

// ---- HID transfers ------------------------------------------------------------------------------

bool TClassDevice::TransferAllowed() const
{
    if (!versionSupported)
        return false;
    // Blocks ordinary transfers to the device being flashed, so they cannot mix with boot reports.
    // Other devices are not affected.
    if (host && host->downloadRunning && host->downloadDevice == this)
        return false;
    return IsOpen();
}

void TClassDevice::MarkTransfer()
{
    lastTransferTick = GetTickCount();
    lastTransferTime = std::chrono::steady_clock::now();
}

bool TClassDevice::WaitTransferGap(std::int32_t serial)
{
    // Measured on the fine clock: on the millisecond tick, "less than 2 ticks" may end after just
    // over 1 ms.
    // Pumping may run a nested transfer that moves the last transfer's time: the end of the gap is
    // taken anew at every step.
    const auto gap = std::chrono::milliseconds(kTransferGapMs);
    while (!IsTerminating() && IsOpen() && serial == connectionSerial
           && std::chrono::steady_clock::now() - lastTransferTime < gap) {
        PumpEventsUntil(lastTransferTime + gap);
    }
    // Callers use hidDevice right after a true result, so both the serial and the open state are
    // checked again after the pumping.
    return serial == connectionSerial && IsOpen();
}

// Writes one output report and waits for an input report whose first byte repeats the command.
// True means acknowledged, not merely written. The reply reaches it through lastReplyCommand, set
// by DispatchInputReport while the wait pumps events.
bool TClassDevice::SendCommand(std::uint8_t command, std::uint16_t param, const std::uint8_t* data,
                               std::size_t length)
{
    transferBusy = true;
    serialAtStart = connectionSerial;
    // The connection this command belongs to. Kept here, not in serialAtStart: a transfer nested
    // in one of the waits (the attach of a mouse plugged in again) sets that one anew.
    const std::int32_t serial = connectionSerial;
    bool result = false;

    // Every exit goes through here. Were awaitedCommand left set, DispatchInputReport would keep
    // holding on to that command's acknowledgement.
    const auto finish = [this](bool ok) {
        awaitedCommand = -1;
        transferBusy = false;
        serialAtStart = connectionSerial;
        return ok;
    };

    if (!hidDevice || length > kMaxCommandData || !TransferAllowed())
        return finish(false);
    const std::size_t reportLength = hidDevice->caps().outputReportByteLength;
    // The report is written from the command buffer: a device claiming a longer output report
    // than the buffer cannot be served.
    if (reportLength == 0 || reportLength > kCommandBufferSize) {
        qCWarning(lcDevice) << "command refused: output report length" << reportLength;
        return finish(false);
    }

    // The whole report length is written, so the bytes behind the data go out as 0. The parameter
    // is stored low byte first: 0x0123 becomes 0x23, 0x01.
    std::array<std::uint8_t, kCommandBufferSize> buffer{};
    buffer[0] = GetCommandReportId();
    buffer[1] = command;
    buffer[2] = static_cast<std::uint8_t>(param & 0xFF);
    buffer[3] = static_cast<std::uint8_t>(param >> 8);
    buffer[4] = static_cast<std::uint8_t>(length);
    if (data && length > 0)
        std::memcpy(buffer.data() + 5, data, length);

    // Reset before the write, so an acknowledgement left from an earlier command of the same
    // number is not taken for this one.
    lastReplyCommand = -1;
    awaitedCommand = command;
    // The wait pumps events: the device may have gone meanwhile, or another one (or the same mouse
    // plugged in again) may have been attached; the command belongs to the old connection only.
    const bool written = WaitTransferGap(serial)
        && hidDevice->writeFile(buffer.data(), reportLength) == static_cast<int>(reportLength);
    // Marked after the write, so the next gap is measured from its end.
    MarkTransfer();
    if (!written) {
        qCDebug(lcDevice) << "command" << command << "write failed";
        MarkTransfer();
        return finish(false);
    }

    // The acknowledgement comes as an input report event: the wait wakes as soon as it is queued.
    const std::uint32_t start = GetTickCount();
    EventWait wait;
    while (!IsTerminating() && connectionSerial == serial && IsOpen()
           && lastReplyCommand != command && GetTickCount() - start < kCommandAckTimeoutMs) {
        wait.Step();
    }
    // Judged by the reply and not by how the loop ended, so an acknowledgement seen in the last
    // step counts, but one from a newer connection does not.
    result = serial == connectionSerial && lastReplyCommand == command;
    if (!result)
        qCDebug(lcDevice) << "command" << command << "not acknowledged";
    return finish(result);
}

namespace {

// A feature report: its ID followed by `length` zeroed data bytes. Up to 1024 data bytes live in a
// fixed local buffer; longer reports allocate.
class FeatureReport {
public:
    FeatureReport(std::uint8_t reportId, std::size_t length)
    {
        // The ID needs one byte more than the data: 1024 data bytes just fit the 1025-byte buffer,
        // 1025 go to the heap.
        if (length + 1 > local.size()) {
            heap.assign(length + 1, 0);
            bytes = heap.data();
        }
        bytes[0] = reportId;
    }
    // Not copyable, because `bytes` may point into the object's own buffer and a copy would point
    // into the original's.
    FeatureReport(const FeatureReport&) = delete;
    FeatureReport& operator=(const FeatureReport&) = delete;

    std::uint8_t* data() { return bytes; }

private:
    std::array<std::uint8_t, 1025> local{};
    std::vector<std::uint8_t> heap;
    std::uint8_t* bytes = local.data();
};

}  // namespace

// Reads a feature report and hands out its data without the ID. The caller's buffer is written
// only on success and may be null when the data are not needed.
bool TClassDevice::GetFeatureReport(std::uint8_t reportId, std::uint8_t* buffer,
                                    std::uint16_t length)
{
    serialAtStart = connectionSerial;
    const std::int32_t serial = connectionSerial;
    if (length == 0 || !TransferAllowed())
        return false;

    FeatureReport storage(reportId, length);
    std::uint8_t* report = storage.data();

    bool ok = false;
    if (WaitTransferGap(serial)) {
        // The length passed includes the ID byte; the sum is formed in a wider type, so 65535 + 1
        // does not wrap to 0. A report with another ID counts as a failure.
        ok = hidDevice->getFeature(report, length + 1u) && report[0] == reportId;
        if (ok && buffer)
            std::memcpy(buffer, report + 1, length);
    }
    MarkTransfer();
    serialAtStart = connectionSerial;
    return ok;
}

// One attempt without waiting for an acknowledgement: true means that the HID layer accepted the
// report.
bool TClassDevice::SetFeatureReport(std::uint8_t reportId, const std::uint8_t* data,
                                    std::uint16_t length)
{
    serialAtStart = connectionSerial;
    const std::int32_t serial = connectionSerial;
    if (length == 0 || !data || !TransferAllowed())
        return false;

    FeatureReport storage(reportId, length);
    std::uint8_t* report = storage.data();
    // Copied before the wait, so events pumped there cannot change what is sent.
    std::memcpy(report + 1, data, length);

    bool ok = false;
    if (WaitTransferGap(serial))
        ok = hidDevice->setFeature(report, length + 1u);
    MarkTransfer();
    serialAtStart = connectionSerial;
    return ok;
}

bool TClassDevice::FirmwareMissingAt(std::int32_t version)
{
    return version == kNoFirmwareDeviceVersion && SupportsFirmwareUpdate();
}

bool TClassDevice::VersionSupportedAt(std::int32_t version)
{
    return !FirmwareMissingAt(version) && GetMinDeviceVersion() <= version && version <= GetMaxDeviceVersion();
}

NormalLayerCodes NormalLayerFunctionCodes(TClassDevice& model, int profile)
{
    NormalLayerCodes codes{};
    for (int k = 0; k < kAssignableKeys; ++k) {
        const MacroRecord* record = model.GetKeyRecord(k, profile);
        codes[static_cast<std::size_t>(k)] = record ? record->action.functionCode : 0;
    }
    return codes;
}

void MergeImportedProfileMacros(TClassDevice& model, int profile, const std::function<void(MacroRecord&)>& merge)
{
    if (!merge)
        return;
    for (int key = 0;; ++key) {
        MacroRecord* record = model.GetKeyRecord(key, profile);
        if (!record)
            break;
        if (record->action.kind() == kKindMacro)
            merge(*record);
    }
}
