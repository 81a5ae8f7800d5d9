#include "platform/wayland/toplevel_window_watcher.h"

#include "platform/files/ini_file.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <wayland-client.h>

#include <cstring>

Q_LOGGING_CATEGORY(lcToplevels, "qtx.watcher.toplevel")

namespace {

constexpr unsigned kManagerVersion = 3;
// Toplevels followed at a time; a compositor that sends without end cannot grow the table for ever.
constexpr std::size_t kMaxToplevels = 4096;

// The words of an Exec value: blanks separate them, double quotes group them, a backslash in
// quotes keeps the next character.
QStringList execWords(const QString& exec)
{
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            quoted = inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return {};  // an unterminated quote: not a command line
    if (inWord)
        words << word;
    return words;
}

QString resolvedProgram(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString found = name.contains(QLatin1Char('/')) ? (QFileInfo(name).isAbsolute() ? name : QString())
                                                          : QStandardPaths::findExecutable(name);
    const QFileInfo info(found);
    if (found.isEmpty() || !info.isFile() || !info.isExecutable())
        return {};
    return info.canonicalFilePath();
}

// The Exec, TryExec and StartupWMClass of the desktop entry file's main group; the entry must be
// an application.
bool readEntry(const QString& file, QString& exec, QString& tryExec, QString& wmClass)
{
    const IniFile entry(file.toStdString());
    constexpr std::string_view group = "Desktop Entry";
    if (entry.readString(group, "Type", "") != "Application")
        return false;
    exec = QString::fromStdString(entry.readString(group, "Exec", ""));
    tryExec = QString::fromStdString(entry.readString(group, "TryExec", ""));
    wmClass = QString::fromStdString(entry.readString(group, "StartupWMClass", ""));
    return true;
}

}  // namespace

QString ProgramOfExec(const QString& exec)
{
    QStringList words = execWords(exec);
    if (!words.isEmpty() && words.front() == QLatin1String("env")) {
        words.pop_front();
        while (!words.isEmpty() && words.front().contains(QLatin1Char('=')))
            words.pop_front();
    }
    return words.isEmpty() ? QString() : resolvedProgram(words.front());
}

QString ProgramOfAppId(const QString& appId, const QStringList& dataDirs)
{
    if (appId.trimmed().isEmpty() || appId.contains(QLatin1Char('/')) || appId.startsWith(QLatin1Char('.')))
        return {};
    QStringList dirs = dataDirs;
    if (dirs.isEmpty())
        dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    auto programOf = [](const QString& file) {
        QString exec, tryExec, wmClass;
        if (!readEntry(file, exec, tryExec, wmClass))
            return QString();
        const QString program = ProgramOfExec(exec);
        return program.isEmpty() ? resolvedProgram(tryExec) : program;
    };
    // The entry named after the app_id (the rule of the xdg-shell app_id), then one that names
    // it as its window class.
    for (const QString& dir : dirs) {
        const QString file = QDir(dir).filePath(QStringLiteral("applications/") + appId + QStringLiteral(".desktop"));
        if (QFileInfo(file).isFile()) {
            if (const QString program = programOf(file); !program.isEmpty())
                return program;
        }
    }
    for (const QString& dir : dirs) {
        const QDir applications(QDir(dir).filePath(QStringLiteral("applications")));
        for (const QString& name : applications.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            QString exec, tryExec, wmClass;
            const QString file = applications.filePath(name);
            if (readEntry(file, exec, tryExec, wmClass) && wmClass.compare(appId, Qt::CaseInsensitive) == 0) {
                if (const QString program = programOf(file); !program.isEmpty())
                    return program;
            }
        }
    }
    return resolvedProgram(appId);
}

ToplevelWindowWatcher::ToplevelWindowWatcher(QObject* parent, const char* displayName)
    : DesktopWindowWatcher(parent), display_(wl_display_connect(displayName))
{
    if (!display_)
        return;
    static const wl_registry_listener listener{&ToplevelWindowWatcher::global, &ToplevelWindowWatcher::globalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // The globals, then the toplevels open now, then their details.
    wl_display_roundtrip(display_);
    if (!manager_) {
        disconnectDisplay();
        return;
    }
    wl_display_roundtrip(display_);
    wl_display_roundtrip(display_);
    for (auto& [handle, toplevel] : toplevels_)
        toplevel.seen = true;
    started_ = true;
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ToplevelWindowWatcher::readEvents);
}

