// Key names from the compositor's keymap inside a private headless sway: the seat's keyboard (a
// virtual keyboard of the test's, as headless sway has none) carries a German layout, and the keys
// are named as that layout prints them; another keymap on the keyboard is said, and the names
// follow it.
#include "platform/wayland/wayland_key_names.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// A keyboard on the seat whose keymap is an XKB layout.
class LayoutKeyboard {
public:
    LayoutKeyboard() : display(wl_display_connect(nullptr))
    {
        if (!display)
            return;
        static const wl_registry_listener listener{
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
                auto* self = static_cast<LayoutKeyboard*>(data);
                if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat)
                    self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
                if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !self->manager)
                    self->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(wl_display_get_registry(display), &listener, this);
        wl_display_roundtrip(display);
        if (seat && manager)
            keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    }
    ~LayoutKeyboard()
    {
        if (display)
            wl_display_disconnect(display);
    }

    bool setLayout(const char* layout)
    {
        if (!keyboard)
            return false;
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
        bool sent = false;
        if (text) {
            const std::size_t size = std::strlen(text) + 1;
            const int fd = memfd_create("test-keymap", MFD_CLOEXEC);
            if (fd >= 0 && ::write(fd, text, size) == ssize_t(size)) {
                zwp_virtual_keyboard_v1_keymap(keyboard, 1, fd, std::uint32_t(size));
                sent = wl_display_roundtrip(display) >= 0;
            }
            if (fd >= 0)
                ::close(fd);
            std::free(text);
        }
        if (keymap)
            xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return sent;
    }

private:
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
};

}  // namespace

TEST(WaylandKeyNames, KeysAreNamedAsTheCompositorsLayoutPrintsThem)
{
    LayoutKeyboard seatKeyboard;
    ASSERT_TRUE(seatKeyboard.setLayout("de"));
    WaylandKeyNames names;
    ASSERT_TRUE(QTest::qWaitFor([&] { return names.hasKeymap(); }, 3000));
    const struct {
        int scan;
        bool extended;
        std::u16string name;
    } german[] = {
        {0x15, false, u"Z"},       // the key right of T
        {0x2C, false, u"Y"},
        {0x27, false, u"Ö"},
        {0x0C, false, u"ß"},       // no single capital
        {0x0D, false, u"\u00B4"},  // the dead acute, in its spacing form
        {0x1C, false, u""},        // Enter types nothing visible: the table names it
        {0x47, false, u""},        // keypad 7: the table names it
        {0x1C, true, u""},
        {0, false, u""},
        {300, false, u""},
    };
    for (const auto& key : german)
        EXPECT_EQ(names.keyName(key.scan, key.extended), key.name) << key.scan;

    QSignalSpy changed(&names, &WaylandKeyNames::layoutChanged);
    ASSERT_TRUE(seatKeyboard.setLayout("us"));
    EXPECT_TRUE(changed.wait(3000));
    EXPECT_EQ(names.keyName(0x15, false), u"Y");
    EXPECT_EQ(names.keyName(0x27, false), u";");
}

TEST(WaylandKeyNames, NoCompositorNamesNothing)
{
    WaylandKeyNames names(nullptr, "/nonexistent/wayland-socket");
    EXPECT_FALSE(names.hasKeymap());
    EXPECT_EQ(names.keyName(0x15, false), u"");
}
