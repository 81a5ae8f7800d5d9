// TForm1: the main window and the hub of the program. It owns the device table (through the
// device host), the HID controller's events, the tray icon and the window messages. This file
// holds its start and stop; the window's build from its skin and the shell's other duties are
// added by their own files.
#pragma once

#include "formats/colour/light_sync.h"
#include "shell/startup_state.h"

#include <QIcon>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DeviceHost;
class HidDevice;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QUrl;
class TForm1;
class TSkin;
class TSkinButton;
class TextTyper;
class ShellLanguage;
class PopupMenus;
class TextTargets;
class ControlFactories;
class ButtonFunctionMenu;

Q_DECLARE_LOGGING_CATEGORY(lcShell)

// What the application does for the main window at its construction and destruction.
class TForm1Lifecycle {
public:
    virtual ~TForm1Lifecycle() = default;
    // Command line, single instance, environment, tray, main-window build; false when the
    // application has been told to terminate.
    virtual bool StartUp(TForm1& form) = 0;
    // Deletes the user's files (during destruction, when purgeOnExit is set).
    virtual void PurgeUserData() = 0;
    // Closes the single-instance semaphore (last step of destruction).
    virtual void CloseSemaphore() = 0;
};

// What the main window hands to the windows and duties of other areas (profiles, languages, light
// sync, updates, popup menus, editors). An empty entry does nothing.
struct MainWindowActions {
    std::function<void(const QRect& bounds)> openProfileManager;
    std::function<void(bool fromUpdateButton)> showUpdateWindow;
    std::function<QString()> describeUpdates;
    std::function<void()> checkForUpdates;
    std::function<bool()> isUpdateWindowVisible;
    std::function<int()> confirmResetDefault;  // 1 = confirmed
    std::function<void()> refreshProfileDisplay;
    std::function<void(bool import)> importExportProfile;
    std::function<void()> openLightSync;
    std::function<void()> sendTickCount;
    std::function<void(int mask)> setLightSyncDeviceMask;
    std::function<void(bool on)> shellHook;
    std::function<void(std::uintptr_t wParam, std::intptr_t lParam)> selectProfileMessage;
    std::function<bool(const QUrl& url)> openUrl;
    // A notice in the message window built from skinFile (e.g. "skin_message_hint.ini").
    std::function<void(const QString& skinFile, const QString& message)> showHint;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(DeviceHost& host, StartUpState& state, TForm1Lifecycle* lifecycle);
    ~TForm1() override;  // FormDestroy

    DeviceHost& Host() { return host; }
    StartUpState& State() { return state; }

    // 0 = a close hides the window into the tray, 1 = a close ends the program.
    int exitRequested = 0;
    // The last busy-mode state.
    bool uiEnabled = true;

    // ---- start-up helpers the application calls ----------------------------------------------
    // Tool-window bit (no taskbar button) while starting; restored afterwards.
    void SetToolWindow(bool on);
    bool IsToolWindow() const;
    void ShowTrayIcon(const QString& hint);
    // Tray state: mode < 0 decides from the models, 0 = no device, > 0 = device.
    void SetTrayPresence(int mode);
    // "plugged", "unplugged", "other" or empty (no tray icon): the tray icon's look.
    QString TrayIconState() const;
    bool TrayPresent() const { return trayPresent; }

    // ---- the main window from its skin (main_window_build.cpp) ------------------------------------
    // Builds the main window from "skin_main.ini" and the models' pages; true on success.
    bool BuildMainWindow();
    bool BuildMainSkin() { return BuildMainWindow(); }
    void OnMainItemClick(TSkin* skin, TSkinButton* item);
    // Shows page index of the current model; -1 = the page the model wants.
    void OpenPage(int index);
    void RefreshPageButtons();
    void SetUpdateCount(int count);
    void RefreshUpdateButtons();
    void DestroySkins();
    void ResetSkinHover();
    TSkin* MainSkin() const { return mainSkin; }
    int UpdateCount() const { return updateCount; }
    QPoint PageOrigin() const { return pageOrigin; }
    // The vendor's web address: "config_main.ini" [Setting] WebPage, or the built-in one.
    QString WebPage() const;
    // Opens the web page when it is an http or https address.
    bool OpenWebPage();
    // Shows menu under the item; a chosen entry calls onChoice with its tag.
    void PopupAtItem(QMenu* menu, TSkinButton* item, const std::function<void(int tag)>& onChoice);
    QMenu* DeviceMenu() const { return deviceMenu; }
    QMenu* ProfileMenu() const { return profileMenu; }
    QMenu* LanguageMenu() const { return languageMenu; }
    ShellLanguage& Language() { return *language; }
    PopupMenus& Popups() { return *popups; }
    // The run-time control tables every skinned window and model page uses.
    ControlFactories& Controls() { return *controls; }
    // The button-function menu the models' assignment pages open.
    ButtonFunctionMenu& ButtonMenu() { return *buttonMenu; }
    // A language menu choice: switches the language and its texts when tag is another one.
    bool SwitchLanguage(int tag);
    // Sends the host tick count to all models and restarts the light-sync timer.
    void SendTickCountToModels();

