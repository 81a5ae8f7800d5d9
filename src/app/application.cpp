#include "app/application.h"
#include "skin/skin_accessible.h"

#include "app/app_folders.h"
#include "app/command_line.h"
#include "app/start_read_ahead.h"
#include "app/startup_message.h"
#include "device/class_device.h"
#include "device/k27/k27_pages.h"
#include "dialogs/form_edit.h"
#include "dialogs/form_hint.h"
#include "formats/lang/notice_texts.h"
#include "macro/form_setup.h"
#include "platform/files/atomic_file.h"
#include "platform/hid/hidraw_controller.h"
#include "platform/files/user_files.h"
#include "platform/memory/release_memory.h"
#include "platform/pointer/pointer_settings.h"
#include "platform/ui/window_message.h"
#include "platform/wayland/wayland_key_names.h"
#include "platform/x11/x11_key_names.h"
#include "platform/x11/x11_session.h"
#include "shell/autostart.h"
#include "shell/button_menu.h"
#include "shell/control_factories.h"
#include "shell/tray_icon_files.h"
#include "skin/skin_files.h"
#include "update/firmware_file_dialog.h"
#include "update/form_update.h"

#include "build_config.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

Q_LOGGING_CATEGORY(lcApp, "qtx.app")

namespace {

constexpr int kCloseWaitMs = 10000;
constexpr int kCloseReplyMs = 3000;  // the running instance answers from its event loop
constexpr int kShowPauseMs = 200;
constexpr int kReleaseAfterStartMs = 2000;  // the first window has been shown and painted
constexpr int kNoticeRetryMs = 1000;

// User files the shell keeps in the configuration folder.
const char* const kUserFiles[] = {"config_main.ini", "lightSyncData.bin", "customDefineColor.txt",
                                  "macro.qel"};

std::string instanceName()
{
    return kInstanceName;
}

// The button-function menu's editor and the notices of the menu and the assignment pages (none:
// all dropped).
void WireButtonMenu(TForm1& form, TFormEdit* edit, TFormHint* hint)
{
    ButtonFunctionMenu::Services& services = form.ButtonMenu().services();
    services.editProgramOrText = nullptr;
    services.showMessage = nullptr;
    form.actions.showHint = nullptr;
    form.actions.showNotice = nullptr;
    if (!edit || !hint)
        return;
    form.actions.showHint = [hint](const QString& skinFile, const QString& message) {
        hint->ShowMessageWindow(skinFile, message, QString(), QString());
    };
    form.actions.showNotice = [hint](const QString& skinFile, const QString& message, const QString& message2) {
        hint->ShowMessageWindow(skinFile, message, QString(), message2);
    };
    services.editProgramOrText = [edit](const QString& skinFile, QString& value, const QString& title,
                                        const QString& hint1, const QString& hint2,
                                        ButtonFunctionMenu::TextCheck check) {
        const int result = edit->EditProgramOrText(skinFile, QString(), value, title, hint1, hint2,
                                                   std::move(check));
        if (result == TFormEdit::kResultOk)
            value = edit->PathText();
        return result;
    };
    services.showMessage = [hint](const QString& skinFile, const QString& title, const QString& message,
                                  const QString& message2) {
        hint->ShowMessageWindow(skinFile, message, title, message2);
    };
}

}  // namespace

Application::Application(const QStringList& arguments) : arguments(arguments)
{
    controller = std::make_unique<HidrawController>();
    host.hidController = controller.get();
    // Stands for the application window handle in messages the program posts to itself.
    host.appToken = static_cast<std::intptr_t>(QRandomGenerator::system()->generate64() | 1u);
    host.showMessage = [this](const std::u16string& text) {
        ShowMessage(QString::fromStdU16String(text));
    };
    host.buildPages = BuildModelPages;
    host.deferHiddenPages = true;
    host.deferredPagesFailed = [this] { failStart(QStringLiteral("Application Init Fail!!")); };
    pointerSettings = CreatePointerSettings();
    host.pointerSettings = pointerSettings.get();

    const AppFolders folders = ResolveFolders(QCoreApplication::applicationDirPath(),
                                              InstallDataFolder(QCoreApplication::applicationDirPath()),
                                              qEnvironmentVariable("XDG_CONFIG_HOME"));
    state.programFolder = folders.programFolder;
    state.documentationFile = DocumentationFile(QCoreApplication::applicationDirPath());
    host.skinsFolder = folders.skinsFolder.toStdU16String();
    host.configFolder = folders.configFolder.toStdU16String();
    configIsXdg = folders.configIsXdg;
    unusableConfigFolder = folders.unusableConfigFolder;
    // A user file that cannot be read, or a folder that cannot be written, is told once, in the
    // message window once the windows exist.
    SetUserFileNoticeHandler([this](UserFileNotice notice, const std::filesystem::path& path) {
        fileNotices.emplace_back(notice, QString::fromStdString(path.string()));
        qCWarning(lcApp).noquote() << (notice == UserFileNotice::Unreadable ? "cannot read" : "cannot write into")
                                   << QString::fromStdString(path.string())
                                   << (notice == UserFileNotice::FolderPassedOver ? "- the settings go to" : "- left as it is")
                                   << (notice == UserFileNotice::FolderPassedOver ? QString::fromStdU16String(host.configFolder) : QString());
        QTimer::singleShot(0, noticeTimers.get(), [this] { showFileNotices(); });
    });
}

