// Busy mode: the whole main window is locked during long device operations. Locks nest; only the
// outermost lock and unlock act.
#include "shell/form1.h"

#include "skin/skin.h"

#include <QApplication>
#include <QCursor>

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
    // 3.
    if (busy)
        SetShellHookActive(false, false);
    // 4.
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    trayMouseEnabled = !busy;
    // 5. Controls in creation order; the first kBusySavedFlags keep their own enabled flag.
    const QList<QWidget*> controls = findChildren<QWidget*>();
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget* control = controls[i];
        if (i < kBusySavedFlags) {
            if (busy) {
                // The control's own flag: a control inside a disabled parent still counts as
                // enabled here, so that unlocking does not disable it for good.
                busySavedEnabled[static_cast<std::size_t>(i)] = !control->testAttribute(Qt::WA_ForceDisabled);
                control->setEnabled(false);
            } else {
                control->setEnabled(busySavedEnabled[static_cast<std::size_t>(i)]);
            }
        } else {
            control->setEnabled(!busy);
        }
    }
    // 6.
    ResetSkinHover();
    // 7.
    if (!busy && shellHookWanted)
        SetShellHookActive(true, false);
    // 8.
    if (busy)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}
