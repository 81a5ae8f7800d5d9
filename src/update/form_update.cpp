#include "update/form_update.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/modal_window.h"
#include "shell/control_factories.h"
#include "skin/skin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUpdateWindow, "qtx.update.window")

namespace {

const QString kListSkinFile = QStringLiteral("skin_update_hint.ini");
const QString kFirmwareSkinFile = QStringLiteral("skin_update_exe.ini");
// The item names are lookup keys into the skins, so each must match the skin's own spelling
// exactly, odd ones included.
const QString kTitle = QStringLiteral("Caption Title");
const QString kUpdate = QStringLiteral("Update");
const QString kDownload = QStringLiteral("Download");
const QString kCancel = QStringLiteral("Cancel");
const QString kExit = QStringLiteral("Exit");
const QString kClose = QStringLiteral("Close");
const QString kBrowse = QStringLiteral("Borwse");
const QString kPath = QStringLiteral("Caption Path");
const QString kFileName = QStringLiteral("local file name");
const QString kProgress = QStringLiteral("ProgressBar");
const QString kState = QStringLiteral("Caption State");
const QString kDownloadFileName = QStringLiteral("Caption Download FileName");
const QString kHint = QStringLiteral("Caption Hint");

constexpr int kTextUpdateTitle = 209;
constexpr int kTextBrowse = 211;
constexpr int kTextPath = 212;
constexpr int kTextClose = 213;
constexpr int kTextUpdateButton = 216;
constexpr int kTextDownloadButton = 217;
constexpr int kTextCancel = 82;
constexpr int kTextHint = 264;

constexpr int kInternalUpdateDelayMs = 100;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 255;
constexpr std::uint32_t kTransparent = 0xFFFFFF;
// Button captions: normal, over, down, disabled.
constexpr std::uint32_t kButtonNormal = 0xC0C0C0;
constexpr std::uint32_t kButtonOver = 0xFFFFFF;
constexpr std::uint32_t kButtonDown = 0xFFFFFF;
constexpr std::uint32_t kButtonDisabled = kDisabledCaptionColor;
constexpr int kLeft = -1;
constexpr int kCentred = 0;

QString RowName(int row)
{
    // Item names count from 1 while rows count from 0: row 0 is "DeviceSel1".
    return QStringLiteral("DeviceSel%1").arg(row + 1);
}

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

}  // namespace

// The file name box as FirmwareUpdate sees it.
class TFormUpdate::NameBox : public FirmwareNameBox {
public:
    // Borrows the edit box, which stays owned by the window as its Qt parent.
    explicit NameBox(CenterEdit* edit) : edit(edit) {}
    void SetText(const std::u16string& text) override { edit->setText(Q(text)); }
    std::u16string Text() const override { return edit->text().toStdU16String(); }
    void SetEnabled(bool enabled) override { edit->setEnabled(enabled); }
    void MoveCaretToEnd() override { edit->setCursorPosition(int(edit->text().size())); }
    void FocusIfPossible() override
    {
        // Focus is taken only while the box's own window is the active one, so the end of an
        // update does not pull the focus from another window.
        QWidget* window = edit->window();
        if (QApplication::activeWindow() == window && edit->isVisible() && edit->isEnabled())
            edit->setFocus();
    }

private:
    CenterEdit* edit;
};

TFormUpdate::TFormUpdate(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormUpdate"));
    setWindowModality(Qt::ApplicationModal);
    // -1 marks a row without a device. A used row holds the table index plus 1, so tests for a
    // device are "greater than 0".
    for (int& device : rowDevice_)
        device = -1;
    internalTimer_ = new QTimer(this);
    // One shot per showing: ShowUpdateWindow starts it in internal mode and the flash must not
    // repeat.
    internalTimer_->setSingleShot(true);
    internalTimer_->setTimerType(Qt::PreciseTimer);  // a coarse timer may end up to 5 % early
    internalTimer_->setInterval(kInternalUpdateDelayMs);
    connect(internalTimer_, &QTimer::timeout, this, [this] { internalUpdateTimer(); });

    // The read-only file name box: no selection on focus, no context menu.
    fileNameBox_ = new CenterEdit(this);
    fileNameBox_->setObjectName(QStringLiteral("UpdateFileName"));
    fileNameBox_->setReadOnly(true);
    fileNameBox_->setFrame(false);
    fileNameBox_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fileNameBox_->setContextMenuPolicy(Qt::NoContextMenu);
    fileNameBox_->hide();
    nameBox_ = std::make_unique<NameBox>(fileNameBox_);
}

