#include "platform/x11/text_typer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

Q_LOGGING_CATEGORY(lcTyping, "qtx.typing")

namespace {

constexpr unsigned long kUnicodeKeySymBase = 0x01000000;
// When every spare key code is taken within one text, the receiver gets this long to read the
// keys already typed before a spare code is mapped to another character.
constexpr int kSpareReuseWaitMs = 200;

std::vector<char32_t> codePoints(std::u16string_view text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                points.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
                ++i;
            }
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF)
            continue;
        points.push_back(u);
    }
    return points;
}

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
    restoreTimer = std::make_unique<QTimer>();
    restoreTimer->setSingleShot(true);
    restoreTimer->setInterval(kRestoreDelayMs);
    connect(restoreTimer.get(), &QTimer::timeout, this, &TextTyper::RestoreSpareKeys);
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
    switch (c) {
    case U'\n':
    case U'\r': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    case 0x1B: return XK_Escape;
    default: break;
    }
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return c;
    return kUnicodeKeySymBase | c;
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
    return true;
}

TextTyper::KeyStroke TextTyper::strokeFor(unsigned long keysym)
{
    if (const auto it = spareInUse.find(keysym); it != spareInUse.end())
        return {it->second, false};
    // Only the two base levels of the first group: every other level needs modifiers whose
    // meaning depends on the layout.
    const int levels = std::min(symsPerCode, 2);
    for (int code = minKeycode; code <= maxKeycode; ++code) {
        for (int level = 0; level < levels; ++level) {
            if (keymap[std::size_t(code - minKeycode) * symsPerCode + level] == keysym) {
                if (level == 1 && shiftKeycode == 0)
                    continue;
                return {code, level == 1};
            }
        }
    }
    return {takeSpareKey(keysym), false};
}

int TextTyper::takeSpareKey(unsigned long keysym)
{
    if (spareKeys.empty())
        return 0;
    if (spareInUse.size() >= spareKeys.size()) {
        // Every spare code carries a character of this text: let the receiver read what was typed,
        // then start over.
        waitForClient();
        spareInUse.clear();
    }
    int code = 0;
    for (const int spare : spareKeys) {
        bool taken = false;
        for (const auto& [sym, used] : spareInUse)
            taken = taken || used == spare;
        if (!taken) {
            code = spare;
            break;
        }
    }
    if (code == 0)
        return 0;
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(display, code, 2, syms, 1);
    XSync(display, False);
    spareInUse[keysym] = code;
    return code;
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
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None) {
        qCDebug(lcTyping) << "no window has the keyboard focus: the text is dropped";
        return false;
    }
    if (!loadKeyboardMap())
        return false;
    restoreTimer->stop();
    // Caps Lock would turn the case of letters around: it is off while the text is typed.
    const int capsLockKey = lockActive() ? XKeysymToKeycode(display, XK_Caps_Lock) : 0;
    if (capsLockKey)
        tap({capsLockKey, false});
    int dropped = 0;
    for (const char32_t c : codePoints(text)) {
        const KeyStroke stroke = strokeFor(KeySymFor(c));
        if (stroke.keycode == 0) {
            ++dropped;
            continue;
        }
        tap(stroke);
    }
    if (capsLockKey)
        tap({capsLockKey, false});
    XSync(display, False);
    if (dropped)
        qCDebug(lcTyping) << dropped << "characters could not be typed: no spare key code";
    if (!spareInUse.empty())
        restoreTimer->start();
    return true;
}

void TextTyper::RestoreSpareKeys()
{
    if (!display || spareInUse.empty())
        return;
    for (const auto& [sym, code] : spareInUse) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display, code, 2, none, 1);
    }
    spareInUse.clear();
    XSync(display, False);
}
