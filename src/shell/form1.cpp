#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "platform/hid/hid_controller.h"
#include "platform/ui/dark_palette.h"
#include "platform/ui/skin_image.h"
#include "platform/ui/skin_scroll_bar.h"
#include "platform/x11/text_typer.h"
#include "shell/button_menu.h"
#include "platform/x11/window_watcher.h"
#include "shell/control_factories.h"
#include "shell/shell_texts.h"
#include "shell/tray_icon_files.h"
#include "shell/language_menu.h"
#include "shell/popup_menus.h"
#include "skin/skin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

Q_LOGGING_CATEGORY(lcShell, "qtx.shell", QtInfoMsg)

namespace {

// The page shown is the only page of all models that is visible: a hidden page keeps no picture.
void ShowPageAlone(DeviceHost& host, TSkin* page)
{
    for (int i = 0; i < host.deviceTable.Count(); ++i)
        if (const TClassDevice* model = host.deviceTable.At(i))
            for (TSkin* other : model->pages)
                if (other && other != page && other->image())
                    other->image()->hide();
    if (page->image())
        page->image()->show();
    page->BringToFront();
}

}  // namespace

TForm1::TForm1(DeviceHost& host, StartUpState& state, TForm1Lifecycle* lifecycle)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), host(host), state(state),
      lifecycle(lifecycle)
{
    setObjectName(QStringLiteral("TForm1"));
    host.mainWindow = this;
    host.setBusy = [this](bool busy) { SetBusy(busy); };
    // The models reach their page skins through these.
    host.pageOps.show = [&host](TSkin* page) { ShowPageAlone(host, page); };
    host.pageOps.destroy = [](TSkin* page) { delete page; };
    host.pageOps.relayout = [](TSkin* page) { page->RedrawItems(QString(), true); };
    host.pageOps.setFont = [](TSkin* page, const std::u16string& fontName, int charset) {
        page->SetFont(QString::fromStdU16String(fontName), charset, true);
    };

    // 1. Firmware-update host state.
    host.ClearFirmwareUpdateState();
    // 2. Interface enabled; tray mouse handling and "Check Update" off until the post-window start.
    uiEnabled = true;
    buildTrayMenu();
    trayMouseEnabled = false;
    trayCheckUpdate->setEnabled(false);
    // 3./4. No run-time controls exist yet; no message filter to open on this platform.
    // 5. Folders: computed by the application before the window is made (device host).
    // 6. Language menu and the popup menus' look; 7. the list boxes' scroll-bar bitmap.
    setUpLanguage();
    SetScrollBarBitmap(QString::fromStdU16String(host.skinsFolder) + QStringLiteral("ScrollBar.bmp"));
    controls = std::make_unique<ControlFactories>(this);
    setUpButtonMenu();
    createWindowWatcher();
    // 8. Tray icons from the program folder.
    loadTrayIcons();

    if (HidController* controller = host.hidController) {
        connect(controller, &HidController::deviceChange, this, [this] { HidCtrlDeviceChange(); });
        connect(controller, &HidController::deviceData, this,
                [this](HidDevice* d, quint8 id, const QByteArray& data) { HidCtrlDeviceData(d, id, data); });
    }

    // 9. Start-up.
    if (host.IsTerminating() || !lifecycle || !lifecycle->StartUp(*this))
        return;
    // 9.1 The tray menu shows the configuration entry, a separator and the exit entry.
    trayCheckUpdate->setVisible(false);
    traySeparatorTop->setVisible(false);
    // 9.2-9.3 Dialog defaults.
    // The user's files are in the home folder, not among the program's or its settings.
    if (profileOpenFolder.isEmpty())
        profileOpenFolder = QDir::homePath() + QLatin1Char('/');
    if (profileSaveFolder.isEmpty())
        profileSaveFolder = profileOpenFolder;
    firmwareDefaultExt = QStringLiteral(".HEX");
    firmwareFilter = QStringLiteral("Hex file|*") + firmwareDefaultExt;
    // 9.7
    state.mainInitialised = true;
}

TForm1::~TForm1()
{
    // FormDestroy, in this order: hooks off, skins destroyed, user data purged when asked, device
    // table cleared, semaphore closed, icons freed.
    SetKeyboardHook(false);
    SetShellHookActive(false, false);
    DestroySkins();
    if (state.purgeOnExit && lifecycle)
        lifecycle->PurgeUserData();
    host.deviceTable.ClearDeviceTable();
    if (lifecycle)
        lifecycle->CloseSemaphore();
    if (trayIcon)
        trayIcon->hide();
    iconPlugged = QIcon();
    iconUnplugged = QIcon();
    if (host.mainWindow == this)
        host.mainWindow = nullptr;
    host.setBusy = nullptr;
}

