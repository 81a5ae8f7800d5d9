#include "platform/x11/x11_session.h"

#include "platform/x11/keyboard_recorder.h"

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
    // On Wayland the compositor moves the skinned windows (a drag is handed to it).
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return QStringLiteral("No X11: typing, program profiles and macro recording are off");
    return QStringLiteral("No X11: typing, program profiles, macro recording and window dragging are off");
}

QString KeyboardRecordNotice()
{
    // A native Wayland client records the keys of its own focused window.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        QGuiApplication::platformName() == QLatin1String("wayland"))
        return QString();
    if (!RunsOnX11())
        return QStringLiteral("Macro recording is off: it needs an X11 session");
    if (!KeyboardRecorder::IsAvailable())
        return QStringLiteral("Macro recording is off: the X server does not offer the RECORD extension");
    return QString();
}
