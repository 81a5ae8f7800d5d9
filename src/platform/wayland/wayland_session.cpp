#include "platform/wayland/wayland_session.h"

#include "platform/wayland/sway_ipc.h"

#include <QStringList>

#include <wayland-client.h>


QStringList WaylandGlobals()
{
    QStringList names;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return names;
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            static_cast<QStringList*>(data)->append(QString::fromUtf8(interface));
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &names);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return names;
}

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
