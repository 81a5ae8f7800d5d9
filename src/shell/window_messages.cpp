// The main window's message handler: the instance protocol, the window-moved note, and a mouse
// key's action (launching a program or typing a text).
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "platform/ui/window_message.h"
#include "platform/x11/program_launcher.h"
#include "platform/x11/text_typer.h"
#include "shell/status_text.h"

// Only the event type registered for window messages is unpacked and handed to WndProc; returning
// true marks it handled even when WndProc ignores the message. The static cast relies on the type
// check before it. All other events go on to QWidget, which would otherwise lose painting, closing
// and input.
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
            state.purgeOnExit = wParam == INSTANCE_KEY_PURGE;
            exitRequested = 1;
            Close();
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

void TForm1::ButtonActionMessage(std::uintptr_t wParam, std::intptr_t lParam)
{
    // The decoder gets the application token and the model count; a result of kind None, or a
    // table slot without a model, ends the action silently.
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
        // A typeText callable, when set, replaces the built-in typer. Otherwise one TextTyper is
        // made at the first text and kept for later ones.
        if (typeText) {
            typed = typeText(chars);
        } else {
            if (!typer)
                typer = std::make_unique<TextTyper>();
            typed = typer->TypeText(chars.toStdU16String());
        }
        if (!typed)
            qCInfo(lcShell) << "text not typed in full: no window to type into, or characters no key can give";
    } else {
        // Every kind other than None and TypeText lands here. A missing or empty record launches
        // nothing and logs nothing.
        const char16_t* path = model->GetLaunchRecord(action.buffer, &keyIndex, model->activeProfile);
        if (!path || !path[0])
            return;
        const QString program = QString::fromUtf16(path);
        qCInfo(lcShell) << "launching program" << action.buffer << "of model" << action.model;
        if (!(launchProgram ? launchProgram(program) : LaunchProgram(program)))
            qCInfo(lcShell) << "cannot open" << program;
    }
}
