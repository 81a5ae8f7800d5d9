// New windows on wlroots compositors that name no window's process (the foreign-toplevel
// protocol): a new toplevel's app_id leads to its desktop entry (app_id.desktop, or the entry
// whose StartupWMClass is the app_id), the entry's Exec to the program file on PATH. A window
// whose app_id leads to no program is skipped. Toplevels open before the watcher starts are not
// new.
#pragma once

#include "platform/wayland/desktop_window_watcher.h"

#include <QString>
#include <QStringList>

#include <map>

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
class QSocketNotifier;

// The program file named by a desktop entry's Exec value: its first word (quoted as freedesktop.org
// desktop entries quote it, an "env VAR=value ..." prefix skipped) found on PATH, symbolic links
// resolved; empty when there is none.
QString ProgramOfExec(const QString& exec);
// The program file of app_id: its desktop entry's Exec (TryExec when Exec names none), in the
// "applications" folders of dataDirs (XDG_DATA_HOME and XDG_DATA_DIRS when empty); else app_id
// itself when it is a program on PATH. An app_id that is a path or has no visible character
// leads nowhere.
QString ProgramOfAppId(const QString& appId, const QStringList& dataDirs = {});

class ToplevelWindowWatcher : public DesktopWindowWatcher {
    Q_OBJECT
public:
    // Connects to the compositor named by WAYLAND_DISPLAY (or displayName).
    explicit ToplevelWindowWatcher(QObject* parent = nullptr, const char* displayName = nullptr);
    ~ToplevelWindowWatcher() override;
    QString Name() const override { return QStringLiteral("foreign toplevels"); }
    bool IsAvailable() const override { return manager_ != nullptr; }
    void SetActive(bool on) override { active_ = on && IsAvailable(); }

private:
    struct Toplevel {
        QString appId;
        bool seen = false;  // reported, or open before the watcher started
    };
    static void global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
    static void globalRemove(void*, wl_registry*, unsigned) {}
    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle);
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1*);
    void readEvents();
    void done(zwlr_foreign_toplevel_handle_v1* handle);
    void closed(zwlr_foreign_toplevel_handle_v1* handle);
    void disconnectDisplay();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1*, Toplevel> toplevels_;
    bool started_ = false;  // the toplevels open at the start are known
};
