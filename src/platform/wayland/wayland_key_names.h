// Key names of the compositor's keymap, for a native Wayland client: what the key at a set-1
// scan code types in the keymap the compositor gives its clients (its first layout: a client
// without a focused window is not told which layout is in use), named as X11KeyNames names them.
// A new keymap (another layout, another keyboard) makes the names stale and is said.
#pragma once

#include "formats/macro/key_codes.h"

#include <QObject>

#include <memory>

class CompositorKeymap;

class WaylandKeyNames : public QObject, public SystemKeyNames {
    Q_OBJECT
public:
    // Connects to the compositor named by WAYLAND_DISPLAY (or displayName) on first use.
    explicit WaylandKeyNames(QObject* parent = nullptr, const char* displayName = nullptr);
    ~WaylandKeyNames() override;

    // A keymap was received from the compositor.
    bool hasKeymap() const;
    std::u16string keyName(int scanCode, bool extended) const override;

signals:
    // The compositor sent another keymap: names shown so far may be out of date.
    void layoutChanged();

private:
    void connectDisplay() const;
    std::unique_ptr<CompositorKeymap> keymap_;  // made on first use
    QByteArray displayName_;
};