void TForm1::buildTrayMenu()
{
    trayMenu = std::make_unique<QMenu>();
    UseSkinDarkPalette(trayMenu.get());
    trayConfig = trayMenu->addAction(QString::fromStdU16String(host.Text(5)));
    trayMenu->setDefaultAction(trayConfig);
    traySeparatorTop = trayMenu->addSeparator();
    traySeparatorTop->setVisible(false);
    trayCheckUpdate = trayMenu->addAction(QString::fromStdU16String(host.Text(214)));
    trayCheckUpdate->setVisible(false);
    traySeparator = trayMenu->addSeparator();
    addAutostartEntry();
    trayExit = trayMenu->addAction(QString::fromStdU16String(host.Text(6)));
    // Busy mode locks the menu: a long device operation (a flash) must not be cut off by it.
    connect(trayConfig, &QAction::triggered, this, [this] {
        if (!TrayLocked())
            ConfigClick();
    });
    // CheckUpdateClick: nothing while the update window is open.
    connect(trayCheckUpdate, &QAction::triggered, this, [this] {
        if (!TrayLocked() && !(otherWindows[3] && otherWindows[3]->isVisible()))
            CheckForUpdates();
    });
    connect(trayExit, &QAction::triggered, this, [this] {
        if (!TrayLocked())
            ExitClick();
    });
}

void TForm1::loadTrayIcons()
{
    // The program folder; an installed program keeps its icons beside its skins folder.
    const QString folder = TrayIconFolder(state.programFolder, QString::fromStdU16String(host.skinsFolder));
    const QString unplugged = folder + QStringLiteral("IconUnplug.ico");
    if (QFileInfo::exists(unplugged))
        iconUnplugged = LoadTrayIconFile(unplugged);
    const QString plugged = folder + QStringLiteral("Icon.ico");
    if (QFileInfo::exists(plugged)) {
        iconPlugged = LoadTrayIconFile(plugged);
        if (!iconPlugged.isNull() && !iconPlugged.availableSizes().isEmpty())
            QApplication::setWindowIcon(iconPlugged);
    }
}

void TForm1::SetToolWindow(bool on)
{
    const Qt::WindowFlags base = Qt::FramelessWindowHint;
    setWindowFlags(base | (on ? Qt::Tool : Qt::Window));
}

bool TForm1::IsToolWindow() const
{
    return (windowFlags() & Qt::WindowType_Mask) == Qt::Tool;
}

void TForm1::EnableTrayAfterStart()
{
    trayCheckUpdate->setEnabled(true);
    trayMouseEnabled = true;
}

void TForm1::ConfigClick()
{
    ShowMainWindow(true, false);
}

void TForm1::CoolTrayIcon1DblClick()
{
    if (!trayMouseEnabled)
        return;
    if (trayConfig->isEnabled())
        ConfigClick();
    else if (state.startupDone && !AnyModelPresent(false))
        ShowNoMouseNotice();
}

void TForm1::ShowNoMouseNotice()
{
    // Asked for the window with no mouse to show it for: say so, and why when a mouse is there
    // but cannot be opened.
    if (!actions.showNotice)
        return;
    QString details;
    const bool denied = !FindAccessProblem(&details).isEmpty();
    const auto text = [this](int index) { return QString::fromStdU16String(host.Text(index)); };
    qCInfo(lcShell) << "no mouse to show" << (denied ? "(one cannot be opened)" : "");
    actions.showNotice(QLatin1String(kMessageHintSkin), text(denied ? kTextMouseNotOpened : kTextNoMouseFound),
                       denied ? details : text(kTextNoMouseHint));
}

void TForm1::ExitClick()
{
    exitRequested = 1;
    Close();
}

bool TForm1::FormClose()
{
    SetKeyboardHook(false);
    // An open popup menu goes with the window: a choice made later would change the settings
    // that are discarded below.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    CloseAllWindows(false);
    const bool exiting = exitRequested != 0;
    if (!exiting)
        hide();
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* device = host.deviceTable.At(i))
            device->RevertChanges(exiting);
    }
    return exiting;
}

void TForm1::Close()
{
    if (closing)
        return;
    if (!FormClose())
        return;
    closing = true;
    hide();
    qCInfo(lcShell) << "main window closed; the program ends";
    host.SetTerminating(true);
    QCoreApplication::quit();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // The window system's close goes the same way as the program's own.
    e->ignore();
    Close();
}

void TForm1::SetOtherWindows(QWidget* setup, QWidget* hint, QWidget* edit, QWidget* update)
{
    otherWindows[0] = setup;
    otherWindows[1] = hint;
    otherWindows[2] = edit;
    otherWindows[3] = update;
}

void TForm1::CloseAllWindows(bool mainToo)
{
    if (mainToo) {
        Close();
        return;
    }
    for (QWidget* w : otherWindows) {
        if (w)
            w->close();
    }
}