TFormUpdate::~TFormUpdate()
{
    if (loop_)
        loop_->exit(kResultCancel);
    destroySkins();
}

void TFormUpdate::setServices(Services services)
{
    services_ = std::move(services);
}

QString TFormUpdate::text(int index) const
{
    // Without a host the captions are empty instead of failing.
    return services_.host ? Q(services_.host->Text(index)) : QString();
}

TClassDevice* TFormUpdate::currentDevice() const
{
    return services_.host ? services_.host->deviceTable.Current() : nullptr;
}

QString TFormUpdate::UpdateRowText(TClassDevice& device)
{
    std::u16string name;
    device.GetDisplayName(name);
    // Gives for example "Name(Description, V: 1.05)". arg works on the literal part alone, so a
    // percent sign in the device name is left as it is.
    return Q(name) + QStringLiteral("(%1, V: %2)")
                         .arg(Q(device.GetFirmwareFileDescription()), Q(VersionText(device.firmwareVersion)));
}

// ---- the update check ---------------------------------------------------------------------------

bool TFormUpdate::CheckForUpdates()
{
    // The check follows every arrival and loss, after which the main window may have come to the
    // front: the modal window stays in front of it.
    if (isVisible())
        raise();
    // runUpdate sets updateRunning_ while it flashes its devices, so the marks and the count are
    // not touched by devices that come and go meanwhile.
    if (updateRunning_ || !services_.host)
        return false;
    DeviceTable& table = services_.host->deviceTable;
    int count = 0;
    for (int i = 0; i < table.Count(); ++i) {
        TClassDevice* device = table.At(i);
        if (!device)
            continue;
        // An open device that supports updating is offered one when it reports no supported
        // version, or an older one than the built-in image: 0x0102 against 0x0105 is offered,
        // 0x0105 against 0x0105 is not.
        if (!device->updateOffered && device->IsOpen() && device->SupportsFirmwareUpdate()
            && (!device->versionSupported || device->deviceVersion < device->firmwareVersion)) {
            // The mark is only set here, never taken back, so a device marked earlier stays in the
            // count even if the conditions no longer hold.
            device->updateOffered = true;
            qCInfo(lcUpdateWindow) << "firmware update offered to device" << i << "version" << Qt::hex
                                   << device->deviceVersion;
        }
        if (device->updateOffered)
            ++count;
    }
    if (services_.setUpdateCount)
        services_.setUpdateCount(count);
    return true;
}

// Puts a line break before each row text, so a non-empty result starts with one and can be
// appended straight to a heading. No offered device gives an empty string.
QString TFormUpdate::DescribeUpdates() const
{
    QString description;
    if (!services_.host)
        return description;
    DeviceTable& table = services_.host->deviceTable;
    for (int i = 0; i < table.Count(); ++i) {
        TClassDevice* device = table.At(i);
        if (device && device->updateOffered)
            description += QLatin1Char('\n') + UpdateRowText(*device);
    }
    return description;
}

bool TFormUpdate::IsUpdateWindowVisible() const
{
    return isVisible();
}

// ---- showing the window -------------------------------------------------------------------------

void TFormUpdate::destroySkins()
{
    // The progress target may point at one of these skins, so it is cleared along with them. Null
    // pointers are how the rest of the class sees that the skins are gone, and deleting null makes
    // a repeated call harmless.
    delete listSkin_;
    listSkin_ = nullptr;
    delete firmwareSkin_;
    firmwareSkin_ = nullptr;
    targetSkin_ = nullptr;
}

