// The keymap the compositor gives its clients' keyboards, on a connection of its own: the seat's
// keyboard's keymap event, compiled with xkbcommon, and every later one (another layout, another
// keyboard), which is said.
#pragma once

#include <QObject>

struct xkb_keymap;

class CompositorKeymap : public QObject {
    Q_OBJECT
public:
    // Connects to the compositor named by WAYLAND_DISPLAY (or displayName) and reads the keymap
    // the compositor sends at once.
    explicit CompositorKeymap(QObject* parent = nullptr, const char* displayName = nullptr);
    ~CompositorKeymap() override;

    bool connected() const;
    // The keymap; null until the compositor sent one (a seat without a keyboard sends none).
    xkb_keymap* keymap() const;

signals:
    // Another keymap replaced the first one.
    void keymapChanged();

public:
    struct Connection;  // the compositor connection (its listeners are plain functions)

private:
    void readEvents();
    Connection* c_ = nullptr;
};
