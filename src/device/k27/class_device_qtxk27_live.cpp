// What the K27 does while attached: status reports and key events from the mouse, live settings
// previews, the LED preview poll, and the light-sync pause around device writes.
#include "device/k27/class_device_qtxk27.h"

#include "device/device_host.h"
#include "device/k27/k27_page_view.h"
#include "device/k27/k27_status.h"
#include "platform/ui/window_message.h"

#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcK27)

namespace {

constexpr int kPreviewDelayMs = 200;
constexpr int kLedPollMs = 70;
// After a read of the colours failed with the mouse still there, the next read waits this long:
// a mouse that cannot answer now is not asked 14 times a second.
constexpr int kLedRetryMs = 1000;
constexpr std::uint16_t kLedColoursLength = 18;

// LED preview brightness in percent by the settings' brightness step.
int BrightnessPercent(std::uint8_t step)
{
    static constexpr int kPercent[] = {60, 80, 100, 120};
    return kPercent[step < 3 ? step : 3];
}

}  // namespace

void TClassDeviceQTXK27::CreateTimers()
{
    previewTimer = std::make_unique<QTimer>();
    previewTimer->setInterval(kPreviewDelayMs);
    // A coarse timer may fire up to 5% early; the mouse must see the settings no sooner than 200 ms.
    previewTimer->setTimerType(Qt::PreciseTimer);
    previewTimer->setSingleShot(false);
    QObject::connect(previewTimer.get(), &QTimer::timeout, [this] {
        // While a firmware update runs the preview waits (the timer keeps running).
        if (Host() && Host()->firmwareUpdateRunning)
            return;
        previewTimer->stop();
        SendLiveSettings(false, false, false);
    });
    ledTimer = std::make_unique<QTimer>();
    ledTimer->setInterval(kLedPollMs);
    QObject::connect(ledTimer.get(), &QTimer::timeout, [this] { LedTimerTick(); });
}

void TClassDeviceQTXK27::StartLedTimer()
{
    if (ledTimer)
        ledTimer->start(kLedPollMs);
}

void TClassDeviceQTXK27::StopLedTimer()
{
    if (ledTimer)
        ledTimer->stop();
}

bool TClassDeviceQTXK27::LedTimerRunning() const
{
    return ledTimer && ledTimer->isActive();
}

int TClassDeviceQTXK27::LedPollInterval() const
{
    return LedTimerRunning() ? ledTimer->interval() : 0;
}

bool TClassDeviceQTXK27::PreviewPending() const
{
    return previewTimer && previewTimer->isActive();
}

void TClassDeviceQTXK27::LedTimerTick()
{
    DeviceHost* host = Host();
    const bool allowed = host && !host->IsTerminating() && !host->firmwareUpdateRunning
        && !host->downloadRunning && host->deviceTable.Current() == this && !transferBusy && pageView
        && pageView->LedPollAllowed();
    if (!allowed) {
        StopLedTimer();
        return;
    }
    RefreshLedPreview();
}

void TClassDeviceQTXK27::PauseLightSync()
{
    ++lightSyncPauseCount;
}

void TClassDeviceQTXK27::ResumeLightSync()
{
    if (lightSyncPauseCount > 0)
        --lightSyncPauseCount;
}

void TClassDeviceQTXK27::ResetDeviceState()
{
    dpiTableValid = false;
    dpiTable.fill(0);
}

int TClassDeviceQTXK27::BeforeShowPage(int index)
{
    // A page whose building was put off is built when it is asked for.
    if (pageView && index >= 0 && index < kPageCount && !pages[index])
        pageView->BuildDeferredPages();
    StartLedTimer();
    return index;
}

void TClassDeviceQTXK27::PageShown(int index)
{
    if (pageView) {
        if (index == kK27DpiPage)
            pageView->RefreshDpiPage();
        else if (index == kK27BacklightPage)
            pageView->RefreshBacklightPage();
    }
    RefreshLedPreview();
}

