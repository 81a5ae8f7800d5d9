// TForm1: the main window and the hub of the program. It owns the device table (through the
// device host), the HID controller's events, the tray icon and the window messages. This file
// holds its start and stop; the window's build from its skin and the shell's other duties are
// added by their own files.
#pragma once

#include "shell/startup_state.h"

#include <QIcon>
#include <QLoggingCategory>
#include <QWidget>

#include <cstdint>
#include <memory>

class DeviceHost;
class HidDevice;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TForm1;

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
    // Tray state without / with a device: unplugged icon, configuration entry, main window.
    void SetTrayPresence(int present);
    // Builds the main window from "skin_main.ini"; true on success.
    bool BuildMainSkin();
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
    // Opens the main window when a device is present.
    void ShowMainWindow(bool activate, bool fromArrival);

    // ---- tray and window messages -----------------------------------------------------------------
    void ConfigClick();
    void ExitClick();
    // Closes the main window: hides it into the tray, or ends the program when exitRequested.
    void Close();
    // Returns whether the close ends the program.
    bool FormClose();
    void WndProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // Closes the main window (mainToo) or the four other windows.
    void CloseAllWindows(bool mainToo);
    void SetKeyboardHook(bool on);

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
    void buildTrayMenu();
    void loadTrayIcons();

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
    QWidget* otherWindows[4] = {};
    bool keyboardHook = false;
    bool closing = false;
};
