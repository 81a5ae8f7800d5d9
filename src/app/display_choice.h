// Which Qt platform the program starts on, decided before the application object exists. Typing
// texts, per-program profile switching, the macro recorder and window dragging need X11, so the
// program is an X11 client whenever DISPLAY is set (inside a Wayland session through XWayland);
// with Wayland alone it runs there, without those features; a display that cannot be reached is
// an error, never an invisible instance that holds the single-instance lock.
#pragma once

#include <QStringList>

#include <string>

struct DisplayEnvironment {
    std::string platform;        // QT_QPA_PLATFORM as the user set it
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string runtimeDir;      // XDG_RUNTIME_DIR
};

struct DisplayChoice {
    bool ok = false;
    std::string platform;  // QT_QPA_PLATFORM to set; empty: leave as the user set it
    std::string error;     // why the program cannot start (ok false)
};

// `reachable(kind, name)`: whether the X display or the Wayland socket answers; `waylandPlugin`:
// whether Qt's Wayland platform plugin is installed. `words`: the command line without the program.
DisplayChoice ChooseDisplay(const DisplayEnvironment& environment, const QStringList& words,
                            bool (*xReachable)(const std::string& display),
                            bool (*waylandReachable)(const std::string& socketPath), bool waylandPlugin);

// The same for this process: reads the environment, tries the displays, and sets QT_QPA_PLATFORM.
// False, with the reason in `error`, when no display can be used.
bool PrepareDisplay(int argc, char** argv, std::string& error);