int TFormUpdate::ShowUpdateWindow(bool autoMode, bool internal)
{
    if (loop_ || !services_.host)
        return kResultCancel;  // modal: calls do not nest
    DeviceHost& host = *services_.host;

    // 1.
    internalMode_ = internal;
    internalTimer_->stop();
    host.SetModal(true);
    ControlFactories::HideFloatingControls(this);
    if (services_.shellHook)
        services_.shellHook(false);
    if (services_.mainFont)
        setFont(services_.mainFont());

    // 2. Both screens, or nothing at all.
    destroySkins();
    const QString folder = Q(host.skinsFolder);
    const auto handler = [this](TSkin* skin, TSkinButton* item) { itemClicked(skin, item); };
    listSkin_ = LoadSkin(folder, kListSkinFile, this, nullptr, handler);
    firmwareSkin_ = LoadSkin(folder, kFirmwareSkinFile, this, nullptr, handler);
    if (!listSkin_ || !firmwareSkin_) {
        qCWarning(lcUpdateWindow) << "update window skins cannot be built from" << folder;
        destroySkins();
        if (services_.shellHook)
            services_.shellHook(true);
        host.SetModal(false);
        return kResultCancel;
    }
    const QString fontFamily = font().family();
    listSkin_->SetFont(fontFamily, 1, false);
    firmwareSkin_->SetFont(fontFamily, 1, false);

    // 3. The screen.
    bool anyOffered = false;
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* device = host.deviceTable.At(i); device && device->updateOffered)
            anyOffered = true;
    }
    const bool firmware = (autoMode || !internal) ? !anyOffered : true;
    listWasEmpty_ = firmwareScreen_ = firmware;

    // 4. The list screen; it sizes and shapes the window.
    const QRect main = services_.mainWindowRect ? services_.mainWindowRect() : QRect();
    listSkin_->PlaceWindow(main.left(), main.top(), main.left() + main.width(), main.top() + main.height(),
                           true, kTransparent);
    listSkin_->SetCaptionStyle(kTitle, text(kTextUpdateTitle), kCentred, 18, kWhite, kFontBold, true, false, true);
    for (const auto& [name, id] : {std::pair{kCancel, kTextCancel}, std::pair{kUpdate, kTextUpdateButton},
                                   std::pair{kDownload, kTextDownloadButton}}) {
        listSkin_->SetCaptionColors4(name, text(id), kCentred, 14, kButtonNormal, kButtonOver, kButtonDown,
                                     kButtonDisabled, kFontBold);
    }
    for (int row = 0; row < kRows; ++row) {
        const QString name = RowName(row);
        listSkin_->SetVisible(name, false);
        listSkin_->MakeToggle(name, -1);
        listSkin_->SetDrawWhenHidden(name, true);
        listSkin_->SetCaptionColors4(name, QString(), kLeft, 12, kButtonNormal, kButtonOver, kButtonDown,
                                     kButtonDisabled, kFontBold, false, false, true);
        rowDevice_[row] = -1;
    }
    int row = 0;
    for (int i = 0; i < host.deviceTable.Count() && row < kRows; ++i) {
        TClassDevice* device = host.deviceTable.At(i);
        if (!device || !device->updateOffered)
            continue;
        const QString name = RowName(row);
        listSkin_->SetCaption(name, UpdateRowText(*device));
        listSkin_->SetVisible(name, true);
        listSkin_->SetChecked(name, !device->updateRowUnchecked);
        rowDevice_[row] = 1 + i;
        ++row;
    }
    applyEnablingRule();
    listSkin_->RedrawItems();

    // 5. The firmware screen.
    TSkin& fw = *firmwareSkin_;
    fw.SetCaptionStyle(kTitle, QString(), kCentred, 18, kWhite, kFontBold, true, false, true);
    fw.SetCaptionStyle(kPath, text(kTextPath), kLeft, 12, kWhite, kFontBold, true, false, true);
    fw.SetCaptionColors4(kClose, text(kTextClose), kCentred, 14, kButtonNormal, kButtonOver, kButtonDown,
                         kButtonDisabled, kFontBold);
    fw.SetCaptionColors4(kBrowse, text(kTextBrowse), kCentred, 14, kButtonNormal, kButtonOver, kButtonDown,
                         kButtonDisabled, kFontBold);
    fw.SetCaptionStyle(kFileName, QString(), kLeft, 12, kWhite, kFontBold, false, false, false);
    fw.SetCaptionStyle(kProgress, QString(), kCentred, 9, kWhite, kFontBold);
    fw.MakeProgress(kProgress, 0, 100, 0, 100, true, false);
    fw.SetEnabled(kProgress, false);
    fw.SetCaptionStyle(kState, QString(), kLeft, 12, kWhite, kFontBold, true, false, true);
    fw.SetCaptionStyle(kDownloadFileName, QString(), kCentred, 12, kWhite, kFontBold, true, false, true);
    fw.SetCaptionStyle(kHint, text(kTextHint), kCentred, 18, kRed, kFontBold, true, true, true);
    fw.SetDrawWhenHidden(kHint, true);
    fw.RedrawItems();

    // 6.
    prepareScreen(firmware ? firmwareSkin_ : listSkin_);
    // 7.
    if (internalMode_)
        internalTimer_->start();

    // 8. The title is for the window list and the desktop's tools; the skin draws its own.
    setWindowTitle(text(kTextUpdateTitle));
    qCInfo(lcUpdateWindow) << "update window shown:" << (firmware ? "firmware screen" : "list screen")
                           << (internalMode_ ? "(current device)" : "");
    const int result = RunModalWindow(this, loop_, [this] { emit windowShown(); });
    internalTimer_->stop();
    fileNameBox_->hide();
    destroySkins();
    if (services_.shellHook)
        services_.shellHook(true);
    host.SetModal(false);
    return result;
}