void TClassDeviceQTXK27::SendLiveSettings(bool restore, bool keepStored, bool deferred)
{
    EnsureProfilesLoaded();
    SettingsBlock block = profiles.profile(static_cast<std::size_t>(editedProfile)).settings;
    if (restore || keepStored)
        deferred = false;
    if (previewTimer)
        previewTimer->stop();
    if (deferred) {
        if (previewTimer)
            previewTimer->start();
        return;
    }

    const bool pause = restore && !keepStored;
    if (pause)
        PauseLightSync();
    const std::uint8_t marker = (!restore && !keepStored) ? kLivePreviewMarker : kLiveRestoreMarker;
    block.checksum.raw = {marker, marker};
    const bool ledWasRunning = LedTimerRunning();
    StopLedTimer();
    if (SetFeatureReport(kK27LiveSettingsReport, BytesOf(block).data(), sizeof(SettingsBlock))) {
        liveState.Set(block);
        liveProfile = editedProfile;
        RefreshLedPreview();
    }
    if (ledWasRunning)
        StartLedTimer();
    if (pause)
        ResumeLightSync();
}

void TClassDeviceQTXK27::RefreshLedPreview()
{
    if (!pageView || !pageView->HasLedPreview(shownPage))
        return;
    const bool wasRunning = LedTimerRunning();
    StopLedTimer();
    std::array<std::uint8_t, kLedColoursLength> colours{};
    // Only a connected mouse has colours to read: without one (Demo, a mouse gone) the previews
    // show the failed read once and the poll ends, as nothing can change them.
    const bool read = IsOpen() && GetFeatureReport(kK27LedColoursReport, colours.data(), kLedColoursLength);
    if (!read) {
        for (std::size_t i = 0; i < colours.size(); i += 3)
            colours[i + 1] = 0xFF;  // pure green: the read failed
    }
    const std::uint8_t step = profiles.profile(static_cast<std::size_t>(editedProfile)).settings.brightness;
    pageView->PaintLedPreview(colours, BrightnessPercent(step));
    if (wasRunning && IsOpen() && ledTimer)
        ledTimer->start(read ? kLedPollMs : kLedRetryMs);
}

bool TClassDeviceQTXK27::HandleInputReport(std::uint8_t reportId, const std::uint8_t* data, std::size_t size)
{
    if (reportId != kK27InputReportId || size != kK27InputDataLength || !data)
        return false;

    if (data[0] == kK27StatusReport) {
        EnsureProfilesLoaded();
        SettingsBlock reported = liveState.Current();
        const K27Status status = ApplyStatusReport(data, reported);
        hardwareError = status.hardwareError;
        dpiTable = status.dpiTable;
        dpiTableValid = true;
        const bool rebuild = status.stageCount != dpiStageCount || status.maxStep != dpiMaxStep;
        dpiStageCount = status.stageCount;
        dpiMaxStep = status.maxStep;
        if (rebuild && pageView)
            pageView->RebuildDpiPage();

        // What the mouse changed by itself belongs to the profile it shows. During a write the
        // report tells what the mouse showed before it (after a profile switch, the profile
        // left), which no profile takes. The copy of the mouse's memory takes none of it: the
        // report is the live state, which a preview makes differ from the memory.
        SettingsBlock* owner =
            writingProfile ? nullptr : &profiles.profile(static_cast<std::size_t>(liveProfile)).settings;
        liveState.Take(reported, owner);

        if (liveProfile == editedProfile) {
            if (pageView)
                pageView->RefreshStatusDisplays();
            SendLiveSettings(false, false, true);
        }
    } else if (data[0] == kK27KeyEventReport) {
        // The main window finds the key's program or text through the model's table index.
        DeviceHost* host = Host();
        const int index = host ? host->deviceTable.IndexOf(this) : -1;
        if (index >= 0) {
            const std::uintptr_t wParam = data[1] + 256u * static_cast<std::uintptr_t>(index);
            PostWindowMessage(host->mainWindow, UM_BUTTON_ACTION, wParam, host->appToken);
        }
    }
    return true;
}
