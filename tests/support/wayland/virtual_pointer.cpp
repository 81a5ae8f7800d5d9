#include "virtual_pointer.h"

#include "virtual-pointer-v1-client.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstring>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

struct VirtualPointer::State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    int width = 0, height = 0, x = 0, y = 0;
    QElapsedTimer clock;

    quint32 now() const { return quint32(clock.elapsed()); }
    void flush()
    {
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        QTest::qWait(30);  // the program's own connection receives the event
    }
};

namespace {

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* s = static_cast<VirtualPointer::State*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !s->seat)
        s->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        s->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry{global, globalRemove};

}  // namespace

VirtualPointer::VirtualPointer(int extentWidth, int extentHeight) : s_(std::make_unique<State>())
{
    s_->width = extentWidth;
    s_->height = extentHeight;
    s_->clock.start();
    s_->display = wl_display_connect(nullptr);
    if (!s_->display)
        return;
    s_->registry = wl_display_get_registry(s_->display);
    wl_registry_add_listener(s_->registry, &kRegistry, s_.get());
    wl_display_roundtrip(s_->display);
    if (!s_->manager)
        return;
    s_->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(s_->manager, s_->seat);
    wl_display_roundtrip(s_->display);
    QTest::qWait(100);  // the seat announces its new pointer to the clients
}

VirtualPointer::~VirtualPointer()
{
    if (s_->pointer)
        zwlr_virtual_pointer_v1_destroy(s_->pointer);
    if (s_->display)
        wl_display_disconnect(s_->display);
}

bool VirtualPointer::ok() const { return s_->pointer != nullptr; }

void VirtualPointer::moveTo(int x, int y)
{
    if (!ok())
        return;
    s_->x = x;
    s_->y = y;
    zwlr_virtual_pointer_v1_motion_absolute(s_->pointer, s_->now(), uint32_t(x), uint32_t(y), uint32_t(s_->width),
                                            uint32_t(s_->height));
    s_->flush();
}

void VirtualPointer::glideTo(int x, int y, int steps, int msPerStep)
{
    const int x0 = s_->x, y0 = s_->y;
    for (int i = 1; i <= steps; ++i) {
        moveTo(x0 + (x - x0) * i / steps, y0 + (y - y0) * i / steps);
        QTest::qWait(msPerStep);
    }
}

void VirtualPointer::press()
{
    if (!ok())
        return;
    zwlr_virtual_pointer_v1_button(s_->pointer, s_->now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    s_->flush();
}

void VirtualPointer::release()
{
    if (!ok())
        return;
    zwlr_virtual_pointer_v1_button(s_->pointer, s_->now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    s_->flush();
}

void VirtualPointer::click(int x, int y)
{
    moveTo(x, y);
    press();
    QTest::qWait(40);
    release();
}
