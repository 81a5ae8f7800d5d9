#include "platform/wayland/shortcuts_inhibitor.h"

#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

Q_LOGGING_CATEGORY(lcInhibit, "qtx.keyboard.wayland")

ShortcutsInhibitor::ShortcutsInhibitor()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display)
        return;
    // Our objects live on a queue of their own, so that the toolkit's dispatching never runs our
    // listeners and ours never runs the toolkit's.
    queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    static const wl_registry_listener listener{&ShortcutsInhibitor::global, &ShortcutsInhibitor::globalRemove};
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip_queue(display, queue);
    if (!manager)
        qCInfo(lcInhibit) << "the compositor does not let a window keep its shortcuts' keys";
}

ShortcutsInhibitor::~ShortcutsInhibitor()
{
    Release();
    if (manager)
        zwp_keyboard_shortcuts_inhibit_manager_v1_destroy(manager);
    if (seat)
        wl_seat_destroy(seat);
    if (registry)
        wl_registry_destroy(registry);
    if (display)
        wl_display_flush(display);
    if (queue)
        wl_event_queue_destroy(queue);
}

void ShortcutsInhibitor::global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned)
{
    auto* self = static_cast<ShortcutsInhibitor*>(data);
    if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!self->manager && std::strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0)
        self->manager = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
}

bool ShortcutsInhibitor::Inhibit(QWindow* target)
{
    if (!available() || !target)
        return false;
    if (inhibitor && window == target)
        return true;
    Release();
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", target));
    if (!surface)
        return false;
    inhibitor = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(manager, surface, seat);
    window = target;
    wl_display_flush(display);
    qCDebug(lcInhibit) << "compositor shortcuts inhibited for" << target->title();
    return true;
}

void ShortcutsInhibitor::Release()
{
    if (!inhibitor)
        return;
    zwp_keyboard_shortcuts_inhibitor_v1_destroy(inhibitor);
    inhibitor = nullptr;
    window = nullptr;
    wl_display_flush(display);
    qCDebug(lcInhibit) << "compositor shortcuts back";
}