// Brings one screen to the front and, for the firmware screen, resets its texts and buttons for a
// new run. A null skin changes nothing.
void TFormUpdate::prepareScreen(TSkin* skin)
{
    if (!skin)
        return;
    ControlFactories::HideFloatingControls(this);
    skin->BringToFront();
    // The list screen was set up completely in ShowUpdateWindow and needs no reset here.
    if (skin != firmwareSkin_) {
        firmwareScreen_ = false;
        return;
    }
    firmwareScreen_ = true;
    skin->SetCaption(kTitle, text(kTextUpdateTitle));
    skin->SetCaption(kDownloadFileName, QString());
    // Coming from the list means a flash is about to start, so both exits are locked until
    // runUpdate enables them at its end. When the firmware screen was the first one, the user may
    // leave at once.
    skin->SetEnabled(QStringList{kClose, kExit}, listWasEmpty_);
    // Browsing is offered only when the window opened on this screen by itself; in internal mode
    // the built-in image is used instead.
    skin->SetEnabled(kBrowse, listWasEmpty_ && !internalMode_);
    skin->SetVisible(kHint, true);
    skin->SetTextColor(kHint, kRed, true);
    fileNameBox_->clear();
    fileNameBox_->setCursorPosition(0);
    if (services_.controls)
        services_.controls->PlaceControlOnItemPixel(skin, kFileName, fileNameBox_, true, 2, 2);
    // The real edit control must lie above the skin that was just brought to the front, or it
    // would be covered.
    fileNameBox_->raise();
}

// Enables the update button when at least one listed device is offered and ticked. Has to be
// called after each change of the rows or their ticks.
void TFormUpdate::applyEnablingRule()
{
    if (!listSkin_ || !services_.host)
        return;
    bool selected = false;
    for (int row = 0; row < kRows; ++row) {
        // The device is looked up anew each time and may be null by now, which counts as not
        // selected.
        TClassDevice* device = rowDevice_[row] > 0 ? services_.host->deviceTable.At(rowDevice_[row] - 1) : nullptr;
        if (device && device->updateOffered && !device->updateRowUnchecked)
            selected = true;
    }
    listSkin_->SetEnabled(kUpdate, selected);
    // No model fetches its firmware from elsewhere: "Download" stays disabled.
    listSkin_->SetEnabled(kDownload, false);
}

// ---- events -------------------------------------------------------------------------------------

void TFormUpdate::itemClicked(TSkin* skin, TSkinButton* item)
{
    if (!item || !services_.host)
        return;
    const QString& name = item->name;
    for (int row = 0; row < kRows; ++row) {
        // Row names count only on the list skin. The button names further down are accepted from
        // either skin.
        if (skin == listSkin_ && name == RowName(row)) {
            if (rowDevice_[row] > 0) {
                // The tick is read back from the skin and stored inverted in the device, where
                // applyEnablingRule and runUpdate look for it.
                if (TClassDevice* device = services_.host->deviceTable.At(rowDevice_[row] - 1))
                    device->updateRowUnchecked = !listSkin_->IsChecked(name);
            }
            applyEnablingRule();
            return;
        }
    }
    if (name == kUpdate) {
        // The button state is asked again, so a click on a disabled button starts nothing.
        if (listSkin_ && listSkin_->IsEnabled(kUpdate))
            runUpdate();
    } else if (name == kBrowse) {
        browse();
    } else if (name == kCancel || name == kExit || name == kClose) {
        finish(kResultCancel);
    }
}

