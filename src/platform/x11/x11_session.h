// Whether the program runs as an X11 client. Typing texts into other programs, following the
// program whose window was created (per-program profiles) and the macro recorder's keyboard record
// use X11; on another platform they are off and the window says so (dragging the skinned windows
// too, except on Wayland, where the compositor moves them).
#pragma once

#include <QString>

bool RunsOnX11();
// What is off without X11, for the window's status line; empty on X11 and on the off-screen
// platform (which shows no window).
QString MissingX11Notice();
// Why keys cannot be recorded from the keyboard, for the macro window: no X11 session, or an X
// server without the RECORD extension; empty when they can (and on the off-screen platform, and
// for a native Wayland client, which records the keys of its own focused window).
QString KeyboardRecordNotice();
