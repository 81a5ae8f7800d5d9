// Typing into a focused X client: a small window of our own records the key events it receives
// and turns them back into characters with its own (refreshed) keyboard map.
#include "platform/x11/text_typer.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>
#include <string>
#include <thread>

namespace {

// The receiving program: its own display connection, a focused window and a thread that reads
// its events as they come, the way a real program does. Like toolkits do, it fetches the keyboard
// map again whenever the server says it changed, and turns key presses into characters with it.
class RecordingClient {
public:
    // withXkb: the client reads key events like an XKB-aware toolkit, in the keyboard group the
    // event names; otherwise it sees each change of the map in order with its key events.
    // busyMs: the program is busy that long after it has started and reads its events only then.
    explicit RecordingClient(bool withXkb = false, int busyMs = 0)
        : display(withXkb ? XOpenDisplay(nullptr) : openWithoutXkb()), xkb(withXkb)
    {
        if (!display)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 100, 40, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
        XMapWindow(display, window);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
        XSetInputFocus(display, window, RevertToNone, CurrentTime);
        loadKeymap();
        XSync(display, False);
        reader = std::thread([this, busyMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
            readLoop();
        });
    }
    ~RecordingClient()
    {
        stop = true;
        if (reader.joinable())
            reader.join();
        if (display)
            XCloseDisplay(display);
    }

    // Waits until `count` characters arrived (or ten seconds passed) and takes them.
    std::u32string take(std::size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(mutex);
                if (received.size() >= count)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard lock(mutex);
        std::u32string text;
        text.swap(received);
        return text;
    }

    // The modifier state of every character taken so far, in order.
    std::vector<unsigned> states()
    {
        std::lock_guard lock(mutex);
        return receivedStates;
    }

    static char32_t toChar(KeySym sym)
    {
        if (sym == XK_Return)
            return U'\n';
        if (sym == XK_Tab)
            return U'\t';
        if ((sym & 0xFF000000) == 0x01000000)
            return char32_t(sym & 0x00FFFFFF);
        if (sym < 0x100)
            return char32_t(sym);
        return U'?';
    }

    Display* display = nullptr;

private:
    // With the keyboard extension, Xlib keeps core MappingNotify events from the program; without
    // it the program sees each change of the map in order with its key events.
    static Display* openWithoutXkb()
    {
        qputenv("XKB_DISABLE", "1");
        Display* display = XOpenDisplay(nullptr);
        qunsetenv("XKB_DISABLE");
        return display;
    }
    void loadKeymap()
    {
        XDisplayKeycodes(display, &minCode, &maxCode);
        KeySym* syms = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
        keymap.assign(syms, syms + (maxCode - minCode + 1) * perCode);
        XFree(syms);
    }
    KeySym lookup(int code, bool shift) const
    {
        const KeySym* row = &keymap[std::size_t(code - minCode) * perCode];
        return shift && perCode > 1 && row[1] != NoSymbol ? row[1] : row[0];
    }
    KeySym xkbLookup(const XKeyEvent& key) const
    {
        const int group = XkbGroupForCoreState(key.state), level = (key.state & ShiftMask) ? 1 : 0;
        const KeySym sym = XkbKeycodeToKeysym(display, KeyCode(key.keycode), group, level);
        // A key with fewer groups wraps around to its first one.
        return sym == NoSymbol && group > 0 ? XkbKeycodeToKeysym(display, KeyCode(key.keycode), 0, level) : sym;
    }
    void readLoop()
    {
        while (!stop) {
            if (!XPending(display)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) {
                loadKeymap();
                continue;
            }
            if (event.type != KeyPress)
                continue;
            KeySym sym = xkb ? xkbLookup(event.xkey) : lookup(event.xkey.keycode, event.xkey.state & ShiftMask);
            if (IsModifierKey(sym))
                continue;
            if (event.xkey.state & LockMask) {
                KeySym lower = 0, upper = 0;
                XConvertCase(sym, &lower, &upper);
                sym = upper;
            }
            std::lock_guard lock(mutex);
            received += toChar(sym);
            receivedStates.push_back(event.xkey.state);
        }
    }

