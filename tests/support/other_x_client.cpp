/*
 * Acts as a second X client over one Xlib connection that lasts as long as the object. The
 * connection may have failed to open, so connected() has to be true before the other methods are
 * used. Methods that send requests without waiting for an answer end in XSync, so the server has
 * handled them before the caller goes on through another connection. Key presses gather in this
 * connection's event queue until presses() drains it.
 */
#include "other_x_client.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <xcb/res.h>

#include <cstdlib>
#include <memory>

OtherXClient::OtherXClient() : display(XOpenDisplay(nullptr)) {}

OtherXClient::~OtherXClient()
{
    // Closing the connection also ends its key grabs and destroys its window, so neither is undone
    // separately.
    if (display)
        XCloseDisplay(display);
}

void OtherXClient::grabKeys(std::initializer_list<const char*> keys)
{
    // AnyModifier makes the grab hold whatever modifiers or locks are on.
    for (const char* key : keys)
        XGrabKey(display, XKeysymToKeycode(display, XStringToKeysym(key)), AnyModifier, DefaultRootWindow(display),
                 True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
}

int OtherXClient::presses()
{
    // The round trip brings in events the server has already sent before the queue is drained. The
    // count is a running total, not the presses since the last call.
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress)
            ++pressCount;
    }
    return pressCount;
}

bool OtherXClient::canGrabKeyboard()
{
    // A successful try really takes the keyboard, so it is released at once, and the sync
    // completes that before returning.
    const int status =
        XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return status == GrabSuccess;
}

void OtherXClient::takeFocus()
{
    if (!window) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 40, 0, 0, 0);
        // Events must be selected before the window is mapped, or MapNotify could be missed and
        // the loop below would wait forever.
        XSelectInput(display, window, StructureNotifyMask);
        XMapWindow(display, window);
        XEvent event;
        // Setting the focus to a window that is not yet viewable is an X error, hence the wait.
        // XWindowEvent leaves key presses in the queue for presses().
        do
            XWindowEvent(display, window, StructureNotifyMask, &event);
        while (event.type != MapNotify);
    }
    giveFocus(window);
}

void OtherXClient::giveFocus(unsigned long target)
{
    XSetInputFocus(display, target, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

std::vector<std::uint32_t> OtherXClient::clients()
{
    std::vector<std::uint32_t> bases;
    xcb_connection_t* c = XGetXCBConnection(display);
    // The reply is allocated with malloc, so it is released with free; the connection still
    // belongs to Xlib.
    const std::unique_ptr<xcb_res_query_clients_reply_t, decltype(&std::free)> reply(
        xcb_res_query_clients_reply(c, xcb_res_query_clients(c), nullptr), &std::free);
    if (!reply)
        return bases;
    const xcb_res_client_t* list = xcb_res_query_clients_clients(reply.get());
    for (int i = 0; i < xcb_res_query_clients_clients_length(reply.get()); ++i)
        bases.push_back(list[i].resource_base);
    return bases;
}

void OtherXClient::killClients(const std::vector<std::uint32_t>& bases)
{
    for (std::uint32_t base : bases)
        XKillClient(display, base);
    XSync(display, False);
}

void OtherXClient::typeKeyAndKillClients(int keycode, const std::vector<std::uint32_t>& bases)
{
    // No sync until the kills are queued too, as a round trip would give the clients time to read
    // their keys.
    for (int i = 0; i < 100; ++i) {
        XTestFakeKeyEvent(display, static_cast<unsigned>(keycode), True, CurrentTime);
        XTestFakeKeyEvent(display, static_cast<unsigned>(keycode), False, CurrentTime);
    }
    for (std::uint32_t base : bases)
        XKillClient(display, base);
    XSync(display, False);
}