void Application::showFileNotices()
{
    if (fileNotices.empty() || !hintWindow || !state.startupDone || host.IsTerminating())
        return;
    // Not over another message or during a flash: a little later.
    if (hintWindow->isVisible() || host.firmwareUpdateRunning) {
        QTimer::singleShot(kNoticeRetryMs, noticeTimers.get(), [this] { showFileNotices(); });
        return;
    }
    const auto notices = std::move(fileNotices);
    fileNotices.clear();
    for (const UserFileNotice kind :
         {UserFileNotice::FolderPassedOver, UserFileNotice::FolderUnwritable, UserFileNotice::Unreadable}) {
        // Files by their names (the folder is the one of them all); folders in full, the one passed
        // over as the folder that serves instead.
        QStringList names;
        for (const auto& [notice, path] : notices) {
            if (notice == kind)
                names << (kind == UserFileNotice::Unreadable ? QFileInfo(path).fileName() : path);
        }
        if (names.isEmpty())
            continue;
        const int index = kind == UserFileNotice::Unreadable ? kTextFileUnreadable
            : kind == UserFileNotice::FolderUnwritable       ? kTextFolderUnwritable
                                                              : kTextFolderPassedOver;
        const QString text = QString::fromStdU16String(host.Text(index));
        const QString which = kind == UserFileNotice::FolderPassedOver ? QString::fromStdU16String(host.configFolder)
                                                                        : names.join(QStringLiteral(", "));
        qCInfo(lcApp).noquote() << "notice:" << text << which;
        hintWindow->ShowMessageWindow(QStringLiteral("skin_message_hint.ini"), text, QString(), which);
    }
}

Application::~Application()
{
    SetUserFileNoticeHandler(nullptr);
    CloseSemaphore();
    host.deviceTable.ClearDeviceTable();
    host.pointerSettings = nullptr;
    host.hidController = nullptr;
}

