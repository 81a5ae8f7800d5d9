#include "platform/tray/tray_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <string>

namespace {

const char kWatcherService[] = "org.kde.StatusNotifierWatcher";
const char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr int kPollMs = 1000;  // XEmbed trays announce themselves only to the root window

xcb_connection_t* xcbConnection(int* screen)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return nullptr;
    *screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string d = display;
        const std::size_t dot = d.rfind('.');
        if (dot != std::string::npos && d.find(':') < dot)
            *screen = std::atoi(d.c_str() + dot + 1);
    }
    return x11->connection();
}

}  // namespace

TrayWatch::TrayWatch(QObject* parent) : QObject(parent) {}

TrayWatch::~TrayWatch() = default;

bool TrayWatch::StatusNotifierHostPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService)).value())
        return false;
    QDBusInterface watcher(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                           QString::fromLatin1(kWatcherService), bus);
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

bool TrayWatch::XEmbedTrayPresent()
{
    int screen = 0;
    xcb_connection_t* c = xcbConnection(&screen);
    if (!c)
        return false;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    bool present = false;
    if (atom->atom != XCB_ATOM_NONE) {
        if (xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr)) {
            present = owner->owner != XCB_WINDOW_NONE;
            free(owner);
        }
    }
    free(atom);
    return present;
}

bool TrayWatch::CanWatch()
{
    int screen = 0;
    return QDBusConnection::sessionBus().isConnected() || xcbConnection(&screen) != nullptr;
}

void TrayWatch::Start()
{
    if (poll)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        dbusWatcher = new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), bus,
                                              QDBusServiceWatcher::WatchForRegistration, this);
        connect(dbusWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { check(); });
    }
    // The host registers with the watcher after the watcher appears; the poll also covers XEmbed.
    poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] { check(); });
    poll->start(kPollMs);
}

void TrayWatch::check()
{
    if (done || !TrayPresent())
        return;
    done = true;
    poll->stop();
    emit trayAppeared();
}
