// Device arrival and loss, the current device, the main window's opening and the status display.
#include "shell/form1.h"

#include "dialogs/form_edit.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "device/firmware_progress.h"
#include "shell/popup_menus.h"
#include "platform/x11/x11_session.h"
#include "shell/status_text.h"
#include "skin/skin.h"

#include "build_config.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>

namespace {

// Bound for the focus wait in ShowMainWindow: 100 rounds of at least 10 ms, so it gives up after
// about one second, or later when event handlers take long.
constexpr int kForegroundWaits = 100;
constexpr int kForegroundWaitMs = 10;
// The lowest byte holds red, so pure red is 255 and not 0xFF0000.
constexpr std::uint32_t kRed = 255, kWhite = 0xFFFFFF;

// Waits `ms` milliseconds while the event loop keeps running.
void pumpEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        // Handlers run from here, so a device change can be handled in the middle of the caller.
        // processEvents returns early when nothing is pending; the sleep below keeps the loop from
        // spinning until the time is up.
        QApplication::processEvents(QEventLoop::AllEvents, ms);
        QThread::msleep(1);
    }
}

}  // namespace

bool TForm1::AnyModelPresent(bool requireSynced) const
{
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* model = host.deviceTable.At(i); model && model->IsAvailable(requireSynced))
            return true;
    }
    return false;
}

// Uses the same strict test as SelectDevice, so a result above 1 means there is another device to
// switch to.
int TForm1::PresentModelCount() const
{
    int count = 0;
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* model = host.deviceTable.At(i); model && model->IsAvailable(true))
            ++count;
    }
    return count;
}

// Polls every model once, then acts on the sum of the changes: keeps or replaces the current
// device, opens or refreshes the window, or closes it when no model is left.
void TForm1::HidCtrlDeviceChange()
{
    // 1.
    if (!state.startupDone || host.IsTerminating())
        return;
    // 2.
    bool wasConnected = false;
    // Must be read before the polling below, which can open or close models; afterwards it could
    // not tell a first mouse from an additional one.
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* model = host.deviceTable.At(i); model && model->IsOpen())
            wasConnected = true;
    }
    // 3.
    bool arrived = false, lost = false;
    // Lowest table index that arrived and is open. It can stay -1 although something arrived.
    int firstNew = -1;
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        TClassDevice* model = host.deviceTable.At(i);
        if (!model)
            continue;
        // Positive is an arrival, negative a loss, 0 no change. The loop has no early exit, so one
        // notification may report both.
        const int step = model->PollConnection();
        if (step > 0) {
            arrived = true;
            if (firstNew < 0 && model->IsOpen())
                firstNew = i;
        } else if (step < 0) {
            lost = true;
        }
    }
    qCDebug(lcShell) << "device change: arrived" << arrived << "lost" << lost << "first new" << firstNew;
    // After a loss, reselecting the current index only succeeds while that device is still usable;
    // otherwise the search moves on to the next usable one.
    if (AnyModelPresent(false)) {
        // 4.1
        if (lost && !SelectDevice(host.deviceTable.currentDeviceIndex, false))
            SelectNextDevice();
        // 4.2
        if (arrived) {
            // Has to come before ShowMainWindow, which returns at once while the tray's
            // configuration entry is disabled.
            SetTrayPresence(-1);
            if (!wasConnected) {
                if (firstNew >= 0)
                    SelectDevice(firstNew, false);
                // The flag opens the window for one arrival only. Once it is false, the same call
                // keeps the window's visibility as it is and just reloads the models.
                ShowMainWindow(state.showOnFirstArrival, true);
                state.showOnFirstArrival = false;
            } else {
                const int current = host.deviceTable.currentDeviceIndex;
                // With a mouse already connected the selection stays. With current 0 and first new
                // 2, model 2 is reloaded; with both 0, nothing is reloaded unless a firmware
                // update is running.
                if (host.firmwareUpdateRunning || (firstNew >= 0 && firstNew != current)) {
                    if (TClassDevice* model = host.deviceTable.At(firstNew >= 0 ? firstNew : current))
                        model->RefreshFromStore(false);
                }
                UpdateStatusDisplay();
            }
        }
        // 4.3
        SendTickCount(-1);
        // 4.4
        SetShellHookActive(true, true);
    } else {
        // 5.
        SetShellHookActive(false, true);
        SetTrayPresence(-1);
        // Without an exit request this hides the window and reverts unsaved changes, but the
        // program keeps running.
        Close();
    }
    // 6.
    if (arrived || lost) {
        CheckForUpdates();
        if (TFormEdit* editor = Editor())
            editor->SetPresentDeviceTypes(DeviceTypeMask());
    }
    // Outside the condition above, since a node without access can come or go with no model
    // arriving or being lost. Unchanged results end there without a log line.
    CheckDeviceAccess();
}

