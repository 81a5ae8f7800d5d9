#include "platform/wayland/desktop_window_watcher.h"

#include "platform/wayland/dbus_window_watchers.h"
#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/sway_window_watcher.h"
#include "platform/wayland/toplevel_window_watcher.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDesktopWatch, "qtx.watcher")

std::vector<std::unique_ptr<DesktopWindowWatcher>> CreateDesktopWindowWatchers(bool x11Watches)
{
    std::vector<std::unique_ptr<DesktopWindowWatcher>> watchers;
    auto keep = [&watchers](std::unique_ptr<DesktopWindowWatcher> watcher) {
        if (!watcher->IsAvailable())
            return false;
        qCInfo(lcDesktopWatch) << "new windows from" << watcher->Name();
        watchers.push_back(std::move(watcher));
        return true;
    };
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!SwayIpc::socketPath().isEmpty())
        keep(std::make_unique<SwayWindowWatcher>(x11Watches));
    else if (wayland && desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        keep(std::make_unique<KWinScriptWatcher>());
    else if (wayland && desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive))
        keep(std::make_unique<GnomeExtensionWatcher>());
    // Other wlroots compositors name no process: the program is found from the window's app_id.
    else if (wayland)
        keep(std::make_unique<ToplevelWindowWatcher>());
    return watchers;
}
