#include "platform/wayland/wayland_key_names.h"

#include "platform/wayland/compositor_keymap.h"
#include "platform/x11/key_scan_codes.h"
#include "platform/x11/x11_key_names.h"

#include <xkbcommon/xkbcommon.h>

namespace {

constexpr int kScanCodes = 256;

}  // namespace

WaylandKeyNames::WaylandKeyNames(QObject* parent, const char* displayName)
    : QObject(parent), displayName_(displayName)
{
}

WaylandKeyNames::~WaylandKeyNames() = default;

void WaylandKeyNames::connectDisplay() const
{
    if (keymap_)
        return;
    auto* self = const_cast<WaylandKeyNames*>(this);
    self->keymap_ = std::make_unique<CompositorKeymap>(nullptr, displayName_.isEmpty() ? nullptr : displayName_.constData());
    connect(keymap_.get(), &CompositorKeymap::keymapChanged, self, &WaylandKeyNames::layoutChanged);
}

bool WaylandKeyNames::hasKeymap() const
{
    connectDisplay();
    return keymap_->keymap() != nullptr;
}

std::u16string WaylandKeyNames::keyName(int scanCode, bool extended) const
{
    if (scanCode <= 0 || scanCode >= kScanCodes || !hasKeymap())
        return {};
    xkb_keymap* keymap = keymap_->keymap();
    const int evdev = EvdevFromScanCode(scanCode, extended);
    if (evdev <= 0)
        return {};
    const xkb_keycode_t keycode = xkb_keycode_t(evdev + 8);
    if (keycode < xkb_keymap_min_keycode(keymap) || keycode > xkb_keymap_max_keycode(keymap) ||
        xkb_keymap_num_layouts_for_key(keymap, keycode) == 0)
        return {};
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, 0, &syms) < 1)
        return {};
    return X11KeyNames::NameOfKeysym(syms[0]);
}