ToplevelWindowWatcher::~ToplevelWindowWatcher()
{
    disconnectDisplay();
}

void ToplevelWindowWatcher::disconnectDisplay()
{
    delete notifier_;
    notifier_ = nullptr;
    if (!display_)
        return;
    for (auto& [handle, toplevel] : toplevels_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    toplevels_.clear();
    if (manager_)
        zwlr_foreign_toplevel_manager_v1_stop(manager_);
    manager_ = nullptr;  // the compositor ends it with its finished event
    if (registry_)
        wl_registry_destroy(registry_);
    registry_ = nullptr;
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    display_ = nullptr;
}

void ToplevelWindowWatcher::global(void* data, wl_registry* registry, unsigned name, const char* interface,
                                   unsigned version)
{
    auto* self = static_cast<ToplevelWindowWatcher*>(data);
    if (self->manager_ || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
        return;
    self->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
    static const zwlr_foreign_toplevel_manager_v1_listener listener{&ToplevelWindowWatcher::toplevel,
                                                                    &ToplevelWindowWatcher::finished};
    zwlr_foreign_toplevel_manager_v1_add_listener(self->manager_, &listener, self);
}

void ToplevelWindowWatcher::toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                     zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<ToplevelWindowWatcher*>(data);
    if (self->toplevels_.size() >= kMaxToplevels) {
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        return;
    }
    self->toplevels_[handle] = Toplevel{};
    static const zwlr_foreign_toplevel_handle_v1_listener listener{
        [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},  // title
        [](void* data, zwlr_foreign_toplevel_handle_v1* h, const char* appId) {
            auto* watcher = static_cast<ToplevelWindowWatcher*>(data);
            if (auto it = watcher->toplevels_.find(h); it != watcher->toplevels_.end())
                it->second.appId = QString::fromUtf8(appId);
        },
        [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},  // output_enter
        [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},  // output_leave
        [](void*, zwlr_foreign_toplevel_handle_v1*, wl_array*) {},   // state
        [](void* data, zwlr_foreign_toplevel_handle_v1* h) { static_cast<ToplevelWindowWatcher*>(data)->done(h); },
        [](void* data, zwlr_foreign_toplevel_handle_v1* h) { static_cast<ToplevelWindowWatcher*>(data)->closed(h); },
        [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},  // parent
    };
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, self);
}

void ToplevelWindowWatcher::finished(void* data, zwlr_foreign_toplevel_manager_v1* manager)
{
    auto* self = static_cast<ToplevelWindowWatcher*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self->manager_ = nullptr;
    self->active_ = false;
}

void ToplevelWindowWatcher::done(zwlr_foreign_toplevel_handle_v1* handle)
{
    const auto it = toplevels_.find(handle);
    // A toplevel is new once: its first complete description, with an app_id.
    if (it == toplevels_.end() || it->second.seen || it->second.appId.isEmpty() || !started_)
        return;
    it->second.seen = true;
    if (!active_)
        return;
    const QString program = ProgramOfAppId(it->second.appId);
    qCDebug(lcToplevels) << "new window of" << it->second.appId << ":" << program;
    if (!program.isEmpty())
        emit programWindowCreated(program);
}

void ToplevelWindowWatcher::closed(zwlr_foreign_toplevel_handle_v1* handle)
{
    if (toplevels_.erase(handle))
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
}

void ToplevelWindowWatcher::readEvents()
{
    if (!display_)
        return;
    if (wl_display_dispatch(display_) < 0) {
        qCWarning(lcToplevels) << "the compositor ended the connection: switching profiles by program is off";
        notifier_->setEnabled(false);
        active_ = false;
        return;
    }
    wl_display_flush(display_);
}
