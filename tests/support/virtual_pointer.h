// A pointer on a wlroots compositor's seat for tests (headless sway has no pointer device), on a
// Wayland connection of its own: the seat gains a pointer, which moves, presses and clicks as a
// user's mouse would, at points of the output.
#pragma once

#include <QPoint>
#include <QSize>
#include <memory>

class VirtualPointer {
public:
    // Connects to WAYLAND_DISPLAY; available() is false when the compositor offers no virtual
    // pointers. outputSize: the compositor's output, which the absolute positions span.
    explicit VirtualPointer(QSize outputSize);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool available() const;
    void moveTo(QPoint at);
    // Moves in steps, as a hand does (with the left button held when it is pressed).
    void glideTo(QPoint at, int steps = 12, int msPerStep = 15);
    void press();
    void release();
    void click(QPoint at);

    struct State;  // the connection and its objects

private:
    std::unique_ptr<State> s_;
};
