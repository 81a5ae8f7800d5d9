// The program's entry in the desktop's autostart folder ($XDG_CONFIG_HOME/autostart): the desktop
// starts it at login with "Hide", so it waits in the tray for the mouse.
#pragma once

#include <QString>

// $XDG_CONFIG_HOME/autostart/<desktop id>.desktop (~/.config when XDG_CONFIG_HOME is unset).
QString AutostartEntryPath();
// The entry's text for the executable at `executable`.
QString AutostartEntryText(const QString& executable);
// The entry exists and is not switched off (Hidden=true).
bool IsAutostartEnabled(const QString& path);
// Writes or removes the entry; false when the file could not be written or removed.
bool SetAutostart(const QString& path, bool on, const QString& executable);
// Removes what a write of the entry at path left when its process died during it (see
// RemoveLeftoverTemporaries); the number removed.
int RemoveAutostartLeftovers(const QString& path);
