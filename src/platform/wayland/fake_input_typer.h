// Typing a text into the focused window of KWin (KDE Plasma) through its fake-input protocol,
// which KWin grants to programs whose desktop entry names the interface (our entry does): each
// character is the key (with Shift where its level needs it) that gives it in the compositor's
// keymap, on its first layout. KWin's keys go through its own keymap, which a client cannot
// change: characters the keymap lacks are left out and counted.
#pragma once

#include "platform/typing/typed_text.h"

#include <memory>
#include <string_view>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;
class CompositorKeymap;

class FakeInputTyper : public CompositorTyper {
public:
    // Connects to the compositor named by WAYLAND_DISPLAY (or displayName).
    explicit FakeInputTyper(const char* displayName = nullptr);
    ~FakeInputTyper() override;
    FakeInputTyper(const FakeInputTyper&) = delete;
    FakeInputTyper& operator=(const FakeInputTyper&) = delete;

    // The compositor offers fake input with keys, and its keymap is known.
    bool available() const override;

private:
    static void global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
    static void globalRemove(void*, wl_registry*, unsigned) {}
    bool typeOne(std::u16string_view text) override;
    void key(int evdev, bool down);

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    org_kde_kwin_fake_input* input = nullptr;
    std::unique_ptr<CompositorKeymap> keymap;
};
