#include "app/startup_message.h"

#include "app/start_read_ahead.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

bool HasDisplay()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void ShowStartupMessage(const QString& title, const QString& text)
{
    // The message box's accessibility bridge looks for the session bus, which may fork: the
    // read-ahead threads end first (a start can fail while they still read).
    EndStartReadAhead();
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (!HasDisplay())
        return;
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
    box.exec();
}
