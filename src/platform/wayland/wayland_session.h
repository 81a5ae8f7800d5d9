// What works for a native Wayland client on the desktop in use, for the main window's status line
// and the start-up log.
#pragma once

#include <QString>

struct WaylandFeatures {
    QString desktop;            // "sway", "KDE", "GNOME", ... (empty: unknown)
    bool programProfiles = false;  // a window watcher of the desktop runs
    bool typing = false;        // the compositor's virtual keyboard (or another way) types texts
    bool recording = true;      // the macro window's own keys
};

#include <QStringList>

// The interfaces the compositor named by WAYLAND_DISPLAY offers this client (a connection of its
// own, closed again); empty without one.
QStringList WaylandGlobals();

// The desktop named by the session: sway where its IPC is named, else the first entry of
// XDG_CURRENT_DESKTOP.
QString WaylandDesktopName();

// One line that fits the main window's warning row, such as "Wayland (sway): program profiles,
// typing, macro recording on", or with what is off named ("...; typing off"). Dragging the skinned
// windows is the compositor's move on Wayland and not named.
QString WaylandFeaturesNotice(const WaylandFeatures& features);
