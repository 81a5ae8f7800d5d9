// TForm1: the main window and the hub of the program. It owns the device table (through the
// device host), the HID controller's events, the tray icon and the window messages. This file
// holds its start and stop; the window's build from its skin and the shell's other duties are
// added by their own files.
#pragma once

#include "formats/colour/light_sync.h"
#include "formats/profile_binding.h"
#include "shell/startup_state.h"

#include <QIcon>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

#include <array>
#include <deque>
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
class TFormEdit;
class WindowWatcher;
struct MacroRecord;
struct SkinPreload;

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
    std::function<void(bool fromUpdateButton)> showUpdateWindow;
    std::function<QString()> describeUpdates;
    std::function<void()> checkForUpdates;
    std::function<bool()> isUpdateWindowVisible;
    std::function<int()> confirmResetDefault;  // 1 = confirmed
    std::function<bool(const QUrl& url)> openUrl;
    // A notice in the message window built from skinFile (e.g. "skin_message_hint.ini").
    std::function<void(const QString& skinFile, const QString& message)> showHint;
    // The same with a second, smaller text under the first.
    std::function<void(const QString& skinFile, const QString& message, const QString& message2)> showNotice;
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
    // The main skin's files as BuildMainWindow reads them, to be read ahead (see PreloadSkins).
    static SkinPreload MainSkinReadAhead(const QString& skinsFolder);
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

    // Duties of other areas, filled in by their code.
    MainWindowActions actions;
    // Types a text into the focused window of the desktop; false when it was dropped. The XTest
    // typer when empty.
    std::function<bool(const QString& text)> typeText;
    // Starts a program bound to a mouse key; LaunchProgram when empty.
    std::function<bool(const QString& path)> launchProgram;
    // Loads "lightSyncData.bin" (LoadLightSync).
    void LoadLightSyncData();
    void ReadLanguageSetting();
    void ChooseLanguageTable();
    void ApplyLanguageFont();
    void ApplyInterfaceTexts();
    void AttachTrayMenu();
    void EnableTrayAfterStart();
    // Runs the 10 s tick timer while a present model has a heartbeat report, stops it otherwise.
    void StartLightSyncTimer();
    void TimerLightSyncSetTickCountTimer();
    int TickTimerInterval() const;  // 0 while the timer is stopped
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
    // A mouse whose node the user may not open: status display, tray tooltip and log say so
    // (device_access.cpp). The text, empty when there is none.
    void CheckDeviceAccess();
    QString AccessProblem() const { return accessProblem; }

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
    // Switching profiles by program: on only while active and the remembered wish are both true;
    // remember: active becomes the wish.
    void SetShellHookActive(bool active, bool remember);
    bool ShellHookActive() const;

    // ---- profiles (profiles.cpp) ------------------------------------------------------------------
    // Text 86 followed by profile + 1 ("PROFILE4"); empty outside 0..4.
    QString ProfileDisplayName(int profile) const;
    // Profile menu captions with the current profile as default; "Profile Select" shows it.
    void RefreshProfileCaptions();
    // profile < 0: the device's current one; a device outside the table: the current device.
    void SwitchProfile(int profile, int device);
    // mode 0: runs the profile manager at the rectangle; mode < 1 first loads the editing state
    // from the current model; every mode that gets past the dialog writes it back. Returns the
    // selected profile, -1 when cancelled.
    int OpenProfileManager(int mode, int x, int top, int right, int bottom);
    void ExportProfile(int profile);
    void ImportProfile(int profile);
    // A window was created (code 1) or destroyed (2) by process pid.
    void JvShellHook1ShellMessage(int code, std::int64_t pid);
    // UM_SELECT_PROFILE.
    void SelectProfileMessage(std::uintptr_t wParam, std::intptr_t lParam);
    // Runs the switches by program that wait, unless the mouse is being written already.
    void RunPendingSelections();
    // Waits, pumping events, while the window is visible and the primary mouse button is held.
    void WaitForButtonRelease();
    // The profile manager's editing state (the block the dialog edits).
    const ProfileBindingBlock& ProfileBinding() const { return profileBinding; }
    // Chooses a profile file; replaceable so that tests need no dialog. Empty: QFileDialog.
    std::function<QString(bool save, const QString& proposed, const QString& filter, const QString& extension)> chooseFile;
    // Merges a macro of an imported profile into the macro library (record may be renamed).
    std::function<void(MacroRecord& record)> mergeProfileMacro;
    // The window watcher behind switching by program (null before construction ends).
    WindowWatcher* Watcher() const { return watcher.get(); }

    // ---- light sync (light_sync.cpp) ----------------------------------------------------------------
    void SaveLightSync();
    // The click of "Light Sync": the light-sync editor on the working record.
    void EditLightSync();
    // Hands record (null: none) to every present model that takes light sync; typeBit -1: any type.
    void DistributeLightSync(const LightSyncRecord* record, int a, int b, int typeBit);
    // The device types of all present models that take light sync.
    std::uint32_t DeviceTypeMask();
    // The host tick count to one model (-1: all) and the tick timer restarted.
    void SendTickCount(int modelIndex);
    QTimer* LightSyncTimer() const { return lightSyncTimer; }
    const LightSyncImage& LightSyncFile() const { return lightSyncFile; }
    // The tray menu does nothing while the window is locked.
    bool TrayLocked() const { return busyDepth > 0; }
    // Closes the main window (mainToo) or the four other windows.
    void CloseAllWindows(bool mainToo);
    // Installs or removes the keyboard hook (keyboard_hook.cpp); true when a system hook now
    // reports the keys.
    bool SetKeyboardHook(bool on);
    // Where the hook's keys go (the macro window): virtual-key code (0 on X11), set-1 scan code,
    // hook flags with 0x80 for a release, time in ms; true when the key was taken.
    std::function<bool(int virtualKey, int scanCode, std::uint32_t flags, std::uint32_t time)> keyboardHookEvent;
    // The hook stopped by itself (its X connection broke).
    std::function<void()> keyboardHookLost;

    // The double click on the tray icon.
    void CoolTrayIcon1DblClick();
    // The notice that no mouse is found (or that the one found cannot be opened).
    void ShowNoMouseNotice();

    // The four other windows, registered by the entry point once created (closed by FormClose).
    void SetOtherWindows(QWidget* setup, QWidget* hint, QWidget* edit, QWidget* update);

    QAction* TrayConfigAction() const { return trayConfig; }
    QAction* TrayExitAction() const { return trayExit; }
    QAction* TrayAutostartAction() const { return trayAutostart; }
    QSystemTrayIcon* TrayIcon() const { return trayIcon; }
    QAction* TrayCheckUpdateAction() const { return trayCheckUpdate; }

    // Dialog defaults set at construction.
    QString profileOpenFolder;
    QString profileSaveFolder;
    QString firmwareDefaultExt;
    QString firmwareFilter;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    static constexpr int kBusySavedFlags = 8192;

    // The short text of the first matching node without access; the long one in details.
    QString FindAccessProblem(QString* details) const;
    void buildTrayMenu();
    // Tray icon (tray_icon.cpp): made once a tray is there, so that Qt picks the right kind.
    void createTrayIcon();
    void setTrayLook(const QIcon& icon);
    QString trayToolTip() const;
    void addAutostartEntry();
    void createWindowWatcher();
    QString ChooseProfileFile(bool save, const QString& proposed);
    bool IsOwnProfileFile(const QString& path) const;
    TFormEdit* Editor() const;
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
    QSystemTrayIcon* trayIcon = nullptr;  // null until a tray is there
    QString trayHint;
    QIcon trayLook;  // the icon the tray shows (or will show once it is there)
    bool trayMenuAttached = false;
    QAction* trayAutostart = nullptr;
    class TrayWatch* trayWatch = nullptr;
    bool trayMouseEnabled = false;
    QIcon iconPlugged;    // "Icon.ico"
    QIcon iconUnplugged;  // "IconUnplug.ico"
    QTimer* lightSyncTimer = nullptr;
    LightSyncImage lightSyncFile{};     // as last loaded or saved
    LightSyncImage lightSyncWorking{};  // handed to the editor and the models
    QWidget* otherWindows[4] = {};
    class KeyboardRecorder* keyRecorder = nullptr;  // the keyboard hook, a child; made when first needed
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
    // Switched off, unremembered, by busy mode or an open editor: a device arriving meanwhile
    // does not switch it on under them.
    bool shellHookHeld = false;
    std::unique_ptr<WindowWatcher> watcher;
    // The profile manager's editing state. The model's own name and program records are asked
    // for again when it is written back (a model may reload its profiles meanwhile).
    ProfileBindingBlock profileBinding{};
    // UM_SELECT_PROFILE: one switch at a time, the others in the order they came; none while
    // Ok or Apply writes the mouse.
    bool selectingProfile = false;
    std::deque<std::uintptr_t> pendingSelections;
    std::unique_ptr<TextTyper> typer;  // made at the first text typed
    std::unique_ptr<ShellLanguage> language;
    std::unique_ptr<PopupMenus> popups;
    std::unique_ptr<ControlFactories> controls;
    std::unique_ptr<ButtonFunctionMenu> buttonMenu;
    std::unique_ptr<TextTargets> textTargets;
    QMenu* languageMenu = nullptr;
    QString accessProblem;
};
