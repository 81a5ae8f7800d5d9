// TFormUpdate: the update window. Created once at start and kept until exit; shown modally when
// needed. It offers the built-in firmware to the attached mice that need it (the list screen,
// "skin_update_hint.ini") and flashes them, or flashes the current mouse from its built-in image
// or from a firmware file (the firmware screen, "skin_update_exe.ini"). The flashing itself is
// FirmwareUpdate; this window is its dialogs and its progress target.
#pragma once

#include "update/firmware_update.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CenterEdit;
class ControlFactories;
class DeviceHost;
class QEventLoop;
class QTimer;
class TClassDevice;
class TSkin;
class TSkinButton;

class TFormUpdate : public QWidget, public FirmwareUpdateUi {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int kResultCancel = 2;
    static constexpr int kRows = 10;

    // What the window takes from the program; each one may be left empty.
    struct Services {
        DeviceHost* host = nullptr;                 // device table, texts, folders, modal depth
        ControlFactories* controls = nullptr;       // lays the file name box over its item
        std::function<QRect()> mainWindowRect;      // the window is centred on it
        std::function<QFont()> mainFont;            // the window takes the main window's font
        std::function<void(int count)> setUpdateCount;
        std::function<void(bool on)> shellHook;     // off while shown, back on afterwards
        std::function<void(bool enabled)> setMainWindowEnabled;
        // The message window: (skin file, message, title); 1 = confirmed.
        std::function<int(const QString& skinFile, const QString& message, const QString& title)> showMessage;
        // The open-file dialog for firmware files with a Qt name filter; empty when cancelled.
        std::function<QString(const QString& filter)> chooseFile;
        std::function<bool()> terminating;          // the application is ending
        unsigned restartWaitMs = 0;                 // 0: the loader kind's own
    };

    explicit TFormUpdate(QWidget* parent = nullptr);
    ~TFormUpdate() override;

    void setServices(Services services);

    // The update check: offers the built-in firmware to every open device that can be flashed and
    // whose version is unsupported or older; sets the count on the main window. False while an
    // update runs (nothing is checked then).
    bool CheckForUpdates();
    // Shows the window modally: autoMode when the main window opens it by itself, internal when
    // "Update Button" asked to flash the current device. 2 (cancel) when a skin is missing.
    int ShowUpdateWindow(bool autoMode, bool internal);
    // The row texts of every offered device, each after a line break.
    QString DescribeUpdates() const;
    bool IsUpdateWindowVisible() const;

    // ---- state, for the main window and tests ---------------------------------------------------
    TSkin* listSkin() const { return listSkin_; }
    TSkin* firmwareSkin() const { return firmwareSkin_; }
    bool firmwareScreen() const { return firmwareScreen_; }
    bool updateRunning() const { return updateRunning_; }
    bool isRunning() const { return loop_ != nullptr; }
    int rowDevice(int row) const { return rowDevice_[row]; }
    CenterEdit* fileNameBox() const { return fileNameBox_; }
    // Row text of a device: its display name, then "(description, V: version)".
    static QString UpdateRowText(TClassDevice& device);

    // ---- FirmwareUpdateUi -----------------------------------------------------------------------
    std::u16string ChooseFirmwareFile(const std::u16string& filter) override;
    int ShowMessage(const std::u16string& skinFile, const std::u16string& caption,
                    const std::u16string& text) override;
    void SetMainWindowEnabled(bool enabled) override;
    void SetProgressTarget(TSkin* skin, const std::u16string& stateItem,
                           const std::u16string& progressItem) override;
    void ClearProgressTarget() override;
    unsigned RestartWaitMs() const override { return services_.restartWaitMs; }
    // The progress target.
    void ProgressRange(int min, int max, int pos) override;
    void ProgressPos(int pos) override;
    void ProgressDone() override;
    void ShowStateText(const std::u16string& text) override;
    void ShowStateTextId(int id) override;

signals:
    // The window is on screen and waits (for tests and the e2e driver).
    void windowShown();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class NameBox;

    void itemClicked(TSkin* skin, TSkinButton* item);
    void prepareScreen(TSkin* skin);
    void applyEnablingRule();
    void runUpdate();
    void browse();
    void internalUpdateTimer();
    void destroySkins();
    void finish(int result);
    QString text(int index) const;
    TClassDevice* currentDevice() const;

    Services services_;
    TSkin* listSkin_ = nullptr;
    TSkin* firmwareSkin_ = nullptr;
    int rowDevice_[kRows];
    bool firmwareScreen_ = false;
    bool listWasEmpty_ = false;
    bool internalMode_ = false;
    bool updateRunning_ = false;
    bool flashing_ = false;  // a FirmwareUpdate call is running: the window cannot close
    QTimer* internalTimer_ = nullptr;
    CenterEdit* fileNameBox_ = nullptr;
    std::unique_ptr<NameBox> nameBox_;
    QEventLoop* loop_ = nullptr;

    // The progress target: where FirmwareUpdate shows progress and state.
    TSkin* targetSkin_ = nullptr;
    QString targetState_;
    QString targetProgress_;
};
