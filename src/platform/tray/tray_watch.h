// Whether the desktop shows tray icons, and when it starts to. Qt decides once, when the first
// tray icon is made, between a StatusNotifierItem over D-Bus (when a StatusNotifierWatcher with a
// host is on the session bus) and an XEmbed icon; an icon made before any tray exists stays XEmbed
// for good. So the program asks here first and makes its icon only once a tray is there.
#pragma once

#include <QObject>

class QDBusServiceWatcher;
class QTimer;

class TrayWatch : public QObject {
    Q_OBJECT
public:
    explicit TrayWatch(QObject* parent = nullptr);
    ~TrayWatch() override;

    // A StatusNotifierWatcher with a registered host is on the session bus.
    static bool StatusNotifierHostPresent();
    // The X screen of the application has an XEmbed tray manager.
    static bool XEmbedTrayPresent();
    static bool TrayPresent() { return StatusNotifierHostPresent() || XEmbedTrayPresent(); }
    // Whether a tray could appear later: there is a session bus or an X display to watch.
    static bool CanWatch();

    // Watches until a tray is there, then emits trayAppeared once.
    void Start();

signals:
    void trayAppeared();

private:
    void check();

    QDBusServiceWatcher* dbusWatcher = nullptr;
    QTimer* poll = nullptr;
    bool done = false;
};
