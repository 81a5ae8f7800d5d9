#include "platform/x11/x11_key_names.h"

#include "platform/x11/key_scan_codes.h"

#include <QChar>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QString>

// Xlib's KeyCode (an 8-bit key number) would clash with the program's 16-bit key codes: it is
// read under another name. Xlib's macros (Bool, Status) come after every Qt header.
#define KeyCode XlibKeyCode
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyCode
#include <xkbcommon/xkbcommon.h>

#include <optional>
#include <utility>

namespace {

// Dead keys are named by the accent they put on the next letter, in its spacing form.
struct DeadKey {
    unsigned long keysym;
    char16_t name;
};
constexpr DeadKey kDeadKeys[] = {
    {XK_dead_grave, u'`'},       {XK_dead_acute, u'\u00B4'},     {XK_dead_circumflex, u'^'},
    {XK_dead_tilde, u'~'},       {XK_dead_macron, u'\u00AF'},    {XK_dead_breve, u'\u02D8'},
    {XK_dead_abovedot, u'\u02D9'}, {XK_dead_diaeresis, u'\u00A8'}, {XK_dead_abovering, u'\u00B0'},
    {XK_dead_doubleacute, u'\u02DD'}, {XK_dead_caron, u'\u02C7'}, {XK_dead_cedilla, u'\u00B8'},
    {XK_dead_ogonek, u'\u02DB'},
};

constexpr int kScanCodes = 256;

}  // namespace

struct X11KeyNames::Display {
    ::Display* display = nullptr;
    bool tried = false;  // the display is opened on first use, not at start
    int eventBase = 0;
    // Names by [extended][scan code], read on first use after a change.
    mutable std::optional<std::array<std::array<std::u16string, kScanCodes>, 2>> names;

    ~Display()
    {
        if (display)
            XCloseDisplay(display);
    }
};

X11KeyNames::X11KeyNames(QObject* parent) : QObject(parent), x_(std::make_unique<Display>()) {}

void X11KeyNames::connectDisplay() const
{
    if (std::exchange(x_->tried, true))
        return;
    int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0;
    if (!XkbLibraryVersion(&major, &minor))
        return;
    ::Display* display = XkbOpenDisplay(nullptr, &x_->eventBase, &error, &major, &minor, nullptr);
    if (!display)
        return;
    x_->display = display;
    // A new keyboard or map, and a change of group (a layout switch), make the names stale.
    XkbSelectEvents(display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbStateNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    XFlush(display);
    auto* self = const_cast<X11KeyNames*>(this);
    self->notifier_ = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, self);
    connect(self->notifier_, &QSocketNotifier::activated, self, &X11KeyNames::readEvents);
}

X11KeyNames::~X11KeyNames() = default;

bool X11KeyNames::isConnected() const
{
    connectDisplay();
    return x_->display != nullptr;
}

void X11KeyNames::readEvents()
{
    takeEvents(QueuedAfterReading);
}

void X11KeyNames::takeEvents(int mode) const
{
    ::Display* display = x_->display;
    bool changed = false;
    while (XEventsQueued(display, mode) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == x_->eventBase)
            changed = true;
    }
    if (changed) {
        x_->names.reset();
        // Said from the event loop, never from inside a caller's lookup of a name.
        QMetaObject::invokeMethod(const_cast<X11KeyNames*>(this), &X11KeyNames::layoutChanged, Qt::QueuedConnection);
    }
}

std::u16string X11KeyNames::NameOfKeysym(unsigned long keysym)
{
    for (const DeadKey& dead : kDeadKeys) {
        if (dead.keysym == keysym)
            return std::u16string(1, dead.name);
    }
    // The keypad's keys keep the table's names ("NPAD 7"), which say where the key is.
    if (keysym >= XK_KP_Space && keysym <= XK_KP_9)
        return {};
    const char32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c > 0x10FFFF)
        return {};
    const QString text = QString::fromUcs4(&c, 1);
    // Letters are named in capitals, as printed on keys; a letter with no single capital (ß) stays.
    const QString upper = text.toUpper();
    return (upper.size() == text.size() ? upper : text).toStdU16String();
}

void X11KeyNames::readMap() const
{
    auto& names = x_->names.emplace();
    ::Display* display = x_->display;
    XkbDescPtr desc = XkbGetMap(display, XkbKeySymsMask, XkbUseCoreKbd);
    XkbStateRec state{};
    if (!desc || XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        if (desc)
            XkbFreeKeyboard(desc, 0, True);
        return;
    }
    for (int extended = 0; extended < 2; ++extended) {
        for (int scan = 1; scan < kScanCodes; ++scan) {
            const int evdev = EvdevFromScanCode(scan, extended != 0);
            const int keycode = evdev + 8;
            if (evdev <= 0 || keycode < desc->min_key_code || keycode > desc->max_key_code)
                continue;
            const int groups = XkbKeyNumGroups(desc, keycode);
            if (groups <= 0)
                continue;
            // A key with fewer groups than the one in use wraps, as the server does by default.
            const int group = state.group % groups;
            const KeySym keysym = XkbKeySymEntry(desc, keycode, 0, group);
            names[static_cast<std::size_t>(extended)][static_cast<std::size_t>(scan)] = NameOfKeysym(keysym);
        }
    }
    XkbFreeKeyboard(desc, 0, True);
}

std::u16string X11KeyNames::keyName(int scanCode, bool extended) const
{
    if (scanCode <= 0 || scanCode >= kScanCodes)
        return {};
    connectDisplay();
    if (!x_->display)
        return {};
    // Reading the map may have queued events the socket no longer announces.
    takeEvents(QueuedAlready);
    if (!x_->names)
        readMap();
    return (*x_->names)[extended ? 1 : 0][static_cast<std::size_t>(scanCode)];
}
