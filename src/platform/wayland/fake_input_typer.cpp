#include "platform/wayland/fake_input_typer.h"

#include "fake-input-client-protocol.h"
#include "platform/wayland/compositor_keymap.h"

#include <QLoggingCategory>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <map>

Q_DECLARE_LOGGING_CATEGORY(lcVirtualKeyboard)

namespace {

constexpr unsigned kKeysVersion = 4;  // keyboard_key came with version 4
constexpr int kEvdevLeftShift = 42;
constexpr std::uint32_t kReleased = 0, kPressed = 1;

struct LayoutKey {
    int evdev = 0;
    bool shift = false;
};

// The key symbols of the keymap's first layout: on each key's base level, and on the level that
// Shift alone reaches.
std::map<unsigned long, LayoutKey> layoutKeys(xkb_keymap* keymap)
{
    std::map<unsigned long, LayoutKey> keys;
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    if (shift == XKB_MOD_INVALID)
        return keys;
    for (int level = 0; level < 2; ++level) {
        const xkb_mod_mask_t wanted = level == 0 ? 0 : (1u << shift);
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
            if (code < 9 || xkb_keymap_num_layouts_for_key(keymap, code) == 0)
                continue;
            xkb_mod_mask_t masks[8] = {};
            const std::size_t n = xkb_keymap_key_get_mods_for_level(keymap, code, 0, xkb_level_index_t(level), masks, 8);
            bool reached = false;
            for (std::size_t i = 0; i < n; ++i)
                reached = reached || masks[i] == wanted;
            const xkb_keysym_t* syms = nullptr;
            if (!reached || xkb_keymap_key_get_syms_by_level(keymap, code, 0, xkb_level_index_t(level), &syms) != 1)
                continue;
            // The base level wins over Shift, a lower key code over a higher one.
            keys.emplace(syms[0], LayoutKey{int(code) - 8, level == 1});
        }
    }
    return keys;
}

}  // namespace

FakeInputTyper::FakeInputTyper(const char* displayName) : display(wl_display_connect(displayName))
{
    if (!display)
        return;
    static const wl_registry_listener listener{&FakeInputTyper::global, &FakeInputTyper::globalRemove};
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip(display);
    if (!input)
        return;
    org_kde_kwin_fake_input_authenticate(input, "QTX-K27", "types the texts of the mouse's keys");
    keymap = std::make_unique<CompositorKeymap>(nullptr, displayName);
    if (wl_display_roundtrip(display) < 0) {
        qCInfo(lcVirtualKeyboard) << "the compositor refused fake input";
        input = nullptr;
    }
}

FakeInputTyper::~FakeInputTyper()
{
    keymap.reset();
    if (!display)
        return;
    if (input)
        org_kde_kwin_fake_input_destroy(input);
    if (registry)
        wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_display_disconnect(display);
}

void FakeInputTyper::global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version)
{
    auto* self = static_cast<FakeInputTyper*>(data);
    if (self->input || version < kKeysVersion || std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0)
        return;
    self->input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kKeysVersion));
}

bool FakeInputTyper::available() const
{
    return input && keymap && keymap->keymap();
}

void FakeInputTyper::key(int evdev, bool down)
{
    org_kde_kwin_fake_input_keyboard_key(input, std::uint32_t(evdev), down ? kPressed : kReleased);
}

bool FakeInputTyper::typeOne(std::u16string_view text)
{
    const std::map<unsigned long, LayoutKey> keys = layoutKeys(keymap->keymap());
    dropped = 0;
    for (const char32_t c : CodePointsOf(text)) {
        const auto it = keys.find(KeySymOf(c));
        if (it == keys.end()) {
            ++dropped;
            continue;
        }
        if (it->second.shift)
            key(kEvdevLeftShift, true);
        key(it->second.evdev, true);
        key(it->second.evdev, false);
        if (it->second.shift)
            key(kEvdevLeftShift, false);
    }
    if (wl_display_roundtrip(display) < 0) {
        qCWarning(lcVirtualKeyboard) << "the compositor ended the fake input connection";
        input = nullptr;
        return false;
    }
    if (dropped)
        qCInfo(lcVirtualKeyboard) << dropped << "characters of the text are not on the keyboard layout";
    return dropped == 0;
}
