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
    return QStringLiteral("Without X11 (%1): typing texts, per-program profiles, the macro recorder and "
                          "window dragging are off")
        .arg(QGuiApplication::platformName());
}
