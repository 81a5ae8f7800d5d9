// A pointer on a wlroots compositor's seat for tests (headless sway has no pointer device): moves
// to a point of the output and clicks, as a user's mouse would.
#pragma once

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <QTest>

#include <wayland-client.h>

#include <chrono>
#include <cstring>

class VirtualPointer {
public:
    // outputSize: the compositor's output, which the absolute positions span.
    explicit VirtualPointer(QSize outputSize) : size(outputSize), display(wl_display_connect(nullptr))
    {
        if (!display)
            return;
        static const wl_registry_listener listener{
            [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
                auto* self = static_cast<VirtualPointer*>(data);
                if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && !self->manager)
                    self->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(wl_display_get_registry(display), &listener, this);
        wl_display_roundtrip(display);
        if (manager)
            pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
        wl_display_roundtrip(display);
    }
    ~VirtualPointer()
    {
        if (display)
            wl_display_disconnect(display);
    }
    bool available() const { return pointer != nullptr; }

    void moveTo(QPoint at)
    {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), std::uint32_t(at.x()), std::uint32_t(at.y()),
                                                std::uint32_t(size.width()), std::uint32_t(size.height()));
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    void click(QPoint at)
    {
        constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
        moveTo(at);
        QTest::qWait(150);
        zwlr_virtual_pointer_v1_button(pointer, now(), kLeftButton, 1);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        QTest::qWait(60);
        zwlr_virtual_pointer_v1_button(pointer, now(), kLeftButton, 0);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        QTest::qWait(200);
    }

private:
    static std::uint32_t now()
    {
        using namespace std::chrono;
        return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    QSize size;
    wl_display* display = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
};
