// Typing a text into the focused window of a Wayland compositor that offers the virtual-keyboard
// protocol (wlroots compositors: sway and others): a keyboard of the program's own, on a
// connection of its own, whose keymap holds exactly the characters of the text being typed (one
// key each), so that every character arrives whatever the user's layout, with no modifier: the
// compositor takes the virtual keyboard's modifier state (none) for its keys, so modifiers the
// user holds on the real keyboard do not turn letters into shortcuts, and count again with the
// real keyboard's next key.
#pragma once

#include "platform/typing/typed_text.h"

#include <string>
#include <string_view>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

// The XKB keymap (text form) whose key i (evdev code i + 1) gives keysyms[i] on its only level;
// empty when a key symbol has no name.
std::string VirtualKeymap(const std::vector<unsigned long>& keysyms);

class VirtualKeyboardTyper : public CompositorTyper {
public:
    // Keys per keymap: a longer text with more distinct characters gets a keymap per part.
    static constexpr int kKeysPerKeymap = 200;

    // Connects to the compositor named by WAYLAND_DISPLAY (or displayName when given).
    explicit VirtualKeyboardTyper(const char* displayName = nullptr);
    ~VirtualKeyboardTyper() override;
    VirtualKeyboardTyper(const VirtualKeyboardTyper&) = delete;
    VirtualKeyboardTyper& operator=(const VirtualKeyboardTyper&) = delete;

    // The compositor offers the virtual keyboard (and a seat) and the keyboard was made.
    bool available() const override { return keyboard != nullptr; }

private:
    static void global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
    static void globalRemove(void*, wl_registry*, unsigned) {}
    bool typeOne(std::u16string_view text) override;
    bool sendKeymap(const std::vector<unsigned long>& keysyms);
    void sendKeys(const std::vector<int>& keys);

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
};
