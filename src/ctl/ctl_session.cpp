#include "ctl/ctl_session.h"

#include "app/app_folders.h"
#include "formats/lang/text_tables.h"
#include "platform/hid/hid_access.h"
#include "platform/hid/hid_device.h"
#include "platform/hid/hidraw_controller.h"
#include "shell/startup_state.h"
#include "update/firmware_update.h"

#include "build_config.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// ClaimMouse writes this name as the holder and later recognises another run of the tool by it.
constexpr char kCtlHolder[] = "qtx-k27ctl";

// The holder line "<program> <pid>" as words for a message.
std::string describeHolder(const std::string& holder)
{
    // "qtx-k27 1234" becomes "qtx-k27 (pid 1234)"; text without a space is replaced by the
    // program's plain name.
    const std::size_t space = holder.find(' ');
    if (space == std::string::npos)
        return "qtx-k27";
    return holder.substr(0, space) + " (pid " + holder.substr(space + 1) + ")";
}

}  // namespace

bool CtlModel::MatchHidDevice(HidDevice* device)
{
    // The base check comes first, so a device it refuses stays refused even during an update.
    if (!TClassDeviceQTXK27::MatchHidDevice(device))
        return false;
    return device == wanted || (Host() && Host()->firmwareUpdateRunning);
}

CtlSession::CtlSession()
{
    // The same folders as the program beside this executable would use.
    const AppFolders folders = ResolveFolders(QCoreApplication::applicationDirPath(),
                                              InstallDataFolder(QCoreApplication::applicationDirPath()),
                                              qEnvironmentVariable("XDG_CONFIG_HOME"));
    host.skinsFolder = folders.skinsFolder.toStdU16String();
    host.configFolder = folders.configFolder.toStdU16String();
    const TextTable& english = GetTextTable(TextLanguage::English);
    // The lambda keeps a reference to the table, so the table has to outlive the host.
    host.textLookup = [&english](int index) { return Text(&english, index); };
    host.showMessage = [](const std::u16string& text) {
        std::fprintf(stderr, "qtx-k27ctl: %s\n", QString::fromStdU16String(text).toLocal8Bit().constData());
    };
    controller = std::make_unique<HidrawController>();
    host.hidController = controller.get();
    files = std::make_unique<TClassDeviceQTXK27>(&host);

    // Both handlers test model because signals can arrive before Attach or after it has failed.
    // With the controller as context object, the connections end when it is destroyed.
    QObject::connect(controller.get(), &HidController::deviceChange, controller.get(), [this] {
        if (model)
            model->PollConnection();
    });
    QObject::connect(controller.get(), &HidController::deviceData, controller.get(),
                     [this](HidDevice* device, quint8 reportId, const QByteArray& data) {
                         if (model)
                             model->DispatchInputReport(device, reportId, static_cast<std::size_t>(data.size()),
                                                        reinterpret_cast<const std::uint8_t*>(data.constData()));
                     });
}

CtlSession::~CtlSession()
{
    // The models go first, as they were built on the host and its controller. The semaphore is
    // closed last, so the mouse stays claimed until everything that could use it is gone.
    model.reset();
    files.reset();
    host.hidController = nullptr;
    controller.reset();
    semaphore.Close();
}

std::vector<HidDevice*> CtlSession::Mice()
{
    std::vector<HidDevice*> mice;
    for (HidDevice* device : controller->devices()) {
        // The model without a device serves as the filter, so listing needs neither an attached
        // mouse nor the semaphore.
        if (files->MatchHidDevice(device))
            mice.push_back(device);
    }
    return mice;
}

bool CtlSession::ClaimMouse(std::string& error)
{
    if (semaphore.IsHeld())
        return true;
    switch (semaphore.Create(kInstanceName)) {
    case ipc::InstanceSemaphore::Result::Created:
        semaphore.SetHolder(kCtlHolder);
        return true;
    case ipc::InstanceSemaphore::Result::Failed:
        // The lock cannot be had (the program then starts without it too): nothing to keep apart.
        return true;
    case ipc::InstanceSemaphore::Result::Refused:
        error = "no private runtime folder: " + semaphore.refusal() + ".";
        return false;
    case ipc::InstanceSemaphore::Result::AlreadyExists:
        break;
    }
    const std::string holder = ipc::InstanceSemaphore::ReadHolder(kInstanceName);
    if (holder.rfind(kCtlHolder, 0) == 0) {
        error = "another " + describeHolder(holder) + " is using the mouse; try again when it has finished";
    } else {
        error = describeHolder(holder.empty() ? "qtx-k27" : holder)
            + " is running and owns the mouse: make the change in its window, or end it first with"
              " \"qtx-k27 Destroy\"";
    }
    return false;
}

CtlModel* CtlSession::Attach(int index, std::string& error, bool allowUnsupported)
{
    if (!ClaimMouse(error))
        return nullptr;
    const std::vector<HidDevice*> mice = Mice();
    if (mice.empty()) {
        error = "no QTX-K27 mouse found";
        return nullptr;
    }
    if (index < 0 || index >= static_cast<int>(mice.size())) {
        error = "no mouse " + std::to_string(index) + " (" + std::to_string(mice.size())
            + (mice.size() == 1 ? " mouse" : " mice") + " found; see \"qtx-k27ctl list\")";
        return nullptr;
    }
    HidDevice* device = mice[static_cast<std::size_t>(index)];
    // Assigning the new model destroys the previous one, so pointers from an earlier Attach are no
    // longer valid.
    model = std::make_unique<CtlModel>(&host, device);
    if (model->PollConnection() != 1 || !model->IsOpen()) {
        // The error stored in the device is preferred, and only without one is the node probed.
        // The most specific cause wins: an error number, then a "cannot open" text, and last a
        // mouse that did not answer.
        const int openError = device->openError() ? device->openError() : device->probeAccess();
        const std::string& reason = device->lastError();
        if (openError)
            error = HidAccessProblem(device->nodePath(), openError);
        else if (reason.rfind("cannot open", 0) == 0)
            error = reason;
        else
            error = "the mouse at " + device->nodePath() + " did not answer (unplugged or not answering)"
                + (reason.empty() ? "" : ": " + reason);
        model.reset();
        return nullptr;
    }
    if (!model->versionSupported) {
        // The reason is set even when the model is returned. The model is kept in both cases, so
        // Model() still gives it after a null result.
        error = "the mouse's firmware " + QString::fromStdU16String(VersionText(model->deviceVersion)).toStdString()
            + " is not supported; \"qtx-k27ctl flash\" installs the built-in firmware";
        return allowUnsupported ? model.get() : nullptr;
    }
    return model.get();
}

std::string AccessText(int openError)
{
    // Zero means no error, so it must be caught before strerror turns it into a success text.
    if (openError == 0)
        return "ok";
    if (IsAccessDenied(openError))
        return "denied";
    return std::strerror(openError);
}
