// The macro window's keyboard: the keyboard grab that keeps the keys the window takes (a key box
// with the focus, or the recorder) from every other window, and the start of a recording, which
// needs the shell's keyboard hook.
#include "macro/form_setup.h"

#include "platform/wayland/shortcuts_inhibitor.h"
#include "platform/x11/x11_session.h"
#include "skin/skin.h"

#include <QGuiApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSetup)

// The grab is held exactly while the hook reports the keys, the window is active and it takes
// keys; every way out (stop, Ok, Cancel, close, the program deactivated, the hook lost) runs this.
// Without the hook a key box reads the keys it gets itself and needs no grab.
void TFormSetup::updateKeyGrab()
{
    const bool want = hookDelivers_ && isVisible() && isActiveWindow() && TakesKeys();
    if (want == grabbing_)
        return;
    // A native Wayland window cannot take the keyboard from others; it gets the focused keys
    // anyway, and keeps the compositor's shortcuts from taking them.
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    if (wayland && !shortcutsInhibitor_)
        shortcutsInhibitor_ = std::make_unique<ShortcutsInhibitor>();
    if (wayland) {
        if (want)
            shortcutsInhibitor_->Inhibit(windowHandle());
        else
            shortcutsInhibitor_->Release();
    } else if (want) {
        grabKeyboard();
    } else {
        releaseKeyboard();
    }
    grabbing_ = want;
    qCInfo(lcSetup) << (wayland ? "compositor shortcuts" : "keyboard grab")
                    << (want ? (wayland ? "inhibited" : "taken") : "released");
}

void TFormSetup::KeyboardHookLost()
{
    hookDelivers_ = false;
    // What was recorded so far stays; nothing more can be.
    stopRecording();
    updateKeyGrab();
}

// Installs the hook for a recording; false, with a message that says why, when no key could be
// recorded (no X11 session, an X server without the RECORD extension). The off-screen platform
// has no keyboard at all: its callers hand the keys to KeyboardHookEvent themselves.
bool TFormSetup::hookForRecording()
{
    wishHook(true);
    if (hookDelivers_ || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
    wishHook(false);
    QString notice = KeyboardRecordNotice();
    if (notice.isEmpty())
        notice = QStringLiteral("Macro recording is off: the X server refused to record the keyboard");
    qCInfo(lcSetup) << "recording refused:" << notice;
    if (skin_)
        skin_->SetChecked(QStringLiteral("BUTTON_Start_Record"), false);
    if (services_.showMessage)
        services_.showMessage(QStringLiteral("skin_message_hint.ini"), notice);
    return false;
}
