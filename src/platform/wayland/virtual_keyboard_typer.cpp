#include "platform/wayland/virtual_keyboard_typer.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QLoggingCategory>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcVirtualKeyboard, "qtx.typing.wayland")

namespace {

constexpr std::uint32_t kKeymapFormatXkbV1 = 1;  // wl_keyboard's keymap format
constexpr std::uint32_t kReleased = 0, kPressed = 1;
// XKB key codes are evdev codes + 8; evdev code 0 is no key.
constexpr int kFirstXkbKeycode = 9;

std::uint32_t nowMs()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::string VirtualKeymap(const std::vector<unsigned long>& keysyms)
{
    std::string codes, symbols;
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        char name[64] = {};
        if (xkb_keysym_get_name(xkb_keysym_t(keysyms[i]), name, sizeof name) <= 0)
            return {};
        const std::string key = "<K" + std::to_string(i) + ">";
        codes += "    " + key + " = " + std::to_string(kFirstXkbKeycode + int(i)) + ";\n";
        symbols += "    key " + key + " { [ " + name + " ] };\n";
    }
    const int maximum = kFirstXkbKeycode + int(keysyms.size());
    return "xkb_keymap {\n"
           "  xkb_keycodes \"qtx\" {\n    minimum = 8;\n    maximum = " + std::to_string(std::max(maximum, 9)) + ";\n" + codes +
           "  };\n"
           "  xkb_types \"qtx\" { include \"complete\" };\n"
           "  xkb_compat \"qtx\" { include \"complete\" };\n"
           "  xkb_symbols \"qtx\" {\n" + symbols +
           "  };\n"
           "};\n";
}

VirtualKeyboardTyper::VirtualKeyboardTyper(const char* displayName) : display(wl_display_connect(displayName))
{
    if (!display) {
        qCDebug(lcVirtualKeyboard) << "no Wayland compositor to type into";
        return;
    }
    static const wl_registry_listener listener{&VirtualKeyboardTyper::global, &VirtualKeyboardTyper::globalRemove};
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip(display);
    if (!seat || !manager) {
        qCInfo(lcVirtualKeyboard) << "the compositor offers no virtual keyboard";
        return;
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    // A compositor that refuses the keyboard ends the connection with an error.
    if (wl_display_roundtrip(display) < 0) {
        qCInfo(lcVirtualKeyboard) << "the compositor refused a virtual keyboard";
        keyboard = nullptr;
    }
}

VirtualKeyboardTyper::~VirtualKeyboardTyper()
{
    if (!display)
        return;
    if (keyboard && !wl_display_get_error(display))
        zwp_virtual_keyboard_v1_destroy(keyboard);
    if (manager)
        zwp_virtual_keyboard_manager_v1_destroy(manager);
    if (seat)
        wl_seat_destroy(seat);
    if (registry)
        wl_registry_destroy(registry);
    wl_display_flush(display);
    wl_display_disconnect(display);
}

void VirtualKeyboardTyper::global(void* data, wl_registry* registry, unsigned name, const char* interface,
                                  unsigned version)
{
    auto* self = static_cast<VirtualKeyboardTyper*>(data);
    (void)version;
    if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!self->manager && std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        self->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

bool VirtualKeyboardTyper::sendKeymap(const std::vector<unsigned long>& keysyms)
{
    const std::string keymap = VirtualKeymap(keysyms);
    if (keymap.empty())
        return false;
    const int fd = memfd_create("qtx-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    // The compositor maps the whole file, the terminating zero included.
    const std::size_t size = keymap.size() + 1;
    bool written = ::write(fd, keymap.c_str(), size) == ssize_t(size);
    written = written && fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) == 0;
    if (written) {
        zwp_virtual_keyboard_v1_keymap(keyboard, kKeymapFormatXkbV1, fd, std::uint32_t(size));
        zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    }
    ::close(fd);
    return written;
}

void VirtualKeyboardTyper::sendKeys(const std::vector<int>& keys)
{
    for (const int key : keys) {
        const std::uint32_t time = nowMs();
        zwp_virtual_keyboard_v1_key(keyboard, time, std::uint32_t(key), kPressed);
        zwp_virtual_keyboard_v1_key(keyboard, time, std::uint32_t(key), kReleased);
    }
}

bool VirtualKeyboardTyper::typeOne(std::u16string_view text)
{
    const std::vector<char32_t> points = CodePointsOf(text);
    dropped = 0;
    std::size_t sent = 0;  // characters handed to the compositor
    std::size_t next = 0;
    while (next < points.size()) {
        // The next part: as many characters as have room in one keymap.
        std::vector<unsigned long> keysyms;
        std::map<unsigned long, int> keyOf;
        std::vector<int> keys;
        std::size_t end = next;
        for (; end < points.size(); ++end) {
            const unsigned long sym = KeySymOf(points[end]);
            auto it = keyOf.find(sym);
            if (it == keyOf.end()) {
                if (int(keysyms.size()) == kKeysPerKeymap)
                    break;
                it = keyOf.emplace(sym, int(keysyms.size()) + 1).first;
                keysyms.push_back(sym);
            }
            keys.push_back(it->second);
        }
        if (!sendKeymap(keysyms)) {
            // A character without a key symbol name: the part goes one character at a time, so
            // that only that one is left out.
            if (end - next > 1) {
                for (std::size_t i = next; i < end; ++i) {
                    if (sendKeymap({KeySymOf(points[i])})) {
                        sendKeys({1});
                        ++sent;
                    }
                }
            }
            next = end;
            continue;
        }
        sendKeys(keys);
        sent += keys.size();
        // The compositor reads the keys of this keymap before the next one replaces it.
        if (wl_display_roundtrip(display) < 0)
            break;
        next = end;
    }
    if (wl_display_roundtrip(display) < 0) {
        qCWarning(lcVirtualKeyboard) << "the compositor ended the virtual keyboard's connection";
        keyboard = nullptr;
        sent = 0;  // what reached it cannot be told
    }
    dropped = int(points.size() - std::min(sent, points.size()));
    if (dropped)
        qCInfo(lcVirtualKeyboard) << dropped << "characters of the text were not typed";
    return dropped == 0;
}
