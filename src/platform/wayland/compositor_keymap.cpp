#include "platform/wayland/compositor_keymap.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
constexpr std::uint32_t kMaxKeymapSize = 16u << 20;

}  // namespace

struct CompositorKeymap::Connection {
    CompositorKeymap* owner = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    QSocketNotifier* notifier = nullptr;

    ~Connection()
    {
        delete notifier;
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
        if (keyboard)
            wl_keyboard_destroy(keyboard);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }

    void takeKeymap(std::uint32_t format, int fd, std::uint32_t size)
    {
        if (format != kKeymapFormatXkbV1 || size == 0 || size > kMaxKeymapSize) {
            ::close(fd);
            return;
        }
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED)
            return;
        // The text ends at its terminating zero, or at the end of the mapping.
        const char* text = static_cast<const char*>(map);
        const std::string keymapText(text, strnlen(text, size));
        ::munmap(map, size);
        xkb_keymap* next = xkb_keymap_new_from_string(context, keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                      XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!next)
            return;
        const bool hadOne = keymap != nullptr;
        if (keymap)
            xkb_keymap_unref(keymap);
        keymap = next;
        if (hadOne)
            QMetaObject::invokeMethod(owner, &CompositorKeymap::keymapChanged, Qt::QueuedConnection);
    }
};

namespace {

void keymapEvent(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size)
{
    static_cast<CompositorKeymap::Connection*>(data)->takeKeymap(format, fd, size);
}
void enterEvent(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void leaveEvent(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void keyEvent(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void modifiersEvent(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
const wl_keyboard_listener kKeyboardListener{keymapEvent, enterEvent, leaveEvent, keyEvent, modifiersEvent, nullptr};

void capabilitiesEvent(void* data, wl_seat* seat, std::uint32_t capabilities)
{
    auto* c = static_cast<CompositorKeymap::Connection*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !c->keyboard) {
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &kKeyboardListener, c);
    }
}
void nameEvent(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{capabilitiesEvent, nameEvent};

void globalEvent(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    auto* c = static_cast<CompositorKeymap::Connection*>(data);
    if (c->seat || std::strcmp(interface, wl_seat_interface.name) != 0)
        return;
    // Version 1: no repeat information, which this client does not use.
    c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    wl_seat_add_listener(c->seat, &kSeatListener, c);
}
void globalRemoveEvent(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{globalEvent, globalRemoveEvent};

}  // namespace

CompositorKeymap::CompositorKeymap(QObject* parent, const char* displayName)
    : QObject(parent), c_(new Connection)
{
    Connection& c = *c_;
    c.owner = this;
    c.display = wl_display_connect(displayName);
    if (!c.display)
        return;
    c.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, &c);
    // The seat, its capabilities, the keyboard's keymap.
    for (int i = 0; i < 3; ++i)
        wl_display_roundtrip(c.display);
    c.notifier = new QSocketNotifier(wl_display_get_fd(c.display), QSocketNotifier::Read);
    connect(c.notifier, &QSocketNotifier::activated, this, &CompositorKeymap::readEvents);
}

CompositorKeymap::~CompositorKeymap()
{
    delete c_;
}

bool CompositorKeymap::connected() const
{
    return c_->display != nullptr;
}

xkb_keymap* CompositorKeymap::keymap() const
{
    return c_->keymap;
}

void CompositorKeymap::readEvents()
{
    if (wl_display_dispatch(c_->display) < 0)
        c_->notifier->setEnabled(false);
    else
        wl_display_flush(c_->display);
}
