// The desktop's pointer settings that a mouse profile carries: pointer speed (1-20, 10 = unscaled),
// acceleration on/off and the double-click time in milliseconds. Each desktop keeps them its own
// way; CreatePointerSettings picks the backend of the running desktop.
#pragma once

#include <QString>
#include <memory>
#include <optional>

class PointerSettings {
public:
    virtual ~PointerSettings() = default;

    // The setting this backend drives, for the log ("GNOME", "KWin", "sway", "X11 libinput", ...).
    virtual QString name() const = 0;
    // False when nothing here reaches the pointer: the performance page then says so and disables
    // its pointer controls.
    virtual bool available() const { return true; }

    // Each getter is empty when the value cannot be read; each setter returns false when the value
    // could not be set. Callers check ranges first: a backend only maps values.
    virtual std::optional<bool> acceleration() const = 0;
    virtual bool setAcceleration(bool on) = 0;
    virtual std::optional<int> speed() const = 0;
    virtual bool setSpeed(int speed) = 0;
    virtual std::optional<int> doubleClickTime() const = 0;
    virtual bool setDoubleClickTime(int milliseconds) = 0;
};

// The backend of the running desktop, chosen from the environment alone (no other process is
// asked; each backend first reaches its desktop when it is used):
//   SWAYSOCK (sway and other compositors with its IPC)  -> the compositor's input command;
//   XDG_CURRENT_DESKTOP KDE on Wayland                    -> KWin's input devices over D-Bus;
//   XDG_CURRENT_DESKTOP KDE on X11                        -> the X server's devices + kcminputrc;
//   XDG_CURRENT_DESKTOP GNOME, Unity, Budgie, Pantheon    -> GSettings (when its schema is installed
//                                                            and a persistent store is in use);
//   DISPLAY without WAYLAND_DISPLAY                       -> the X server's libinput devices;
//   none of these                                         -> nothing can be set.
std::unique_ptr<PointerSettings> CreatePointerSettings();

// The backends themselves, for the tests and for CreatePointerSettings.
// GSettings through GIO; empty when the mouse schema is not installed or GSettings would only
// keep the values in memory (no session bus or no dconf).
std::unique_ptr<PointerSettings> CreateGnomePointerSettings();
// KWin's org.kde.KWin /org/kde/KWin/InputDevice on the session bus for every pointer, with
// kcminputrc and kdeglobals in configFolder (the XDG config folder) so that the values last.
std::unique_ptr<PointerSettings> CreateKdePointerSettings(const QString& configFolder);
// Plasma on X11: the X server's pointers as below, with kcminputrc's [Mouse] entries that Plasma
// applies at the next session's start, and kdeglobals' double-click interval.
std::unique_ptr<PointerSettings> CreateKdeX11PointerSettings(const QString& configFolder);
// sway's IPC on socketPath.
std::unique_ptr<PointerSettings> CreateSwayPointerSettings(const QString& socketPath);
// The X server's pointers: libinput's device properties where a device has them, the core
// pointer control for the others; the double-click time is kept by the program.
std::unique_ptr<PointerSettings> CreateX11PointerSettings();
// Nothing reaches the pointer (available() is false).
std::unique_ptr<PointerSettings> CreateNoPointerSettings();

// The desktops' speeds run from -1 (slowest) through 0 (unscaled) to 1 (fastest): speed 1-10 maps
// onto -1..0 and 10-20 onto 0..1, so that every profile speed has its own value and back.
double PointerSpeedToUnit(int speed);
int PointerSpeedFromUnit(double unit);
