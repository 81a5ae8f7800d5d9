#include "platform/ui/modal_window.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

int RunModalWindow(QWidget* window, QEventLoop*& loop, const std::function<void()>& whenShown)
{
    const QPointer<QWidget> previous = QApplication::activeWindow();
    QEventLoop own;
    loop = &own;
    window->show();
    window->raise();
    window->activateWindow();
    QTimer::singleShot(0, window, [window, &loop, &own, whenShown] {
        // Shown again while the window system still counts it as the focus window (it was not told
        // of the hide), the window would stay inactive and its skin would take no clicks.
        if (!window->isActiveWindow() && QGuiApplication::focusWindow() == window->windowHandle())
            QApplication::setActiveWindow(window);
        if (loop == &own && whenShown)
            whenShown();
    });
    const int result = own.exec();
    loop = nullptr;
    window->hide();
    if (previous && previous != window && previous->isVisible())
        previous->activateWindow();
    return result;
}