// Flashes the current device with a file the user picks. Buttons are locked during the procedure
// and the offers are checked again afterwards.
void TFormUpdate::browse()
{
    TClassDevice* device = currentDevice();
    if (flashing_ || !firmwareSkin_ || !device || !device->SupportsFirmwareUpdate())
        return;
    TSkin& fw = *firmwareSkin_;
    // prepareScreen may have disabled this button, so the earlier state is put back later instead
    // of simply enabling it.
    const bool browseWasEnabled = fw.IsEnabled(kBrowse);
    fw.SetEnabled(QStringList{kBrowse, kClose, kExit}, false);
    // Set before the file dialog opens, so the window cannot be closed and no other flash can
    // start while the user is still choosing.
    flashing_ = true;
    // The user picks the file and confirms it (the procedure asks for every file from the dialog).
    FirmwareUpdate(*services_.host, device, nameBox_.get(), false, false, kProgress.toStdU16String(),
                   kState.toStdU16String(), firmwareSkin_, *this);
    flashing_ = false;
    // The download handles events, during which the skins may have been destroyed. fw would then
    // refer to a deleted object, so the member is tested before fw is used again.
    if (!firmwareSkin_)
        return;
    fw.SetEnabled(QStringList{kClose, kExit}, true);
    fw.SetEnabled(kBrowse, browseWasEnabled);
    CheckForUpdates();
}

// Flashes the built-in image to every offered and ticked device in turn, without a question for
// each. The result of one device is not looked at, so a failure does not keep the next one from
// its turn.
void TFormUpdate::runUpdate()
{
    if (flashing_ || !firmwareSkin_ || !services_.host)
        return;
    DeviceHost& host = *services_.host;
    // 1.
    prepareScreen(firmwareSkin_);
    // 2.
    SetProgressTarget(firmwareSkin_, kState.toStdU16String(), kProgress.toStdU16String());
    // Has to run before updateRunning_ is set, since the check returns early once it is.
    CheckForUpdates();
    updateRunning_ = true;
    flashing_ = true;
    // 3. The devices to flash are chosen now: flashing one may attach or release others.
    std::vector<TClassDevice*> chosen;
    // Walks the device table and not the visible rows, so the marks and ticks held by the devices
    // decide.
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        TClassDevice* device = host.deviceTable.At(i);
        if (device && device->updateOffered && !device->updateRowUnchecked)
            chosen.push_back(device);
    }
    for (TClassDevice* device : chosen) {
        // The skins may have gone during the previous download; without them the remaining devices
        // are not started.
        if (!firmwareSkin_)
            break;
        // Names the device now being flashed, as the file name box shows only the file.
        firmwareSkin_->SetCaption(kDownloadFileName, UpdateRowText(*device));
        FirmwareUpdate(host, device, nameBox_.get(), false, true, kProgress.toStdU16String(),
                       kState.toStdU16String(), firmwareSkin_, *this);
        // The hex lines are needed only for the flash that has just ended, so they are dropped
        // before the next device.
        device->firmwareHexLines.clear();
        // FirmwareUpdate clears the target after a download. It is set again so that state texts
        // arriving between two devices still reach the screen.
        SetProgressTarget(firmwareSkin_, kState.toStdU16String(), kProgress.toStdU16String());
    }
    // 4.
    flashing_ = false;
    // Must be false before the check below, or the count would not be brought up to date.
    updateRunning_ = false;
    CheckForUpdates();
    if (firmwareSkin_)
        firmwareSkin_->SetEnabled(QStringList{kClose, kExit}, true);
    ClearProgressTarget();
}

// Starts the flash of the current device by itself shortly after an internal showing. The built-in
// image is used, and the user is asked first.
void TFormUpdate::internalUpdateTimer()
{
    internalTimer_->stop();
    // The program may be ending, the skins may be gone, or a flash begun by hand may already be
    // running; in each case the timer does nothing.
    if ((services_.terminating && services_.terminating()) || !firmwareSkin_ || flashing_)
        return;
    TClassDevice* device = currentDevice();
    TSkin& fw = *firmwareSkin_;
    const bool browseWasEnabled = fw.IsEnabled(kBrowse);
    fw.SetEnabled(QStringList{kClose, kExit, kBrowse}, false);
    int result = kFirmwareUpdateNoFile;
    if (device) {
        std::u16string name;
        device->GetDisplayName(name);
        fw.SetCaption(kDownloadFileName, Q(name) + QStringLiteral("(V: %1)").arg(Q(VersionText(device->firmwareVersion))));
    }
    flashing_ = true;
    // A null device is passed on as well: the procedure returns kFirmwareUpdateNoFile for it, and
    // the window then closes below.
    result = FirmwareUpdate(*services_.host, device, nameBox_.get(), true, true, kProgress.toStdU16String(),
                            kState.toStdU16String(), firmwareSkin_, *this);
    // Has to be reset before finish is called, which does nothing while a flash is running.
    flashing_ = false;
    if (!firmwareSkin_)
        return;
    // After a flash that ran, the window stays open so the user can read the final state and close
    // it.
    fw.SetEnabled(QStringList{kClose, kExit}, true);
    fw.SetEnabled(kBrowse, browseWasEnabled);
    CheckForUpdates();
    // Nothing was flashed (declined, bad file, no device): the window has no more to do.
    if (result != kFirmwareUpdateRan)
        finish(kResultCancel);
}

