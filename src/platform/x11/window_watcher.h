// Watching the desktop for new top-level windows, for the per-program profile switch: the root
// window's substructure events through an xcb connection of our own (no window manager needed),
// the window's process through the X-Resource extension's client-id query (it works for every
// local client), with the window's _NET_WM_PID as the fallback, and the process's program from
// /proc/PID/exe. Without an X server the watcher is unavailable and stays silent.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QSocketNotifier;

// The program file of a process (/proc/PID/exe), at most maxLength characters; empty when the
// process is gone, belongs to someone we may not look at, or its path is longer.
QString ProgramOfProcess(std::int64_t pid, int maxLength = 520);

// Whether the primary (logical first) mouse button is held down on the X display; false without
// one. Button swapping is part of the server's pointer mapping, so logical button 1 is the
// primary one either way.
bool PrimaryButtonHeld();

class WindowWatcher : public QObject {
    Q_OBJECT
public:
    // Connects to the display named by DISPLAY (or displayName when given).
    explicit WindowWatcher(QObject* parent = nullptr, const QByteArray& displayName = {});
    ~WindowWatcher() override;

    // An X server with a root window to watch was reached.
    bool IsAvailable() const;
    // Starts or stops listening; nothing is reported while off.
    void SetActive(bool on);
    bool IsActive() const { return active; }

    // The process of a window: X-Resource client id, else _NET_WM_PID; 0 when unknown.
    std::int64_t ProcessOfWindow(std::uint32_t window);

signals:
    // A top-level window of process pid was created. A window whose process is found only through
    // _NET_WM_PID is reported once its program sets that property.
    void windowCreated(std::uint32_t window, std::int64_t pid);
    void windowDestroyed(std::uint32_t window);

private:
    struct Connection;
    void readEvents();
    void topLevelCreated(std::uint32_t window);
    void propertyChanged(std::uint32_t window, std::uint32_t atom);
    void forgetPending(std::uint32_t window);

    std::unique_ptr<Connection> x;
    QSocketNotifier* notifier = nullptr;
    bool active = false;
};
