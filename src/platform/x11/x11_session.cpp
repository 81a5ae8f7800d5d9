#include "platform/x11/x11_session.h"

#include <QGuiApplication>

bool RunsOnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QString MissingX11Notice()
{
    if (RunsOnX11() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QString();
    // One line of the main window's warning row.
    return QStringLiteral("No X11: typing, program profiles, macro recording and window dragging are off");
}
