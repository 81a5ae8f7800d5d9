// Sources of "a window was created" on the desktops beside the X server's own (which serves X11
// and XWayland windows): each tells the process of the new window where the desktop gives it, or
// only its program where it does not. Which ones run is chosen at run time from the session.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class DesktopWindowWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A short name for the log and the status line ("sway IPC", "KWin script", ...).
    virtual QString Name() const = 0;
    // The desktop's interface was reached; an unavailable watcher stays silent.
    virtual bool IsAvailable() const = 0;
    // Starts or stops listening; nothing is reported while off.
    virtual void SetActive(bool on) = 0;
    bool IsActive() const { return active_; }
    // The desktop's part is installed but the user has to switch it on (an extension).
    virtual bool NeedsEnabling() const { return false; }

signals:
    // A window of process pid was created.
    void windowCreated(std::int64_t pid);
    // A window of the program file program was created (where the desktop names no process).
    void programWindowCreated(const QString& program);

protected:
    bool active_ = false;
};

// The watchers the session offers, available ones only. x11Watches: the X server's watcher runs
// beside them (it reports the XWayland windows, which the others then leave out).
std::vector<std::unique_ptr<DesktopWindowWatcher>> CreateDesktopWindowWatchers(bool x11Watches);
