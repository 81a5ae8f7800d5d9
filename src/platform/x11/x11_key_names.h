// Key names of the X keyboard map: what the key at a set-1 scan code types in the layout the
// display uses now (its current group, no modifiers), as the keys' names on a keyboard of that
// layout read: "Z" for the key right of T on a German keyboard, "Ö" beside L, "^" for the dead
// circumflex. Keys that type no visible character (Enter, Shift, the keypad, F1) have no name
// here, so the key table's own names serve for them.
//
// The map is read once and read again when the display's keyboard, its map or its group
// changes (a layout switch, setxkbmap), so names follow the layout the user has now.
#pragma once

#include "formats/macro/key_codes.h"

#include <QObject>

#include <array>
#include <memory>

class QSocketNotifier;

class X11KeyNames : public QObject, public SystemKeyNames {
    Q_OBJECT
public:
    // Uses the display of DISPLAY, connected on first use; without one (or without the XKB
    // extension) every name is empty.
    explicit X11KeyNames(QObject* parent = nullptr);
    ~X11KeyNames() override;

    bool isConnected() const;

    std::u16string keyName(int scanCode, bool extended) const override;

    // The name of what a keysym types, as a key is named: upper case for letters, the spacing
    // form of a dead key; empty for keysyms that type nothing visible (and for the keypad's).
    static std::u16string NameOfKeysym(unsigned long keysym);

signals:
    // The keyboard map or group changed: names shown so far may be out of date.
    void layoutChanged();

private:
    void connectDisplay() const;
    void readEvents();
    // Takes the display's events (Xlib's queue modes): a change of map or group drops the names.
    void takeEvents(int mode) const;
    void readMap() const;

    struct Display;
    std::unique_ptr<Display> x_;
    QSocketNotifier* notifier_ = nullptr;
};