int Application::Run()
{
    // Windows in creation order; they are destroyed in the reverse order.
    auto mainForm = std::make_unique<TForm1>(host, state, this);
    form = mainForm.get();
    // The start has passed the tray step, which ended the read-ahead, or ended before it (a second
    // start, "Destroy"): either way it has ended before the other windows are made, whose widgets
    // may look for the session bus (see EndStartReadAhead).
    EndStartReadAhead();
    // The keyboard layout's key names for the macro window and the key captions; the key
    // table's own names without X11.
    std::unique_ptr<X11KeyNames> x11KeyNames;
    std::unique_ptr<WaylandKeyNames> waylandKeyNames;
    SystemKeyNames* keyNames = nullptr;
    if (RunsOnX11()) {
        x11KeyNames = std::make_unique<X11KeyNames>();
        QObject::connect(x11KeyNames.get(), &X11KeyNames::layoutChanged, mainForm.get(),
                         [main = mainForm.get()] { main->ApplyInterfaceTexts(); });
        keyNames = x11KeyNames.get();
    } else if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // The compositor's keymap for a native Wayland client.
        waylandKeyNames = std::make_unique<WaylandKeyNames>();
        QObject::connect(waylandKeyNames.get(), &WaylandKeyNames::layoutChanged, mainForm.get(),
                         [main = mainForm.get()] { main->ApplyInterfaceTexts(); });
        keyNames = waylandKeyNames.get();
    }
    auto setup = std::make_unique<TFormSetup>(std::filesystem::path(host.configFolder) / "macro.qel");
    auto hint = std::make_unique<TFormHint>();
    hintWindow = hint.get();
    auto edit = std::make_unique<TFormEdit>();
    auto update = std::make_unique<TFormUpdate>();
    mainForm->SetOtherWindows(setup.get(), hint.get(), edit.get(), update.get());

    // The message window: the program's texts, folders and modal count; the main window asks
    // through it before resetting a profile.
    TForm1* main = mainForm.get();
    auto text = [this](int index) { return QString::fromStdU16String(host.Text(index)); };
    TFormHint::Services hintServices;
    hintServices.skinsFolder = QString::fromStdU16String(host.skinsFolder);
    hintServices.text = text;
    hintServices.setModal = [this](bool open) { host.SetModal(open); };
    hintServices.mainWindowRect = [main] { return main->geometry(); };
    hintServices.fontName = [main] { return main->font().family(); };
    hint->setServices(std::move(hintServices));
    host.showNotice = [form = hint.get()](const std::u16string& message) {
        form->ShowMessageWindow(QLatin1String(kMessageHintSkin), QString::fromStdU16String(message), QString(),
                                QString());
    };
    mainForm->actions.confirmResetDefault = [form = hint.get(), text] {
        return form->ShowMessageWindow(QStringLiteral("skin_message.ini"), text(138), text(90), text(139));
    };

    // The editor window: the same services plus the main window's run-time controls and popup
    // menus. The model pages choose colours through it, previewing on the current model; the
    // button-function menu runs its program/text editor and shows its notices in the message
    // window; the shell runs the profile manager and the light-sync editor in it.
    TFormEdit::Services editServices;
    editServices.skinsFolder = QString::fromStdU16String(host.skinsFolder);
    editServices.text = text;
    editServices.setModal = [this](bool open) { host.SetModal(open); };
    editServices.mainWindowRect = [main] { return main->geometry(); };
    editServices.fontName = [main] { return main->font().family(); };
    editServices.controls = &mainForm->Controls();
    editServices.popups = &main->Popups();
    editServices.programSwitching = [main](bool on) { main->SetShellHookActive(on, false); };
    editServices.waitForButtonRelease = [main] { main->WaitForButtonRelease(); };
    edit->setServices(std::move(editServices));
    edit->setLightSyncHooks({[main](const LightSyncRecord* record, int a, int b, int typeBit) {
                                 main->DistributeLightSync(record, a, b, typeBit);
                             },
                             [main] { main->SendTickCount(-1); }});
    mainForm->Controls().setColourChooser(
        [this, form = edit.get()](const QString& skinFile, ColorChoiceRecord& record, const QString& colourFile) {
            return form->OpenColorChooser(host.deviceTable.Current(), skinFile, record, colourFile);
        },
        QString::fromStdU16String(host.configFolder));
    WireButtonMenu(*main, edit.get(), hint.get());
    main->ButtonMenu().services().keyNames = keyNames;
    // The update window: the update check, the window itself and the firmware dialogs.
    TFormUpdate::Services updateServices;
    updateServices.host = &host;
    updateServices.controls = &main->Controls();
    updateServices.mainWindowRect = [main] { return main->geometry(); };
    updateServices.mainFont = [main] { return main->font(); };
    updateServices.setUpdateCount = [main](int count) { main->SetUpdateCount(count); };
    updateServices.shellHook = [main](bool on) { main->SetShellHookActive(on, false); };
    updateServices.setMainWindowEnabled = [main](bool enabled) { main->setEnabled(enabled); };
    updateServices.showMessage = [form = hint.get()](const QString& skin, const QString& message,
                                                     const QString& title) {
        return form->ShowMessageWindow(skin, message, title, QString());
    };
    updateServices.chooseFile = [form = update.get(), dialog = std::make_shared<FirmwareFileDialog>()](
                                    const QString& filter) { return dialog->Choose(form, filter); };
    updateServices.terminating = [this] { return host.IsTerminating(); };
    update->setServices(std::move(updateServices));
    mainForm->actions.checkForUpdates = [form = update.get()] { form->CheckForUpdates(); };
    mainForm->actions.describeUpdates = [form = update.get()] { return form->DescribeUpdates(); };
    mainForm->actions.showUpdateWindow = [form = update.get()](bool fromUpdateButton) {
        form->ShowUpdateWindow(false, fromUpdateButton);
    };
    mainForm->actions.isUpdateWindowVisible = [form = update.get()] { return form->IsUpdateWindowVisible(); };

    // The macro window: the same services, the popup menus, the keyboard hook and the message
    // window; the button-function menu opens it for the key-combination, repeat and macro entries.
    TFormSetup::Services setupServices;
    setupServices.skinsFolder = QString::fromStdU16String(host.skinsFolder);
    setupServices.text = text;
    setupServices.setModal = [this](bool open) { host.SetModal(open); };
    setupServices.mainWindowRect = [main] { return main->geometry(); };
    setupServices.fontName = [main] { return main->font().family(); };
    setupServices.controls = &mainForm->Controls();
    setupServices.popups = &mainForm->Popups();
    setupServices.setKeyboardHook = [main](bool on) { return main->SetKeyboardHook(on); };
    setupServices.showMessage = [form = hint.get()](const QString& skinFile, const QString& message) {
        return form->ShowMessageWindow(skinFile, message, QString(), QString());
    };
    setupServices.keyNames = keyNames;
    setup->setServices(std::move(setupServices));
    main->keyboardHookEvent = [form = setup.get()](int virtualKey, int scanCode, std::uint32_t flags,
                                                   std::uint32_t time) {
        return form->KeyboardHookEvent(virtualKey, scanCode, flags, time);
    };
    main->keyboardHookLost = [form = setup.get()] { form->KeyboardHookLost(); };
    main->ButtonMenu().services().openMacroWindow = [form = setup.get()](int mode, const QString& skinFile,
                                                                         MacroRecord& record) {
        return form->OpenMacroWindow(skinFile, mode, record);
    };

    // Macros found in a mouse at attach, or in an imported profile, join the library of the
    // macro window, which shows them at once when it is open.
    host.mergeDeviceMacro = [form = setup.get()](MacroRecord& record) { form->MergeDeviceMacro(record); };
    mainForm->mergeProfileMacro = [form = setup.get()](MacroRecord& record) { form->MergeProfileMacro(record); };

    StartAfterWindows();

    int result = 0;
    if (!host.IsTerminating())
        result = QApplication::exec();
    // Autostart and scripts must see a start that failed.
    if (startFailed)
        result = 1;

    mainForm->actions.checkForUpdates = nullptr;
    mainForm->actions.describeUpdates = nullptr;
    mainForm->actions.showUpdateWindow = nullptr;
    mainForm->actions.isUpdateWindowVisible = nullptr;
    update.reset();
    WireButtonMenu(*main, nullptr, nullptr);
    main->ButtonMenu().services().openMacroWindow = nullptr;
    main->ButtonMenu().services().keyNames = nullptr;
    edit.reset();
    hintWindow = nullptr;
    hint.reset();
    host.mergeDeviceMacro = nullptr;
    mainForm->mergeProfileMacro = nullptr;
    setup.reset();
    mainForm.reset();
    form = nullptr;
    return result;
}