// The one way in which clicks, the timer and closing end the modal loop; the result becomes the
// return value of ShowUpdateWindow. Without a running loop, or during a flash, the call is
// ignored.
void TFormUpdate::finish(int result)
{
    if (loop_ && !flashing_)
        loop_->exit(result);
}

void TFormUpdate::closeEvent(QCloseEvent* event)
{
    // A flash is never cut off by closing the window (the program closing its windows, or the
    // window manager).
    if (flashing_) {
        event->ignore();
        return;
    }
    // Ends the loop as well, since closing the widget alone would leave ShowUpdateWindow waiting.
    finish(kResultCancel);
    QWidget::closeEvent(event);
}

// ---- what FirmwareUpdate asks of the window -----------------------------------------------------

std::u16string TFormUpdate::ChooseFirmwareFile(const std::u16string& filter)
{
    // An empty name reads as a cancelled dialog, so without a chooser the procedure ends with no
    // file.
    if (!services_.chooseFile)
        return {};
    return services_.chooseFile(Q(filter)).toStdU16String();
}

int TFormUpdate::ShowMessage(const std::u16string& skinFile, const std::u16string& caption,
                             const std::u16string& message)
{
    if (!services_.showMessage)
        return kResultCancel;
    // The service takes the message before the caption, the reverse of this method's own order.
    return services_.showMessage(Q(skinFile), Q(message), Q(caption));
}

void TFormUpdate::SetMainWindowEnabled(bool enabled)
{
    if (services_.setMainWindowEnabled)
        services_.setMainWindowEnabled(enabled);
}

void TFormUpdate::SetProgressTarget(TSkin* skin, const std::u16string& stateItem,
                                    const std::u16string& progressItem)
{
    // The skin is only borrowed. destroySkins resets the pointer, and while it is null the
    // progress calls below leave the screen alone.
    targetSkin_ = skin;
    targetState_ = Q(stateItem);
    targetProgress_ = Q(progressItem);
}

void TFormUpdate::ClearProgressTarget()
{
    targetSkin_ = nullptr;
    targetState_.clear();
    targetProgress_.clear();
}

void TFormUpdate::ProgressRange(int min, int max, int pos)
{
    // Progress may be reported when no target is set; it is then dropped.
    if (targetSkin_)
        targetSkin_->SetProgressRange(targetProgress_, min, max, pos);
}

void TFormUpdate::ProgressPos(int pos)
{
    if (targetSkin_)
        targetSkin_->SetProgressPos(targetProgress_, pos);
}

void TFormUpdate::ProgressDone()
{
    if (!targetSkin_)
        return;
    // Fills the bar by its own maximum, so it ends full whatever range was set: with a range of 0
    // to 240 the position becomes 240.
    if (TSkinButton* item = targetSkin_->FindItem(targetProgress_))
        targetSkin_->SetProgressPos(targetProgress_, item->progMax);
}

void TFormUpdate::ShowStateText(const std::u16string& stateText)
{
    if (targetSkin_)
        targetSkin_->SetCaption(targetState_, Q(stateText));
    // The text is logged even without a target, so the course of an update can be followed when
    // nothing is shown.
    qCInfo(lcUpdateWindow).noquote() << "state:" << Q(stateText);
}

void TFormUpdate::ShowStateTextId(int id)
{
    // Looks the text up in the host and takes the same path as a ready text; without a host it
    // shows an empty one.
    ShowStateText(services_.host ? services_.host->Text(id) : std::u16string());
}