    bool xkb = false;
    Window window = 0;
    int minCode = 0, maxCode = 0, perCode = 0;
    std::vector<KeySym> keymap;
    std::thread reader;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::u32string received;
    std::vector<unsigned> receivedStates;
};

bool keyDown(Display* display, KeySym sym)
{
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const KeyCode code = XKeysymToKeycode(display, sym);
    return code != 0 && (keys[code / 8] & (1 << (code % 8)));
}

// The key codes that give no symbol at all.
std::vector<int> emptyKeyCodes(Display* display)
{
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    KeySym* syms = XGetKeyboardMapping(display, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    std::vector<int> empty;
    for (int code = minCode; syms && code <= maxCode; ++code) {
        bool none = true;
        for (int level = 0; level < perCode; ++level)
            none = none && syms[(code - minCode) * perCode + level] == NoSymbol;
        if (none)
            empty.push_back(code);
    }
    if (syms)
        XFree(syms);
    return empty;
}

}  // namespace

TEST(TextTyper, TypesLayoutAndNonLayoutCharactersIntoTheFocusedWindow)
{
    RecordingClient client;
    ASSERT_NE(client.display, nullptr);
    TextTyper typer;
    ASSERT_TRUE(typer.available());

    const std::u16string text = u"Hi, K27!\tß é €✓ 😀 a\n";
    ASSERT_TRUE(typer.TypeText(text));
    const std::u32string expected = U"Hi, K27!\tß é €✓ 😀 a\n";
    EXPECT_EQ(client.take(expected.size()), expected);

    // The spare key codes keep their characters for later texts until they are given back (when
    // the typer ends).
    EXPECT_GT(typer.spareKeysInUse(), 0);
    typer.RestoreSpareKeys();
    EXPECT_EQ(typer.spareKeysInUse(), 0);

    // A second text works after the restore too.
    ASSERT_TRUE(typer.TypeText(u"ok ✓"));
    EXPECT_EQ(client.take(4), U"ok ✓");
}

// A program that is busy when the text comes reads its key events late, with the keyboard map as
// it is by then: the characters typed through spare key codes still arrive, as the codes keep
// them (a code given back meanwhile would turn "Grüße" into "Gre" for it).
TEST(TextTyper, AProgramThatReadsItsKeysLateStillGetsEveryCharacter)
{
    for (const bool xkb : {false, true}) {
        SCOPED_TRACE(xkb ? "keyboard extension" : "core keyboard map");
        RecordingClient client(xkb, 2500);
        ASSERT_NE(client.display, nullptr);
        TextTyper typer;
        ASSERT_TRUE(typer.TypeText(u"Hello Grüße 123"));
        QTest::qWait(2800);  // the typing program goes on meanwhile
        EXPECT_EQ(client.take(15), U"Hello Grüße 123");
    }
}

TEST(TextTyper, MoreDistinctMissingCharactersThanSpareCodesStillArrive)
{
    RecordingClient client;
    ASSERT_NE(client.display, nullptr);
    TextTyper typer;
    ASSERT_TRUE(typer.TypeText(u""));
    ASSERT_GT(typer.spareKeyCount(), 0);
    // Twice as many different characters as there are free key codes, none of them in a layout.
    std::u16string text;
    std::u32string expected;
    for (int i = 0; i < 2 * typer.spareKeyCount() + 3; ++i) {
        text += char16_t(0x4E00 + i);
        expected += char32_t(0x4E00 + i);
    }
    const std::vector<int> emptyBefore = emptyKeyCodes(client.display);
    ASSERT_TRUE(typer.TypeText(text));
    EXPECT_EQ(client.take(expected.size()), expected);
    // Every key code lent to a character gets its empty mapping back, also those lent before a wait.
    typer.RestoreSpareKeys();
    EXPECT_EQ(emptyKeyCodes(client.display), emptyBefore);
}

TEST(TextTyper, CapsLockDoesNotTurnTheCaseAroundAndStaysOn)
{
    RecordingClient client;
    ASSERT_NE(client.display, nullptr);
    auto lockOn = [&] {
        Window root, child;
        int rx, ry, x, y;
        unsigned int mask = 0;
        XQueryPointer(client.display, DefaultRootWindow(client.display), &root, &child, &rx, &ry, &x, &y, &mask);
        return (mask & LockMask) != 0;
    };
    auto tapCapsLock = [&] {
        const KeyCode key = XKeysymToKeycode(client.display, XK_Caps_Lock);
        XTestFakeKeyEvent(client.display, key, True, CurrentTime);
        XTestFakeKeyEvent(client.display, key, False, CurrentTime);
        XSync(client.display, False);
    };
    tapCapsLock();
    if (!lockOn())
        GTEST_SKIP() << "the X server has no Caps Lock";
    TextTyper typer;
    ASSERT_TRUE(typer.TypeText(u"aB1"));
    EXPECT_EQ(client.take(3), U"aB1");
    EXPECT_TRUE(lockOn());
    tapCapsLock();
    EXPECT_FALSE(lockOn());
}

TEST(TextTyper, WithoutAFocusedWindowTheTextIsDropped)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetInputFocus(display, None, RevertToNone, CurrentTime);
    XSync(display, False);
    TextTyper typer;
    EXPECT_FALSE(typer.TypeText(u"lost"));
    XCloseDisplay(display);
}

