// The program's start and stop: the entry point's window order, the start-up steps that the main
// window's construction runs (command line, single instance, environment, device table), the
// post-window start, and the purge of user data at exit.
#pragma once

#include "device/device_host.h"
#include "platform/ipc/single_instance.h"
#include "platform/ipc/termination_signals.h"
#include "platform/files/user_files.h"
#include "shell/form1.h"
#include "shell/startup_state.h"

#include <QLoggingCategory>
#include <QObject>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class HidController;
class PointerSettings;

Q_DECLARE_LOGGING_CATEGORY(lcApp)

class Application : public TForm1Lifecycle {
public:
    // `arguments` as given to the program (the first is the program itself).
    explicit Application(const QStringList& arguments);
    ~Application() override;

    // Creates the five windows, runs the post-window start and the message loop; returns the exit
    // code. The windows are destroyed before it returns.
    int Run();

    bool StartUp(TForm1& form) override;
    bool PrepareEnvironment();
    void StartAfterWindows();
    void PurgeUserData() override;
    void CloseSemaphore() override;

    // Tells the application to terminate: the message loop ends (or is never entered).
    void Terminate();
    void ShowMessage(const QString& text);

    DeviceHost& Host() { return host; }
    StartUpState& State() { return state; }

private:
    void listenForInstances();
    // Shows the notices about the user's files that have come since the last time.
    void showFileNotices();
    // Shows a start-up failure and ends the program with a failure status.
    void failStart(const QString& text);

    DeviceHost host;
    StartUpState state;
    QStringList arguments;
    std::unique_ptr<HidController> controller;
    std::unique_ptr<PointerSettings> pointerSettings;  // the desktop's, for the models
    ipc::InstanceSemaphore semaphore;
    std::unique_ptr<ipc::InstanceServer> server;
    std::unique_ptr<ipc::TerminationSignals> endSignals;
    bool configIsXdg = false;
    QString unusableConfigFolder;  // config/ beside the program that could not serve
    bool startFailed = false;
    TForm1* form = nullptr;
    class TFormHint* hintWindow = nullptr;  // the message window, while it exists
    std::vector<std::pair<UserFileNotice, QString>> fileNotices;
    // The notices' timers end with the application.
    std::unique_ptr<QObject> noticeTimers = std::make_unique<QObject>();
};
