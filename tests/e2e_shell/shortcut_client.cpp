/*
 * Listens on an X connection of its own for key presses that its root window grabs catch. After a
 * failed connection only connected() and destruction are usable.
 */
#include "shortcut_client.h"

#include <X11/Xlib.h>

ShortcutClient::ShortcutClient(std::initializer_list<const char*> keys) : display(XOpenDisplay(nullptr))
{
    if (!display)
        return;
    for (const char* key : keys)
        XGrabKey(display, XKeysymToKeycode(display, XStringToKeysym(key)), AnyModifier, DefaultRootWindow(display),
                 True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
}

ShortcutClient::~ShortcutClient()
{
    if (display)
        XCloseDisplay(display);
}

int ShortcutClient::presses()
{
    // The round trip brings in presses the server has already sent, so XPending counts them.
    XSync(display, False);
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress)
            ++pressCount;
    }
    return pressCount;
}

bool ShortcutClient::canGrabKeyboard()
{
    const int status =
        XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (status == GrabSuccess)
        XUngrabKeyboard(display, CurrentTime);
    // Makes the server release the keyboard before returning.
    XSync(display, False);
    return status == GrabSuccess;
}
