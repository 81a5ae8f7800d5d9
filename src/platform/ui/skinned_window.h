// What the window system needs to know about a skinned top-level window (a frameless window whose
// shape is the skin's mask), on X11 and natively on Wayland alike:
// - its size is the skin's and fixed, so that tiling window managers and compositors float it
//   rather than fit it into their layout (sway, i3 and others float fixed-size windows);
// - on Wayland, and for XWayland (whose compositor draws no X shapes), it is a translucent
//   window: the mask is its input region, and nothing is painted outside it;
// - a window drag is handed to the window system where it offers one: on Wayland only the
//   compositor may move a window, and compositors may ignore where an X11 client asks to be.
#pragma once

class QRect;
class QRegion;
class QWidget;

// Whether the program is a native Wayland client (no X11 underneath).
bool RunsOnWayland();
// Called once for a window that a skin shapes, before it is first shown.
void PrepareSkinnedWindow(QWidget* window);
// Gives the window the skin's geometry; the size stays fixed until the next call.
void PlaceSkinnedWindow(QWidget* window, const QRect& geometry);
// Gives the window its shape (empty: rectangular). On X11 the mask cuts the window; for a
// translucent window it is the input region, and what lies outside it is left unpainted.
void SetSkinnedWindowShape(QWidget* window, const QRegion& shape);
// Starts a window drag that the window system carries out, from the button press the window just
// received (Wayland; X11 under a window manager that offers it); false when the program has to
// move the window itself (a bare X server).
bool StartSystemMove(QWidget* window);