TEST(TextTyper, KeySymbolsOfCharacters)
{
    EXPECT_EQ(TextTyper::KeySymFor(U'a'), 0x61u);
    EXPECT_EQ(TextTyper::KeySymFor(U'é'), 0xE9u);
    EXPECT_EQ(TextTyper::KeySymFor(U'\n'), static_cast<unsigned long>(XK_Return));
    EXPECT_EQ(TextTyper::KeySymFor(U'€'), 0x10020ACu);
}

TEST(TextTyper, TypesInTheKeyboardGroupThatIsActive)
{
    RecordingClient client(true);
    ASSERT_NE(client.display, nullptr);
    Display* d = client.display;
    // A second group in which "a" and "q" have swapped keys, as on a French keyboard.
    const KeyCode a = XKeysymToKeycode(d, XK_a), q = XKeysymToKeycode(d, XK_q);
    ASSERT_TRUE(a && q);
    KeySym twoGroups[8] = {XK_a, XK_A, XK_q, XK_Q, XK_q, XK_Q, XK_a, XK_A};
    XChangeKeyboardMapping(d, a, 4, twoGroups, 1);
    XChangeKeyboardMapping(d, q, 4, twoGroups + 4, 1);
    XkbLockGroup(d, XkbUseCoreKbd, 1);
    XSync(d, False);
    {
        TextTyper typer;
        ASSERT_TRUE(typer.TypeText(u"aqua"));
        EXPECT_EQ(client.take(4), U"aqua");
    }
    XkbLockGroup(d, XkbUseCoreKbd, 0);
    KeySym oneGroup[4] = {XK_a, XK_A, XK_q, XK_Q};
    XChangeKeyboardMapping(d, a, 2, oneGroup, 1);
    XChangeKeyboardMapping(d, q, 2, oneGroup + 2, 1);
    XSync(d, False);
}

TEST(TextTyper, HeldModifiersAreLetGoForTheTextAndHeldAgainAfter)
{
    RecordingClient client;
    ASSERT_NE(client.display, nullptr);
    Display* d = client.display;
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    ASSERT_NE(ctrl, 0);
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);  // a gamer holding Ctrl
    XSync(d, False);
    ASSERT_TRUE(keyDown(d, XK_Control_L));
    TextTyper typer;
    ASSERT_TRUE(typer.TypeText(u"wt"));
    EXPECT_EQ(client.take(2), U"wt");
    for (const unsigned state : client.states())
        EXPECT_EQ(state & ControlMask, 0u);
    EXPECT_TRUE(keyDown(d, XK_Control_L));
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XSync(d, False);
}

