// The macro window of a rig fed from the display's keyboard record, as the program's hook hands
// the keys on; the window's keyboard-hook wishes start and stop the record.
#pragma once

#include "form_setup_rig.h"

#include "formats/macro/key_codes.h"
#include "platform/x11/key_scan_codes.h"
#include "platform/x11/keyboard_recorder.h"

inline void TakeKeysFromRecord(FormSetupRig& rig, KeyboardRecorder& recorder)
{
    QObject::connect(&recorder, &KeyboardRecorder::keyEvent, &rig.form, [&rig](int keycode, bool down, std::uint32_t time) {
        const HookScanCode scan = ScanCodeFromXKeycode(keycode);
        if (scan.scanCode > 0 && scan.scanCode < 256)
            rig.form.KeyboardHookEvent(0, scan.scanCode, scan.flags | (down ? 0 : kHookFlagRelease), time);
    });
    rig.services.setKeyboardHook = [&recorder](bool on) {
        if (!on) {
            recorder.Stop();
            return false;
        }
        return recorder.Start();
    };
    rig.form.setServices(rig.services);
}
