#include "platform/x11/text_typer.h"

#include "platform/typing/typed_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <iterator>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

Q_LOGGING_CATEGORY(lcTyping, "qtx.typing")

namespace {

// When every spare key code is taken within one text, the receiver gets this long to read the
// keys already typed before a spare code is mapped to another character.
constexpr int kSpareReuseWaitMs = 200;

}  // namespace

TextTyper::TextTyper(QObject* parent) : QObject(parent), display(XOpenDisplay(nullptr))
{
    if (!display) {
        qCDebug(lcTyping) << "no X display: texts cannot be typed";
        return;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    hasXTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    if (!hasXTest)
        qCDebug(lcTyping) << "the X server has no XTEST extension: texts cannot be typed";
}

TextTyper::~TextTyper()
{
    if (display) {
        RestoreSpareKeys();
        XCloseDisplay(display);
    }
}

unsigned long TextTyper::KeySymFor(char32_t c)
{
    return KeySymOf(c);
}

bool TextTyper::loadKeyboardMap()
{
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    const int count = maxKeycode - minKeycode + 1;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode), count, &symsPerCode);
    if (!syms || symsPerCode <= 0)
        return false;
    keymap.assign(syms, syms + std::size_t(count) * std::size_t(symsPerCode));
    XFree(syms);
    // A code whose symbol someone else has changed since (a new layout) is no longer ours.
    for (auto it = spareInUse.begin(); it != spareInUse.end();) {
        const int code = it->second;
        const bool kept = code >= minKeycode && code <= maxKeycode
            && keymap[std::size_t(code - minKeycode) * symsPerCode] == it->first;
        it = kept ? std::next(it) : spareInUse.erase(it);
    }

    spareKeys.clear();
    for (int code = minKeycode; code <= maxKeycode; ++code) {
        bool empty = true;
        for (int level = 0; level < symsPerCode; ++level)
            empty = empty && keymap[std::size_t(code - minKeycode) * symsPerCode + level] == NoSymbol;
        // Key codes of ours from an earlier text are spare as well.
        bool ours = false;
        for (const auto& [sym, spare] : spareInUse)
            ours = ours || spare == code;
        if (empty || ours)
            spareKeys.push_back(code);
    }
    shiftKeycode = XKeysymToKeycode(display, XK_Shift_L);
    loadGroupSymbols();
    return true;
}

// The symbols each key gives in the keyboard group in use, on its base level and on the level
// Shift reaches: with a second layout active the keys give that layout's characters.
void TextTyper::loadGroupSymbols()
{
    layoutKeys.clear();
    XkbStateRec state{};
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb || XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        if (xkb)
            XkbFreeKeyboard(xkb, 0, True);
        return;
    }
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        const int groups = XkbKeyNumGroups(xkb, code);
        if (groups <= 0)
            continue;
        // A group beyond the key's own groups is brought into range as the key says.
        int group = state.group;
        if (group >= groups) {
            const unsigned char info = XkbKeyGroupInfo(xkb, code);
            switch (XkbOutOfRangeGroupAction(info)) {
            case XkbClampIntoRange: group = groups - 1; break;
            case XkbRedirectIntoRange:
                group = XkbOutOfRangeGroupNumber(info);
                if (group >= groups)
                    group = 0;
                break;
            default: group %= groups; break;
            }
        }
        const XkbKeyTypePtr type = XkbKeyKeyType(xkb, code, group);
        const int width = XkbKeyGroupWidth(xkb, code, group);
        // Level 1 counts only where Shift alone reaches it.
        bool shiftLevel = false;
        for (int i = 0; type && i < type->map_count; ++i)
            shiftLevel = shiftLevel
                || (type->map[i].active && type->map[i].level == 1 && type->map[i].mods.mask == ShiftMask);
        for (int level = 0; level < std::min(width, 2); ++level) {
            if (level == 1 && (!shiftLevel || shiftKeycode == 0))
                continue;
            const KeySym sym = XkbKeySymEntry(xkb, code, level, group);
            if (sym != NoSymbol)
                layoutKeys.emplace(sym, KeyStroke{code, level == 1});
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
}

TextTyper::KeyStroke TextTyper::strokeFor(unsigned long keysym)
{
    if (const auto it = spareInUse.find(keysym); it != spareInUse.end())
        return {it->second, false};
    if (const auto it = layoutKeys.find(keysym); it != layoutKeys.end())
        return it->second;
    return {takeSpareKey(keysym), false};
}

// The modifier keys (Lock aside) that are down now.
std::vector<int> TextTyper::heldModifierKeys()
{
    std::vector<int> held;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (!modifiers)
        return held;
    for (int mod = 0; mod < 8; ++mod) {
        if (mod == LockMapIndex)
            continue;
        for (int i = 0; i < modifiers->max_keypermod; ++i) {
            const int code = modifiers->modifiermap[mod * modifiers->max_keypermod + i];
            if (code != 0 && (keys[code / 8] & (1 << (code % 8))) && std::find(held.begin(), held.end(), code) == held.end())
                held.push_back(code);
        }
    }
    XFreeModifiermap(modifiers);
    return held;
}

