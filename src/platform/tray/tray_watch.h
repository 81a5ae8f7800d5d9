// Whether the desktop shows tray icons, and when it starts to. Qt decides once, when the first
// tray icon is made, between a StatusNotifierItem over D-Bus (when a StatusNotifierWatcher with a
// host is on the session bus) and an XEmbed icon; an icon made before any tray exists stays XEmbed
// for good. So the program asks here first and makes its icon only once a tray is there. It waits
// without polling: for the watcher's service and its host registration on the bus, and for the
// MANAGER message an XEmbed tray sends to the root window when it takes its selection.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class QDBusServiceWatcher;

class TrayWatch : public QObject, public QAbstractNativeEventFilter {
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

    // Watches until a tray is there, then emits trayAppeared once (at once when one is there now).
    void Start();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void trayAppeared();

private slots:
    void check();

private:
    // Listens for the MANAGER message of an XEmbed tray on this screen.
    void watchXEmbedManager();

    QDBusServiceWatcher* dbusWatcher = nullptr;
    bool started = false;
    bool done = false;
    bool filtering = false;
    std::uint32_t managerAtom = 0, trayAtom = 0;
};
