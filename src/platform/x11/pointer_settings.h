// The desktop's pointer settings that a mouse profile carries: pointer speed (1-20, 10 = unscaled),
// acceleration on/off and the double-click time in milliseconds.
#pragma once

#include <memory>
#include <optional>

class PointerSettings {
public:
    virtual ~PointerSettings() = default;

    // Each getter is empty when the value cannot be read; each setter returns false when the value
    // could not be set. Callers check ranges first: a backend only maps values.
    virtual std::optional<bool> acceleration() const = 0;
    virtual bool setAcceleration(bool on) = 0;
    virtual std::optional<int> speed() const = 0;
    virtual bool setSpeed(int speed) = 0;
    virtual std::optional<int> doubleClickTime() const = 0;
    virtual bool setDoubleClickTime(int milliseconds) = 0;
};

// The X11 backend: speed and acceleration through the core pointer control
// (XChangePointerControl), the double-click time through the desktop's own setting where one
// exists (GNOME's org.gnome.desktop.peripherals.mouse double-click), else kept by the program and
// handed to Qt. Without a display the pointer values cannot be read or set.
std::unique_ptr<PointerSettings> CreateX11PointerSettings();
