// Another client of the X server, to see from outside what the program does with the keyboard:
// shortcut keys as a desktop has them (passive grabs on the root window, which take those keys
// from whatever window has the focus unless a client holds the whole keyboard), an attempt to
// grab the keyboard, a window of its own that takes the focus, and the clients of the server.
// Its header keeps Xlib's names out of the tests that include it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

class OtherXClient {
public:
    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    bool connected() const { return display != nullptr; }
    // Makes the keys (X key names, "a") shortcut keys of this client.
    void grabKeys(std::initializer_list<const char*> keys);
    // Presses of the shortcut keys received so far.
    int presses();
    // Whether this client could grab the whole keyboard now (it lets go at once).
    bool canGrabKeyboard();
    // Maps a window of this client and gives it the input focus, as a window manager does when
    // the user clicks another program's window.
    void takeFocus();
    // Gives the input focus to window (of any client), as a window manager does on a click.
    void giveFocus(unsigned long window);
    // The resource bases of the server's clients (X-Resource extension).
    std::vector<std::uint32_t> clients();
    // Ends the clients with these resource bases, as `xkill` does.
    void killClients(const std::vector<std::uint32_t>& bases);
    // Types the key with X key code keycode a hundred times (through XTEST) and ends the clients
    // in the same breath: what the server has to tell them of the keys is still on its way when
    // they go.
    void typeKeyAndKillClients(int keycode, const std::vector<std::uint32_t>& bases);

private:
    struct _XDisplay* display;
    unsigned long window = 0;
    int pressCount = 0;
};
