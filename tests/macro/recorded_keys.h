// The macro window on a private X display: a rig fed from the display's keyboard record, as the
// program's hook hands the keys on (the window's keyboard-hook wishes start and stop the record),
// and real input through xdotool.
#pragma once

#include "form_setup_rig.h"

#include "formats/macro/key_codes.h"
#include "platform/x11/key_scan_codes.h"
#include "platform/x11/keyboard_recorder.h"

#include <QListWidget>
#include <QProcess>
#include <QTest>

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

// Runs xdotool with args while the window keeps handling events (menus it opens included).
inline void xdotool(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(process.waitForStarted(5000));
    // A menu opened meanwhile runs its loop inside processEvents(), and the process may end in
    // there: waitForFinished() is false for a process that has already finished, so ask its state.
    while (process.state() != QProcess::NotRunning) {
        process.waitForFinished(10);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QTest::qWait(150);
}

// The centre of a row of a list, on the screen.
inline QPoint rowCentre(QListWidget* list, int row)
{
    return list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center());
}
