// The main window's message handler: the instance protocol, the window-moved note, and a mouse
// key's action (launching a program or typing a text).
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "platform/ui/window_message.h"
#include "platform/wayland/desktop_window_watcher.h"
#include "platform/wayland/fake_input_typer.h"
#include "platform/wayland/virtual_keyboard_typer.h"
#include "platform/wayland/wayland_session.h"
#include "platform/x11/x11_session.h"

#include <QGuiApplication>
#include "platform/x11/program_launcher.h"
#include "platform/x11/text_typer.h"
#include "shell/status_text.h"

#include <QTimer>

namespace {

constexpr int kExitAfterFlashPollMs = 200;

}  // namespace

bool TForm1::event(QEvent* e)
{
    if (e->type() == WindowMessageEvent::eventType()) {
        const auto* m = static_cast<WindowMessageEvent*>(e);
        WndProc(m->message, m->wParam, m->lParam);
        return true;
    }
    return QWidget::event(e);
}

void TForm1::WndProc(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    const bool magic = lParam == static_cast<std::intptr_t>(INSTANCE_MAGIC);
    switch (message) {
    case UM_CLOSE_INSTANCE:
        if (magic && (wParam == INSTANCE_KEY || wParam == INSTANCE_KEY_PURGE)) {
            qCInfo(lcShell) << "UM_CLOSE_INSTANCE" << (wParam == INSTANCE_KEY_PURGE ? "with purge" : "");
            RequestExit(wParam == INSTANCE_KEY_PURGE);
        }
        break;
    case UM_SHOW_MAIN:
        if (magic && wParam == INSTANCE_KEY && state.startupDone && state.mainInitialised) {
            qCInfo(lcShell) << "UM_SHOW_MAIN";
            if (AnyModelPresent(false))
                ShowMainWindow(true, false);
            else
                ShowNoMouseNotice();
        }
        break;
    case UM_SELECT_PROFILE:
        SelectProfileMessage(wParam, lParam);
        break;
    case UM_BUTTON_ACTION:
        ButtonActionMessage(wParam, lParam);
        break;
    case UM_WINDOW_MOVED:
        if (magic && wParam == INSTANCE_KEY) {
            for (int i = 0; i < host.deviceTable.Count(); ++i) {
                if (TClassDevice* device = host.deviceTable.At(i))
                    device->OnWindowMoved();
            }
        }
        break;
    default:
        break;
    }
}

void TForm1::RequestExit(bool purge)
{
    if (!host.firmwareUpdateRunning) {
        state.purgeOnExit = purge;
        exitRequested = 1;
        Close();
        return;
    }
    // A flash cut off leaves the mouse without firmware: the program ends once it has finished.
    purgeAfterFlash = purgeAfterFlash || purge;
    if (exitAfterFlash)
        return;
    qCInfo(lcShell) << "exit requested during a firmware update: the program ends when it has finished";
    exitAfterFlash = new QTimer(this);
    exitAfterFlash->setInterval(kExitAfterFlashPollMs);
    connect(exitAfterFlash, &QTimer::timeout, this, [this] {
        if (host.firmwareUpdateRunning)
            return;
        exitAfterFlash->deleteLater();
        exitAfterFlash = nullptr;
        qCInfo(lcShell) << "the firmware update has finished: the program ends";
        RequestExit(purgeAfterFlash);
    });
    exitAfterFlash->start();
}

void TForm1::ButtonActionMessage(std::uintptr_t wParam, std::intptr_t lParam)
{
    const ButtonAction action = DecodeButtonAction(wParam, lParam, host.appToken, host.deviceTable.Count());
    TClassDevice* model = host.deviceTable.At(action.model);
    if (action.kind == ButtonAction::Kind::None || !model)
        return;
    // The buffers of the profile active in the mouse, not of the one being edited.
    std::uint8_t keyIndex = 0;
    if (action.kind == ButtonAction::Kind::TypeText) {
        const char16_t* text = model->GetTextRecord(action.buffer, &keyIndex, model->activeProfile);
        if (!text || !text[0])
            return;
        const QString chars = QString::fromUtf16(text);
        qCInfo(lcShell) << "typing text" << action.buffer << "of model" << action.model;
        bool typed = false;
        if (typeText) {
            typed = typeText(chars);
        } else {
            typed = typeIntoFocusedWindow(chars.toStdU16String());
        }
        if (!typed)
            qCInfo(lcShell) << "text not typed in full: no window to type into, or characters no key can give";
    } else {
        const char16_t* path = model->GetLaunchRecord(action.buffer, &keyIndex, model->activeProfile);
        if (!path || !path[0])
            return;
        const QString program = QString::fromUtf16(path);
        qCInfo(lcShell) << "launching program" << action.buffer << "of model" << action.model;
        if (!(launchProgram ? launchProgram(program) : LaunchProgram(program)))
            qCInfo(lcShell) << "cannot open" << program;
    }
}

bool TForm1::waylandTyping()
{
    if (!waylandTyperTried && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        waylandTyperTried = true;
        // wlroots compositors offer the virtual keyboard, KWin its fake input.
        waylandTyper = std::make_unique<VirtualKeyboardTyper>();
        if (!waylandTyper->available())
            waylandTyper = std::make_unique<FakeInputTyper>();
        if (!waylandTyper->available())
            waylandTyper.reset();
    }
    return waylandTyper != nullptr;
}

bool TForm1::typeIntoFocusedWindow(std::u16string_view text)
{
    // A Wayland compositor's keyboard reaches its native windows and XWayland's alike; the X
    // server's keys reach X clients only.
    if (waylandTyping())
        return waylandTyper->TypeText(text);
    if (!typer)
        typer = std::make_unique<TextTyper>();
    return typer->TypeText(text);
}

QString TForm1::DesktopNotice()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return MissingX11Notice();
    WaylandFeatures features;
    features.desktop = WaylandDesktopName();
    for (const auto& desktop : desktopWatchers)
        features.programProfiles = features.programProfiles || desktop->IsAvailable();
    // Asked of the compositor once, without making a keyboard of ours before a text needs one.
    if (!typingOffered) {
        const QStringList globals = WaylandGlobals();
        typingOffered = globals.contains(QLatin1String("zwp_virtual_keyboard_manager_v1")) ||
                        globals.contains(QLatin1String("org_kde_kwin_fake_input"));
    }
    features.typing = waylandTyper || *typingOffered;
    features.recording = true;
    return WaylandFeaturesNotice(features);
}