TEST(TextTyper, AnotherTextWhileOneIsTypedComesAfterIt)
{
    RecordingClient client;
    ASSERT_NE(client.display, nullptr);
    TextTyper typer;
    ASSERT_TRUE(typer.TypeText(u""));
    ASSERT_GT(typer.spareKeyCount(), 0);
    // A text that has to wait for free key codes, and a second mouse key press during the wait.
    std::u16string text;
    std::u32string expected;
    for (int i = 0; i < 2 * typer.spareKeyCount() + 3; ++i) {
        text += char16_t(0x4E00 + i);
        expected += char32_t(0x4E00 + i);
    }
    bool second = false;
    QTimer::singleShot(0, [&] { second = typer.TypeText(u"xy\u00E9"); });
    ASSERT_TRUE(typer.TypeText(text));
    EXPECT_TRUE(second);
    expected += U"xy\u00E9";
    EXPECT_EQ(client.take(expected.size()), expected);
}

TEST(TextTyper, ATextWithCharactersThatCannotBeTypedIsReportedAsNotTyped)
{
    RecordingClient client;
    ASSERT_NE(client.display, nullptr);
    Display* d = client.display;
    // Every key code without symbols gets one: nothing is left for characters the layout lacks.
    const std::vector<int> filled = emptyKeyCodes(d);
    ASSERT_FALSE(filled.empty());
    for (const int code : filled) {
        KeySym f35[1] = {XK_F35};
        XChangeKeyboardMapping(d, code, 1, f35, 1);
    }
    XSync(d, False);
    {
        TextTyper typer;
        EXPECT_FALSE(typer.TypeText(u"a\u2713b"));
        EXPECT_EQ(client.take(2), U"ab");  // what can be typed still is
    }
    for (const int code : filled) {
        KeySym none[1] = {NoSymbol};
        XChangeKeyboardMapping(d, code, 1, none, 1);
    }
    XSync(d, False);
}


// A new layout loaded while the program runs may give a key to a code the typer lent to a
// character: giving the codes back must not take that key away.
TEST(TextTyper, GivingTheCodesBackLeavesACodeANewLayoutHasTaken)
{
    RecordingClient client;
    ASSERT_NE(client.display, nullptr);
    Display* d = client.display;
    const std::vector<int> emptyBefore = emptyKeyCodes(d);
    TextTyper typer;
    ASSERT_TRUE(typer.TypeText(u"ß✓"));
    EXPECT_EQ(client.take(2), U"ß✓");
    std::vector<int> lent;
    const std::vector<int> emptyNow = emptyKeyCodes(d);
    for (const int code : emptyBefore)
        if (std::find(emptyNow.begin(), emptyNow.end(), code) == emptyNow.end())
            lent.push_back(code);
    ASSERT_EQ(lent.size(), 2u);

    KeySym f35[2] = {XK_F35, XK_F35};
    XChangeKeyboardMapping(d, lent[0], 2, f35, 1);
    XSync(d, False);
    typer.RestoreSpareKeys();

    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(d, KeyCode(lent[0]), 1, &perCode);
    ASSERT_NE(syms, nullptr);
    EXPECT_EQ(syms[0], KeySym(XK_F35)) << "the new layout's key was taken away";
    XFree(syms);
    // The code still lent is given back.
    const std::vector<int> emptyAfter = emptyKeyCodes(d);
    EXPECT_NE(std::find(emptyAfter.begin(), emptyAfter.end(), lent[1]), emptyAfter.end());

    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(d, lent[0], 2, none, 1);
    XSync(d, False);
}