bool Application::StartUp(TForm1& mainForm)
{
    form = &mainForm;

    // 1.-2. No taskbar button and no findable caption while starting.
    const bool wasToolWindow = mainForm.IsToolWindow();
    mainForm.SetToolWindow(true);
    state.applicationTitle.clear();
    mainForm.setWindowTitle(QString());

    // 3.-4. Command line.
    std::vector<std::string> words;
    for (int i = 1; i < arguments.size(); ++i)
        words.push_back(arguments[i].toStdString());
    const CommandWords command = ParseCommandWords(words);
    bool closeRunning = command.closeRunning;
    state.purgeOnExit = command.purgeOnExit;
    if (command.hide)
        state.showOnFirstArrival = false;
    if (command.demo)
        state.demoMode = true;
    if (!closeRunning)
        state.purgeOnExit = false;

    // 5. Single instance.
    const ipc::InstanceSemaphore::Result created = semaphore.Create(instanceName());
    if (created == ipc::InstanceSemaphore::Result::Failed)
        qCWarning(lcApp) << "single-instance semaphore unavailable; starting without it";
    if (created == ipc::InstanceSemaphore::Result::Refused) {
        // Without a private runtime folder a second start could neither find this one nor be
        // kept out, and another user would choose where the lock and the socket go.
        failStart(QStringLiteral("No private runtime folder: %1.").arg(QString::fromStdString(semaphore.refusal())));
        state.purgeOnExit = false;
        return false;
    }
    if (created == ipc::InstanceSemaphore::Result::Created)
        semaphore.SetHolder("qtx-k27");
    if (created == ipc::InstanceSemaphore::Result::AlreadyExists) {
        std::optional<ipc::PeerInstance> peer = ipc::FindInstance(instanceName());
        if (peer && closeRunning) {
            ipc::ProcessHandle process;
            const bool opened = ipc::OpenProcess(peer->pid, process);
            const int openError = opened ? 0 : errno;
            const ipc::InstanceReply reply = ipc::SendInstanceMessage(
                *peer, {UM_CLOSE_INSTANCE, state.purgeOnExit ? INSTANCE_KEY_PURGE : INSTANCE_KEY,
                        INSTANCE_MAGIC},
                kCloseReplyMs);
            ipc::WaitResult waited = ipc::WaitResult::Failed;
            if (reply == ipc::InstanceReply::Busy) {
                // Neither waited for nor ended: it is flashing the mouse, which a cut would leave
                // without firmware.
                std::fprintf(stderr, "qtx-k27: the running instance (pid %d) is updating the mouse's firmware and "
                                     "cannot be closed now; try again when the update has finished.\n",
                             static_cast<int>(peer->pid));
                startFailed = true;
            } else if (opened)
                waited = ipc::WaitForProcess(process, kCloseWaitMs);
            else
                errno = openError;
            switch (waited) {
            case ipc::WaitResult::Ended:
                qCDebug(lcApp, "QelWindow_IsProcessExist---return WAIT_OBJECT_0");
                break;
            case ipc::WaitResult::Timeout:
                qCDebug(lcApp, "QelWindow_IsProcessExist---return WAIT_TIMEOUT");
                ipc::TerminateProcess(process);
                break;
            case ipc::WaitResult::Failed:
                if (!startFailed)
                    qCDebug(lcApp, "QelWindow_IsProcessExist---return WAIT_FAIL %s", std::strerror(errno));
                break;
            }
        } else if (peer) {
            ipc::PostInstanceMessage(*peer, {UM_SHOW_MAIN, INSTANCE_KEY, INSTANCE_MAGIC});
            std::this_thread::sleep_for(std::chrono::milliseconds(kShowPauseMs));
        } else if (!closeRunning) {
            // qtx-k27ctl holds the semaphore while it talks to the mouse: say why nothing starts.
            const std::string holder = ipc::InstanceSemaphore::ReadHolder(instanceName());
            if (holder.rfind("qtx-k27ctl", 0) == 0) {
                failStart(QStringLiteral("qtx-k27ctl (pid %1) is using the mouse; start the program again when it has finished.")
                              .arg(QString::fromStdString(holder.substr(holder.find(' ') + 1))));
            }
        }
        closeRunning = true;
    }

    // 6. This instance never purges; the running one does.
    state.purgeOnExit = false;

    // 7.
    if (closeRunning) {
        Terminate();
        return false;
    }
    state.applicationTitle = QString::fromLatin1(kApplicationTitle);
    // Window titles end in the product's name (the platform adds it after the window's own).
    QApplication::setApplicationDisplayName(QString::fromLatin1(kProductName));
    mainForm.SetToolWindow(wasToolWindow);
    // This is the running instance: the session's or a terminal's request to end goes the way of
    // the tray's exit entry.
    endSignals = std::make_unique<ipc::TerminationSignals>();
    QObject::connect(endSignals.get(), &ipc::TerminationSignals::received, form, [this](int number) {
        qCInfo(lcApp) << (number == SIGINT ? "SIGINT" : "SIGTERM") << "received: the program ends";
        form->RequestExit(false);
    });

    // 8.
    if (!PrepareEnvironment() || host.IsTerminating()) {
        Terminate();
        return false;
    }

    // 9.-10. Tray, without a device for now. Its first look at the session bus may start a bus
    // (libdbus forks to run dbus-launch when there is none): the read-ahead threads are done by
    // then (see EndStartReadAhead).
    EndStartReadAhead();
    mainForm.ShowTrayIcon(state.applicationTitle);
    mainForm.SetTrayPresence(0);

    // 11. Main window from its skin; from now on a second instance finds this one.
    if (!mainForm.BuildMainSkin()) {
        failStart(QStringLiteral("Application Init Fail!!"));
        return false;
    }
    // Found by the socket, not by its title: the title names the mouse (and the product).
    SetSkinWindowIdentity(&mainForm, QString::fromLatin1(kMainWindowTitle), false);
    listenForInstances();
    qCInfo(lcApp) << "started" << (state.demoMode ? "in demo mode" : "");
    if (const QString notice = mainForm.DesktopNotice(); !notice.isEmpty())
        qCWarning(lcApp).noquote() << "platform" << QGuiApplication::platformName() << "-" << notice;
    return true;
}