    // Duties of other areas, filled in by their code.
    MainWindowActions actions;
    // Types a text into the focused window of the desktop; false when it was dropped. The XTest
    // typer when empty.
    std::function<bool(const QString& text)> typeText;
    // Starts a program bound to a mouse key; LaunchProgram when empty.
    std::function<bool(const QString& path)> launchProgram;
    void LoadLightSyncData();
    void ReadLanguageSetting();
    void ChooseLanguageTable();
    void ApplyLanguageFont();
    void ApplyInterfaceTexts();
    void AttachTrayMenu();
    void EnableTrayAfterStart();
    void StartLightSyncTimer();
    void CheckForUpdates();

    // ---- device events --------------------------------------------------------------------------
    void HidCtrlDeviceChange();
    void HidCtrlDeviceData(HidDevice* device, quint8 reportId, const QByteArray& data);
    bool SelectDevice(int index, bool force);
    bool SelectNextDevice();
    bool SelectPreviousDevice();
    // Opens (show) or refreshes the main window when a device is present.
    void ShowMainWindow(bool show, bool force);
    void UpdateStatusDisplay();
    // The "Device Select Popup" click: a menu of the present devices under the item.
    void DeviceSelectPopupClick(TSkinButton* item);
    // Some model is present (and synchronised, when requireSynced).
    bool AnyModelPresent(bool requireSynced) const;
    int PresentModelCount() const;
    bool IsForeground() const;
    void BringToForeground();

    // ---- tray and window messages -----------------------------------------------------------------
    void ConfigClick();
    void ExitClick();
    // Closes the main window: hides it into the tray, or ends the program when exitRequested.
    void Close();
    // Returns whether the close ends the program.
    bool FormClose();
    void WndProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // UM_BUTTON_ACTION: launch the program or type the text of a mouse key.
    void ButtonActionMessage(std::uintptr_t wParam, std::intptr_t lParam);
    // Locks (true) or unlocks (false) the whole window; locks nest.
    void SetBusy(bool busy);
    int BusyDepth() const { return busyDepth; }
    // The tray menu does nothing while the window is locked.
    bool TrayLocked() const { return busyDepth > 0; }
    // Switches the shell hook; remember: note whether it is wanted.
    void SetShellHook(bool on, bool remember);
    bool ShellHookWanted() const { return shellHookWanted; }
    // Closes the main window (mainToo) or the four other windows.
    void CloseAllWindows(bool mainToo);
    void SetKeyboardHook(bool on);

    // The double click on the tray icon.
    void CoolTrayIcon1DblClick();

    // The four other windows, registered by the entry point once created (closed by FormClose).
    void SetOtherWindows(QWidget* setup, QWidget* hint, QWidget* edit, QWidget* update);

    QAction* TrayConfigAction() const { return trayConfig; }
    QAction* TrayExitAction() const { return trayExit; }
    QAction* TrayCheckUpdateAction() const { return trayCheckUpdate; }

    // Dialog defaults set at construction.
    QString profileOpenFolder;
    QString profileSaveFolder;
    QString firmwareDefaultExt;
    QString firmwareFilter;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    static constexpr int kBusySavedFlags = 8192;

    void buildTrayMenu();
    void loadTrayIcons();
    void ProfileMenuClick(int profile);
    void setUpLanguage();
    void setUpButtonMenu();

    DeviceHost& host;
    StartUpState& state;
    TForm1Lifecycle* lifecycle;

    std::unique_ptr<QMenu> trayMenu;
    QAction* trayConfig = nullptr;
    QAction* traySeparatorTop = nullptr;
    QAction* trayCheckUpdate = nullptr;
    QAction* traySeparator = nullptr;
    QAction* trayExit = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    bool trayMouseEnabled = false;
    QIcon iconPlugged;    // "Icon.ico"
    QIcon iconUnplugged;  // "IconUnplug.ico"
    QTimer* lightSyncTimer = nullptr;
    LightSyncImage lightSyncFile{};     // as last loaded or saved
    LightSyncImage lightSyncWorking{};  // handed to the editor and the models
    QWidget* otherWindows[4] = {};
    bool keyboardHook = false;
    bool closing = false;
    bool trayPresent = false;

    TSkin* mainSkin = nullptr;  // owned
    TSkinButton* pageButtons[4] = {};
    QPoint pageOrigin;
    int updateCount = 0;
    QMenu* deviceMenu = nullptr;
    QMenu* profileMenu = nullptr;
    bool showBusy = false;
    int busyDepth = 0;
    // The controls locked by the outermost lock and their own enabled flags.
    std::vector<std::pair<QPointer<QWidget>, bool>> busySaved;
    bool shellHookWanted = false;
    std::unique_ptr<TextTyper> typer;  // made at the first text typed
    std::unique_ptr<ShellLanguage> language;
    std::unique_ptr<PopupMenus> popups;
    std::unique_ptr<ControlFactories> controls;
    std::unique_ptr<ButtonFunctionMenu> buttonMenu;
    std::unique_ptr<TextTargets> textTargets;
    QMenu* languageMenu = nullptr;
};
