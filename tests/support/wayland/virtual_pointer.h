// A pointer device of the tests' own in a wlroots compositor (its virtual-pointer interface, on a
// Wayland connection of its own): the seat gains a pointer, which then moves and clicks as a
// user's would, in output-layout pixels.
#pragma once

#include <memory>

class VirtualPointer {
public:
    // Connects to WAYLAND_DISPLAY; ok() is false when the compositor offers no virtual pointers.
    // extent: the size of the output layout the absolute positions refer to.
    VirtualPointer(int extentWidth, int extentHeight);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool ok() const;
    void moveTo(int x, int y);
    // Moves in steps, as a hand does, with the left button held when it is pressed.
    void glideTo(int x, int y, int steps = 12, int msPerStep = 15);
    void press();
    void release();
    void click(int x, int y);

    struct State;  // the connection and its objects

private:
    std::unique_ptr<State> s_;
};