void TForm1::HidCtrlDeviceData(HidDevice* device, quint8 reportId, const QByteArray& data)
{
    if (!state.startupDone || host.IsTerminating())
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        TClassDevice* model = host.deviceTable.At(i);
        // The first model that accepts the report ends the search. The pointer refers to the
        // caller's byte array and is valid only as long as that array.
        if (model && model->DispatchInputReport(device, reportId, static_cast<std::size_t>(data.size()), bytes))
            return;
    }
}

// Returns false with the selection untouched when the index is out of range or the device is not
// usable, so callers can go on to another one.
bool TForm1::SelectDevice(int index, bool force)
{
    // 1.
    if (index < 0 || index >= host.deviceTable.Count())
        return false;
    TClassDevice* model = host.deviceTable.At(index);
    if (!model || !model->IsAvailable(true))
        return false;
    // 2.
    bool changed = false;
    if (force || index != host.deviceTable.currentDeviceIndex) {
        // Set before the refresh calls, because UpdateStatusDisplay reads the current model from
        // the table.
        host.deviceTable.currentDeviceIndex = index;
        RefreshPageButtons();
        changed = true;
    }
    // 3.
    RefreshProfileCaptions();
    // Runs for an unchanged index too: SelectDevice(current, false) serves as a refresh that does
    // not reopen the page.
    UpdateStatusDisplay();
    // 4.
    if (changed)
        OpenPage(model->shownPage);
    return true;
}

bool TForm1::SelectNextDevice()
{
    const int count = host.deviceTable.Count();
    int i = host.deviceTable.currentDeviceIndex;
    for (int n = 0; n < count; ++n) {
        // Wraps at the end: with 3 entries and current 1 the order is 2, 0, 1. The current device
        // is tried last, so a single usable device selects itself. A current index of -1 starts at
        // 0.
        i = (i + 1 >= count || i + 1 < 0) ? 0 : i + 1;
        if (SelectDevice(i, false))
            return true;
    }
    return false;
}

bool TForm1::SelectPreviousDevice()
{
    const int count = host.deviceTable.Count();
    int i = host.deviceTable.currentDeviceIndex;
    for (int n = 0; n < count; ++n) {
        // Mirror of the above: with 3 entries, 0 steps to 2, and an index beyond the table, such
        // as 5, also lands on 2.
        i = (i - 1 < 0 || i - 1 >= count) ? count - 1 : i - 1;
        if (SelectDevice(i, false))
            return true;
    }
    return false;
}

// A false show means "leave the visibility alone", not "hide". force reloads the models even when
// the window is already visible.
void TForm1::ShowMainWindow(bool show, bool force)
{
    // 1.
    if (!state.startupDone || showBusy || !trayConfig->isEnabled())
        return;
    // Blocks re-entry: the wait below runs the event loop, where a device change or a tray click
    // could call this method again. Every exit from here on has to clear it.
    showBusy = true;
    // 2.
    if (!show)
        show = isVisible();
    // 3.
    ResetSkinHover();
    bool wasVisible = false;
    // 4.
    if (AnyModelPresent(false)) {
        // 5.
        if (force || !isVisible()) {
            if (!show && isVisible())
                hide();
            for (int i = 0; i < host.deviceTable.Count(); ++i) {
                if (TClassDevice* model = host.deviceTable.At(i))
                    model->RefreshFromStore(show);
            }
            // Forced, so the page is reopened on the reloaded data even though the index is the
            // same.
            if (SelectDevice(host.deviceTable.currentDeviceIndex, true))
                wasVisible = isVisible();
            else
                SelectNextDevice();
        }
        // 6.
        if (show) {
            if (isMinimized())
                showNormal();
            else
                this->show();
            update();
            BringToForeground();
            if (!wasVisible) {
                // Activation is granted by the window system later, and the news arrives only
                // through the event loop. The loop ends at once if the window is already in front.
                for (int waits = 0; !IsForeground() && !host.IsTerminating() && waits < kForegroundWaits;
                     ++waits) {
                    pumpEventsFor(kForegroundWaitMs);
                    // The last mouse can vanish during the wait; there is then no device left to
                    // select.
                    if (!AnyModelPresent(false)) {
                        showBusy = false;
                        return;
                    }
                }
                qCInfo(lcShell) << "main window opened, in front:" << IsForeground();
            }
            // Events handled during the wait may have made the current device unusable or outdated
            // the captions.
            SelectDevice(host.deviceTable.currentDeviceIndex, false);
        }
    }
    // 7.
    SendTickCount(-1);
    showBusy = false;
}

bool TForm1::IsForeground() const
{
    return isVisible() && isActiveWindow();
}