int TextTyper::takeSpareKey(unsigned long keysym)
{
    if (spareKeys.empty())
        return 0;
    int code = freeSpareKey(textKeys);
    if (code == 0) {
        // Every spare code carries a character of this text: let the receiver read what was typed,
        // then start over (with every code given back, so that none stays lent past the text).
        waitForClient();
        RestoreSpareKeys();
        code = freeSpareKey();
    }
    if (code == 0)
        return 0;
    mapSpareKey(code, keysym);
    XSync(display, False);
    return code;
}

int TextTyper::freeSpareKey(const std::set<unsigned long>& keep)
{
    for (const int spare : spareKeys) {
        bool taken = false;
        for (const auto& [sym, used] : spareInUse)
            taken = taken || used == spare;
        if (!taken)
            return spare;
    }
    // A code that carries a character of an earlier text, which this one does not need.
    for (auto it = spareInUse.begin(); it != spareInUse.end(); ++it) {
        if (!keep.count(it->first)) {
            const int code = it->second;
            spareInUse.erase(it);
            return code;
        }
    }
    return 0;
}

void TextTyper::mapSpareKey(int code, unsigned long keysym)
{
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(display, code, 2, syms, 1);
    spareInUse[keysym] = code;
}

// Every character of the text that the layout lacks gets its code before the first key goes
// out, so that every change of the map reaches the receiver ahead of all the keys; the codes keep
// their characters after the text (a receiver may read its keys late, with the map as it is
// then) and are given back when the typer ends.
void TextTyper::mapTextKeys(const std::vector<char32_t>& points)
{
    std::set<unsigned long>& needed = textKeys;
    needed.clear();
    for (const char32_t c : points) {
        const unsigned long sym = KeySymFor(c);
        if (!layoutKeys.count(sym))
            needed.insert(sym);
    }
    bool changed = false;
    for (const char32_t c : points) {
        const unsigned long sym = KeySymFor(c);
        if (!needed.count(sym) || spareInUse.count(sym))
            continue;
        const int code = freeSpareKey(needed);
        if (code == 0)
            break;  // more characters than codes: the rest are mapped on the way
        mapSpareKey(code, sym);
        changed = true;
    }
    if (changed)
        XSync(display, False);
}

void TextTyper::waitForClient()
{
    XSync(display, False);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kSpareReuseWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

bool TextTyper::lockActive() const
{
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return mask & LockMask;
}

void TextTyper::tap(const KeyStroke& stroke)
{
    if (stroke.shift)
        XTestFakeKeyEvent(display, shiftKeycode, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, stroke.keycode, False, CurrentTime);
    if (stroke.shift)
        XTestFakeKeyEvent(display, shiftKeycode, False, CurrentTime);
}

bool TextTyper::TypeText(std::u16string_view text)
{
    if (!available())
        return false;
    return queue.Type(text, [this](std::u16string_view next) { return typeOne(next); });
}

bool TextTyper::typeOne(std::u16string_view text)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None) {
        qCDebug(lcTyping) << "no window has the keyboard focus: the text is dropped";
        return false;
    }
    if (!loadKeyboardMap())
        return false;
    const std::vector<char32_t> points = CodePointsOf(text);
    mapTextKeys(points);
    // Modifiers the user holds (Ctrl on a gaming mouse's key) would turn letters into shortcuts:
    // they are let go for the text and held again after it.
    const std::vector<int> held = heldModifierKeys();
    for (const int code : held)
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    // Caps Lock would turn the case of letters around: it is off while the text is typed.
    const int capsLockKey = lockActive() ? XKeysymToKeycode(display, XK_Caps_Lock) : 0;
    if (capsLockKey)
        tap({capsLockKey, false});
    int dropped = 0;
    for (const char32_t c : points) {
        const KeyStroke stroke = strokeFor(KeySymFor(c));
        if (stroke.keycode == 0) {
            ++dropped;
            continue;
        }
        tap(stroke);
    }
    if (capsLockKey)
        tap({capsLockKey, false});
    for (const int code : held)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    if (dropped)
        qCDebug(lcTyping) << dropped << "characters could not be typed: no spare key code";
    return dropped == 0;
}

void TextTyper::RestoreSpareKeys()
{
    if (!display || spareInUse.empty())
        return;
    for (const auto& [sym, code] : spareInUse) {
        // A layout loaded since may have given the code a key of its own: that stays.
        int perCode = 0;
        KeySym* now = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &perCode);
        const bool ours = now && perCode > 0 && now[0] == sym;
        if (now)
            XFree(now);
        if (!ours)
            continue;
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display, code, 2, none, 1);
    }
    spareInUse.clear();
    XSync(display, False);
}
