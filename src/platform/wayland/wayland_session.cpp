#include "platform/wayland/wayland_session.h"

#include "platform/wayland/sway_ipc.h"

#include <QStringList>


QString WaylandDesktopName()
{
    if (!SwayIpc::socketPath().isEmpty())
        return QStringLiteral("sway");
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").section(QLatin1Char(':'), 0, 0);
}

QString WaylandFeaturesNotice(const WaylandFeatures& features)
{
    QStringList on, off;
    (features.programProfiles ? on : off) << QStringLiteral("program profiles");
    (features.typing ? on : off) << QStringLiteral("typing");
    (features.recording ? on : off) << QStringLiteral("macro recording");
    QString line = features.desktop.isEmpty() ? QStringLiteral("Wayland: ")
                                              : QStringLiteral("Wayland (%1): ").arg(features.desktop);
    if (!on.isEmpty())
        line += on.join(QStringLiteral(", ")) + QStringLiteral(" on");
    if (!off.isEmpty())
        line += (on.isEmpty() ? QString() : QStringLiteral("; ")) + off.join(QStringLiteral(", ")) + QStringLiteral(" off");
    return line;
}