void Application::listenForInstances()
{
    server = std::make_unique<ipc::InstanceServer>();
    // A close asked for during a flash is refused (the second start says so): the flash must
    // finish, and the user may not want to wait for it.
    server->SetBusyCheck([this](const ipc::InstanceMessage& m) {
        return m.message == UM_CLOSE_INSTANCE && host.firmwareUpdateRunning;
    });
    QObject::connect(server.get(), &ipc::InstanceServer::messageReceived, form,
                     [this](quint32 message, quint32 wParam, quint32 lParam) {
                         PostWindowMessage(form, message, wParam, lParam);
                     });
    if (!semaphore.IsHeld() || !server->Listen(instanceName()))
        qCWarning(lcApp) << "a second start cannot reach this instance";
}

bool Application::PrepareEnvironment()
{
    // 1. The configuration folder (one level beside the program; the XDG one with its parents).
    const QString configFolder = QString::fromStdU16String(host.configFolder);
    if (!QFileInfo::exists(configFolder)) {
        if (configIsXdg)
            QDir().mkpath(configFolder);
        else
            QDir().mkdir(configFolder);
    }
    // Settings that cannot be saved, or that go elsewhere, are said so once, not without a word.
    if (CheckUserFolderWritable(std::filesystem::path(configFolder.toStdString())) && !unusableConfigFolder.isEmpty())
        ReportUserFolderPassedOver(std::filesystem::path(unusableConfigFolder.toStdString()));
    // What saves of a process that died on the way left behind (this one holds the semaphore: no
    // other instance is saving).
    const int leftovers = RemoveLeftoverTemporaries(QFile::encodeName(configFolder).toStdString())
        + RemoveAutostartLeftovers(AutostartEntryPath());
    if (leftovers > 0)
        qCInfo(lcApp) << "removed" << leftovers << "temporary files left by an interrupted save";
    // 2.-4. Light-sync data, language setting and table.
    form->LoadLightSyncData();
    form->ReadLanguageSetting();
    form->ChooseLanguageTable();
    // 5. Device table.
    if (!host.deviceTable.BuildDeviceTable(host, DeviceTable::RegisteredModels(), state.demoMode)) {
        failStart(QStringLiteral("CreateClassDevice...Fail!!"));
        return false;
    }
    return true;
}

