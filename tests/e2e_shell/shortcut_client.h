// Another X client with shortcut keys, as a desktop has them: passive grabs of keys on the root
// window, which take those keys from whatever window has the focus, unless a client holds the
// whole keyboard. It tells whether keys reached another client, and whether the keyboard is held.
#pragma once

#include <initializer_list>

class ShortcutClient {
public:
    // keys: X key names ("a").
    explicit ShortcutClient(std::initializer_list<const char*> keys);
    ~ShortcutClient();
    ShortcutClient(const ShortcutClient&) = delete;
    ShortcutClient& operator=(const ShortcutClient&) = delete;

    bool connected() const { return display != nullptr; }
    // Presses of the shortcut keys received so far.
    int presses();
    // Whether this client could grab the whole keyboard now (it lets go at once).
    bool canGrabKeyboard();

private:
    struct _XDisplay* display;
    int pressCount = 0;
};
