// Interface texts (table indexes) of the desktops' own window watchers and typing.
#pragma once

// The profile manager's note, once a run, that GNOME Shell's window-watch extension is not enabled.
inline constexpr int kTextGnomeExtensionOff = 305;