void Application::StartAfterWindows()
{
    if (host.IsTerminating() || !state.mainInitialised || !form)
        return;
    form->ApplyLanguageFont();
    form->ApplyInterfaceTexts();
    form->AttachTrayMenu();
    state.startupDone = true;
    // First device scan.
    if (host.hidController)
        host.hidController->enumerate();
    form->HidCtrlDeviceChange();
    form->EnableTrayAfterStart();
    form->StartLightSyncTimer();
    form->CheckForUpdates();
    // The windows and pages are built: what start-up freed goes back to the system, now and once
    // more when the first window has been shown and painted.
    DropPreloadedSkins();
    DropTrayIconsReadAhead();
    ReleaseFreedMemory();
    QTimer::singleShot(kReleaseAfterStartMs, [] { ReleaseFreedMemory(); });
    QTimer::singleShot(0, noticeTimers.get(), [this] { showFileNotices(); });
}

void Application::PurgeUserData()
{
    const QString configFolder = QString::fromStdU16String(host.configFolder);
    qCInfo(lcApp) << "deleting user data in" << configFolder;
    for (const char* name : kUserFiles)
        QFile::remove(configFolder + QLatin1String(name));
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* device = host.deviceTable.At(i))
            device->DeleteStoredSettings();
    }
    QDir().rmdir(configFolder);
}

void Application::CloseSemaphore()
{
    if (server) {
        server->Close();
        server.reset();
    }
    semaphore.Close();
}

void Application::Terminate()
{
    host.SetTerminating(true);
    QCoreApplication::quit();
}

void Application::failStart(const QString& text)
{
    ShowMessage(text);
    startFailed = true;
    Terminate();
}

void Application::ShowMessage(const QString& text)
{
    ShowStartupMessage(state.applicationTitle, text);
}
