// The main window's keyboard hook: on X11 the keyboard recorder (the RECORD extension) reports
// every key of the display; its X key codes become the set-1 scan codes and hook flags of the key
// table, and go to the hook's receiver (the macro window) on the GUI thread. Keeping the keys from
// other windows is the receiver's keyboard grab: a record cannot swallow a key. A native Wayland
// client sees no other program's keys: there the hook is the keys of the program's own windows
// (the focused macro window's), taken before the window sees them, and the receiver keeps the
// compositor's shortcuts from taking them.
#include "shell/form1.h"

#include "formats/macro/key_codes.h"
#include "platform/x11/key_scan_codes.h"
#include "platform/x11/keyboard_recorder.h"
#include "platform/x11/x11_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// The application's key events, handed to a receiver that may swallow them. A key still held when
// the hook goes off (the window lost the focus) is released then: its own release goes to the
// window that has the focus, and a recording would keep the key down.
class WindowKeyHook : public QObject {
public:
    using Receiver = std::function<bool(const QKeyEvent&, std::uint32_t time)>;
    WindowKeyHook(QObject* parent, Receiver receiver) : QObject(parent), receiver(std::move(receiver))
    {
        clock.start();
    }
    // Off (the window lost the focus, or the recording ended): the keys still held are released.
    void setOn(bool value)
    {
        if (!value)
            releaseHeldKeys();
        on = value;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!on || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
            !watched->isWindowType())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The toolkit repeats a held key itself; the keyboard does not.
        if (key->isAutoRepeat())
            return false;
        // Keys of virtual keyboards may come without a time: then the time they arrived counts.
        const std::uint32_t time = key->timestamp() ? std::uint32_t(key->timestamp()) : std::uint32_t(clock.elapsed());
        lastTime = time;
        lastArrival = clock.elapsed();
        if (key->type() == QEvent::KeyPress) {
            if (std::find_if(held.begin(), held.end(), [&](const HeldKey& k) {
                    return k.scanCode == key->nativeScanCode();
                }) == held.end())
                held.push_back({key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                                key->nativeModifiers()});
        } else {
            std::erase_if(held, [&](const HeldKey& k) { return k.scanCode == key->nativeScanCode(); });
        }
        return receiver(*key, time);
    }

private:
    void releaseHeldKeys()
    {
        if (!on || held.empty())
            return;
        const std::uint32_t time = lastTime + std::uint32_t(clock.elapsed() - lastArrival);
        std::vector<HeldKey> keys;
        keys.swap(held);
        for (const HeldKey& k : keys)
            receiver(QKeyEvent(QEvent::KeyRelease, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers),
                     time);
    }

    struct HeldKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode, virtualKey, nativeModifiers;
    };

    Receiver receiver;
    QElapsedTimer clock;
    bool on = false;
    std::vector<HeldKey> held;  // the releases of the keys pressed in the program's windows
    std::uint32_t lastTime = 0;
    qint64 lastArrival = 0;
};

}  // namespace

bool TForm1::SetKeyboardHook(bool on)
{
    if (!on) {
        if (keyRecorder)
            keyRecorder->Stop();
        if (windowKeyHook)
            static_cast<WindowKeyHook*>(windowKeyHook)->setOn(false);
        return false;
    }
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        if (!windowKeyHook) {
            auto* hook = new WindowKeyHook(this, [this](const QKeyEvent& key, std::uint32_t time) {
                // Wayland key codes are the X server's (evdev + 8).
                const HookScanCode scan = ScanCodeFromXKeycode(int(key.nativeScanCode()));
                const bool down = key.type() == QEvent::KeyPress;
                if (scan.scanCode <= 0 || scan.scanCode >= 256 || !keyboardHookEvent)
                    return false;
                if (!down && (scan.scanCode == 0xF1 || scan.scanCode == 0xF2))
                    return false;
                return keyboardHookEvent(0, scan.scanCode, scan.flags | (down ? 0 : kHookFlagRelease), time);
            });
            QCoreApplication::instance()->installEventFilter(hook);
            windowKeyHook = hook;
        }
        static_cast<WindowKeyHook*>(windowKeyHook)->setOn(true);
        return true;
    }
    // Only an X11 client has the X server's keyboard to record.
    if (!RunsOnX11())
        return false;
    if (!keyRecorder) {
        keyRecorder = new KeyboardRecorder({}, this);
        connect(keyRecorder, &KeyboardRecorder::keyEvent, this, [this](int keycode, bool down, std::uint32_t time) {
            const HookScanCode scan = ScanCodeFromXKeycode(keycode);
            if (scan.scanCode <= 0 || scan.scanCode >= 256 || !keyboardHookEvent)
                return;
            // Hangul and Hanja (0xF2, 0xF1) are whole strokes to the key table, which makes a press
            // and its release of each report: the server's release of them is not passed on.
            if (!down && (scan.scanCode == 0xF1 || scan.scanCode == 0xF2))
                return;
            keyboardHookEvent(0, scan.scanCode, scan.flags | (down ? 0 : kHookFlagRelease), time);
        });
        connect(keyRecorder, &KeyboardRecorder::failed, this, [this] {
            qCWarning(lcShell) << "the keyboard hook stopped: its X connection broke";
            if (keyboardHookLost)
                keyboardHookLost();
        });
    }
    return keyRecorder->Start();
}