void TForm1::BringToForeground()
{
    if (IsForeground())
        return;
    // Only a request: the window system may delay or refuse the activation, which is why
    // ShowMainWindow waits.
    raise();
    activateWindow();
    if (isMinimized())
        showNormal();
    else
        show();
    // A window that blocks this one (an editor, a message) stays above it: hidden behind the main
    // window it could not be answered, and the main window would take no clicks.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && modal->isVisible()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TForm1::SetTrayPresence(int mode)
{
    const bool present = mode > 0 || (mode < 0 && AnyModelPresent(true));
    trayPresent = present;
    // Nothing changes without a usable normal icon; the unplugged look needs its own icon.
    if (!iconPlugged.isNull()) {
        const bool unplugged = !present && !iconUnplugged.isNull();
        setTrayLook(unplugged ? iconUnplugged : iconPlugged);
    }
    trayConfig->setEnabled(present);
    if (trayIcon)
        trayIcon->setToolTip(trayToolTip());
    qCDebug(lcShell) << "tray:" << (present ? "device" : "no device") << TrayIconState();
    if (!present)
        hide();
}

void TForm1::UpdateStatusDisplay()
{
    if (!mainSkin)
        return;
    const int present = PresentModelCount();
    TClassDevice* model = host.deviceTable.Current();
    FirmwareState fw;
    fw.anyPresent = present > 0;
    fw.version = model ? model->deviceVersion : -1;
    fw.physicallyOpen = model && model->IsOpen();
    fw.updateRunning = host.firmwareUpdateRunning;
    const QString firmware = QString::fromStdU16String(FirmwareText(fw));
    const QString program = QString::fromLatin1(kProgramVersion);
    const bool supported = !model || model->versionSupported;

    std::u16string name;
    if (model)
        model->GetDisplayName(name);
    const QString displayName = QString::fromStdU16String(name);

    const int page = model ? model->shownPage : -1;
    mainSkin->SetCaption(QStringLiteral("Page Caption"),
                         QString::fromStdU16String(host.Text(model ? model->GetPageCaptionTextId(page) : -1)));
    mainSkin->SetCaption(QStringLiteral("Device Caption1"), displayName);
    mainSkin->SetCaption(QStringLiteral("Device Caption"), displayName);
    const QString popup = QStringLiteral("Device Select Popup");
    if (supported)
        mainSkin->SetCaptionColors(popup, displayName, 0, 14, 0x808080, 0xC0C0C0, 0xFFFFFF, kFontBold,
                                   !mainSkin->IsEnabled(popup));
    else
        mainSkin->SetCaptionStyle(popup, displayName, 0, 14, kRed, kFontBold, !mainSkin->IsEnabled(popup));
    const QString versions = QStringLiteral("%1: %2, FW: %3")
                                 .arg(state.demoMode ? QStringLiteral("DEMO-SW") : QStringLiteral("SW"),
                                      program, firmware);
    mainSkin->SetCaption(QStringLiteral("SW/FW Version"), versions);
    mainSkin->SetCaption(QStringLiteral("HW Version"), QStringLiteral("FW: %1").arg(firmware));
    mainSkin->SetTextColor(QStringLiteral("HW Version"), supported ? kWhite : kRed, true);
    if (trayIcon)
        trayIcon->setToolTip(trayToolTip());  // it names the mouse shown
    const bool several = present > 1;
    mainSkin->SetEnabled(QStringLiteral("Next Device Page"), several);
    mainSkin->SetEnabled(QStringLiteral("Prev Device Page"), several);
    mainSkin->SetEnabled(popup, several);
    mainSkin->SetEnabled(QStringLiteral("Light Sync"), model && model->SupportsLightSync());
    RefreshUpdateButtons();
    if (model) {
        const std::u16string image = model->GetDeviceImageFile();
        if (!image.empty())
            mainSkin->ShowPicture(QStringLiteral("Device Image"), QString::fromStdU16String(host.skinsFolder),
                                  QString::fromStdU16String(image));
    }
    int notSupported = -1;
    if (model && model->firmwareMissing)
        notSupported = kTextFirmwareNeedsRepair;
    else if (!supported)
        notSupported = 265;
    else if (model && model->IsOpen() && model->hardwareError)
        notSupported = 284;
    QString warning = notSupported >= 0 ? QString::fromStdU16String(host.Text(notSupported)) : accessProblem;
    if (warning.isEmpty())
        warning = MissingX11Notice();
    mainSkin->SetCaption(QStringLiteral("Not Support Caption"), warning);
    qCDebug(lcShell).noquote() << QStringLiteral("status: %1 | %2 | FW: %3%4 | %5")
                                      .arg(displayName, versions, firmware,
                                           supported ? QString() : QStringLiteral(" (red)"), warning);
}

void TForm1::DeviceSelectPopupClick(TSkinButton* item)
{
    if (!deviceMenu)
        return;
    // Rebuilt on every click, so the menu follows the devices present now.
    deviceMenu->clear();
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        TClassDevice* model = host.deviceTable.At(i);
        if (!model || !model->IsAvailable(true))
            continue;
        std::u16string name;
        model->GetDisplayName(name);
        // The tag is the table index, not the menu position: with models 0 and 2 usable, the
        // second entry carries 2.
        AddMenuEntry(deviceMenu, QString::fromStdU16String(name), i);
    }
    // The chosen device may have gone while the menu was open; SelectDevice checks it again and
    // the next usable one takes its place.
    PopupAtItem(deviceMenu, item, [this](int tag) {
        if (!SelectDevice(tag, false))
            SelectNextDevice();
    });
}
