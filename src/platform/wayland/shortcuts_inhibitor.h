// Keeps the compositor's own keyboard shortcuts from taking the keys of one of the program's
// native Wayland windows while it has the keyboard focus (the keyboard-shortcuts-inhibit
// protocol), so that the macro recorder gets Super+..., Alt+Tab and the like as keys. The
// compositor may ask the user first, or refuse; the keys still come to the window without it.
#pragma once

#include <QPointer>
#include <QWindow>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_seat;
struct zwp_keyboard_shortcuts_inhibit_manager_v1;
struct zwp_keyboard_shortcuts_inhibitor_v1;

class ShortcutsInhibitor {
public:
    ShortcutsInhibitor();
    ~ShortcutsInhibitor();
    ShortcutsInhibitor(const ShortcutsInhibitor&) = delete;
    ShortcutsInhibitor& operator=(const ShortcutsInhibitor&) = delete;

    // The program is a native Wayland client and the compositor offers the protocol.
    bool available() const { return manager != nullptr && seat != nullptr; }
    // Inhibits the shortcuts for window (a native Wayland window of this program); true when the
    // request was made. Another window's inhibitor is let go first.
    bool Inhibit(QWindow* window);
    // Lets the shortcuts work again.
    void Release();
    bool inhibiting() const { return inhibitor != nullptr; }

private:
    static void global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
    static void globalRemove(void*, wl_registry*, unsigned) {}

    wl_display* display = nullptr;  // the toolkit's connection
    wl_event_queue* queue = nullptr;  // ours on it
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* manager = nullptr;
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor = nullptr;
    QPointer<QWindow> window;
};
