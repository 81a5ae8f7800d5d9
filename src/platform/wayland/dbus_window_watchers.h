// New windows reported by the compositor itself over the user's session bus, where the desktop
// names no window's process to other programs: on KDE Plasma a KWin script that the program loads
// into KWin (and unloads at its end), on GNOME a Shell extension installed with the program. Both
// call org.qtxk27.WindowWatch.WindowCreated(pid) on the program's object; a call is taken only
// from the compositor's own connection (the current owner of its bus name) running as this user.
#pragma once

#include "platform/wayland/desktop_window_watcher.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

// The program's side of the reports: its bus name, object and interface.
namespace window_reports {
inline constexpr char kService[] = "org.qtxk27.Configurator";
inline constexpr char kPath[] = "/org/qtxk27/WindowWatch";
inline constexpr char kInterface[] = "org.qtxk27.WindowWatch";
inline constexpr char kMethod[] = "WindowCreated";
}  // namespace window_reports

class WindowReportObject;

class CompositorReportWatcher : public DesktopWindowWatcher {
    Q_OBJECT
public:
    ~CompositorReportWatcher() override;
    bool IsAvailable() const override { return available_; }
    void SetActive(bool on) override { active_ = on && available_; }

protected:
    // compositorName: the compositor's well-known bus name, whose owner alone may report.
    CompositorReportWatcher(QDBusConnection bus, QString compositorName, QObject* parent);
    // The compositor runs on the bus, and the program's object and name are registered.
    bool listen();
    QDBusConnection bus_;
    QString compositor_;
    bool available_ = false;

private:
    friend class WindowReportObject;
    void report(const QString& sender, qint64 pid);
    std::unique_ptr<WindowReportObject> object_;
    bool serviceTaken_ = false;
};

class KWinScriptWatcher : public CompositorReportWatcher {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "qtx-k27-window-watch";

    // Loads the script into KWin (org.kde.KWin /Scripting) when KWin runs on the bus.
    explicit KWinScriptWatcher(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr,
                               QString scriptFolder = {});
    // Unloads the script.
    ~KWinScriptWatcher() override;
    QString Name() const override { return QStringLiteral("KWin script"); }

    // The script KWin runs.
    static QByteArray Script();

private:
    bool loadScript(const QString& folder);
    bool loaded_ = false;
};

class GnomeExtensionWatcher : public CompositorReportWatcher {
    Q_OBJECT
public:
    static constexpr char kUuid[] = "window-watch@qtxk27.org";

    // Listens when GNOME Shell runs on the bus; asks it whether the extension is enabled.
    explicit GnomeExtensionWatcher(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    QString Name() const override { return QStringLiteral("GNOME Shell extension"); }
    bool NeedsEnabling() const override;
};
