// Busy mode: the whole main window is locked during long device operations. Locks nest; only the
// outermost lock and unlock act.
#include "shell/form1.h"

#include "skin/skin.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>

void TForm1::SetBusy(bool busy)
{
    // 1.
    uiEnabled = !busy;
    // 2.
    if (busy) {
        if (busyDepth++ != 0)
            return;
    } else {
        if (busyDepth <= 0)
            return;
        if (--busyDepth != 0)
            return;
    }
    qCDebug(lcShell) << (busy ? "busy: locked" : "busy: unlocked");
    // 3.
    if (busy)
        UpdateShellHook();
    // 4. The tray's double click and its menu (Exit must not end the program mid-operation).
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    trayMouseEnabled = !busy;
    if (trayMenu)
        trayMenu->setEnabled(!busy);
    // 5. Controls in creation order; the first kBusySavedFlags keep their own enabled flag. The
    // flags are kept per control, not per position: controls created or destroyed while locked
    // must not take another control's flag. A control created while locked keeps its own state.
    // Popup menus are not controls: they are closed while locked, and disabling one would leave
    // its keyboard state changed when it opens next (the tray menu is locked above).
    QList<QWidget*> controls = findChildren<QWidget*>();
    controls.removeIf([](QWidget* w) { return qobject_cast<QMenu*>(w) != nullptr; });
    if (busy) {
        busySaved.clear();
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QWidget* control = controls[i];
            if (i < kBusySavedFlags) {
                // The control's own flag: a control inside a disabled parent still counts as
                // enabled here, so that unlocking does not disable it for good.
                busySaved.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
                control->setEnabled(false);
            } else {
                control->setEnabled(false);
            }
        }
    } else {
        for (const auto& [control, enabled] : busySaved) {
            if (control)
                control->setEnabled(enabled);
        }
        for (qsizetype i = kBusySavedFlags; i < controls.size(); ++i)
            controls[i]->setEnabled(true);
        busySaved.clear();
    }
    // 6.
    ResetSkinHover();
    // 7.
    if (!busy)
        UpdateShellHook();
    // 8.
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}
