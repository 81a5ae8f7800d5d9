// The main window's keyboard hook: on X11 the keyboard recorder (the RECORD extension) reports
// every key of the display; its X key codes become the set-1 scan codes and hook flags of the key
// table, and go to the hook's receiver (the macro window) on the GUI thread. Keeping the keys from
// other windows is the receiver's keyboard grab: a record cannot swallow a key.
#include "shell/form1.h"

#include "formats/macro/key_codes.h"
#include "platform/x11/key_scan_codes.h"
#include "platform/x11/keyboard_recorder.h"
#include "platform/x11/x11_session.h"

bool TForm1::SetKeyboardHook(bool on)
{
    if (!on) {
        if (keyRecorder)
            keyRecorder->Stop();
        return false;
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
