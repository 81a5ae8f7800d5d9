/*
 * Finds out whether a tray exists and reports the first one that appears. The static functions ask
 * the session bus and the X server afresh on each call. Start sets up the D-Bus and X11 watches,
 * and their events all lead to check, which asks again instead of trusting the event. The done
 * flag then makes trayAppeared a one-time signal and ends the handling of further events.
 */
#include "platform/tray/tray_watch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <string>

namespace {

const char kWatcherService[] = "org.kde.StatusNotifierWatcher";
const char kWatcherPath[] = "/StatusNotifierWatcher";

xcb_connection_t* xcbConnection(int* screen)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return nullptr;
    *screen = 0;
    // The screen is the number after the last dot, if that dot follows the colon: ":0.1" gives 1,
    // while ":0" and "my.host:0" give 0.
    if (const char* display = std::getenv("DISPLAY")) {
        const std::string d = display;
        const std::size_t dot = d.rfind('.');
        if (dot != std::string::npos && d.find(':') < dot)
            *screen = std::atoi(d.c_str() + dot + 1);
    }
    return x11->connection();
}

std::uint32_t atomOf(xcb_connection_t* c, const std::string& name)
{
    // The 0 lets the server create a missing atom, which watching needs: the name may not exist
    // until a tray starts.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const std::uint32_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

xcb_window_t rootOf(xcb_connection_t* c, int screen)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    // No roots are left when the number is too high: screen 1 on a one-screen server gives
    // XCB_WINDOW_NONE, and the caller then sets up no X11 watch.
    return it.rem ? it.data->root : XCB_WINDOW_NONE;
}

}  // namespace

TrayWatch::TrayWatch(QObject* parent) : QObject(parent) {}

TrayWatch::~TrayWatch()
{
    if (filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayWatch::StatusNotifierHostPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(QString::fromLatin1(kWatcherService)).value())
        return false;
    QDBusInterface watcher(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                           QString::fromLatin1(kWatcherService), bus);
    // The watcher service can run with nothing to draw the icons, so its own host property
    // decides.
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

bool TrayWatch::XEmbedTrayPresent()
{
    int screen = 0;
    xcb_connection_t* c = xcbConnection(&screen);
    if (!c)
        return false;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    // Here the 1 asks for an existing atom only: if no client has ever used the name, no tray can
    // own the selection, and a mere query adds nothing to the server.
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

// Connect to trayAppeared before calling this: with a tray already there, the signal is emitted
// before it returns. Later calls do nothing.
void TrayWatch::Start()
{
    if (started)
        return;
    started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        dbusWatcher = new QDBusServiceWatcher(QString::fromLatin1(kWatcherService), bus,
                                              QDBusServiceWatcher::WatchForRegistration, this);
        // The service often appears before its host, in which case this check finds no tray and
        // the host signal below brings the next one.
        connect(dbusWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { check(); });
        // The host registers with the watcher after the watcher appears.
        bus.connect(QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                    QString::fromLatin1(kWatcherService), QStringLiteral("StatusNotifierHostRegistered"), this,
                    SLOT(check()));
    }
    watchXEmbedManager();
    // A tray that came between the caller's look and the watches above announced itself to no one.
    check();
}

void TrayWatch::watchXEmbedManager()
{
    int screen = 0;
    xcb_connection_t* c = xcbConnection(&screen);
    const xcb_window_t root = c ? rootOf(c, screen) : XCB_WINDOW_NONE;
    if (root == XCB_WINDOW_NONE)
        return;
    managerAtom = atomOf(c, "MANAGER");
    trayAtom = atomOf(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
    if (managerAtom == XCB_ATOM_NONE || trayAtom == XCB_ATOM_NONE)
        return;
    // The MANAGER message goes to the clients that listen for structure changes of the root
    // window: add that to what this connection listens for there.
    std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr)) {
        // Setting an event mask replaces this client's earlier one, so without the old bits Qt,
        // which shares the connection, would lose its own root window events.
        mask |= attributes->your_event_mask;
        free(attributes);
    }
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    filtering = true;
}

// Returns false on every path, so Qt still handles each event, including the ones that match.
bool TrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (done || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as MANAGER messages are; without the mask
    // they would not compare equal.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // The second data word of a MANAGER message names the selection taken, which sorts out
    // managers of other kinds and screens. The check is queued because it waits for server replies
    // and may remove this filter, neither of which belongs inside event delivery.
    if (client->type == managerAtom && client->format == 32 && client->data.data32[1] == trayAtom)
        QMetaObject::invokeMethod(this, &TrayWatch::check, Qt::QueuedConnection);
    return false;
}

void TrayWatch::check()
{
    if (done || !TrayPresent())
        return;
    // Set before the emit, so a check still queued, or one caused by a slot, returns early and the
    // signal is not repeated.
    done = true;
    if (filtering) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        filtering = false;
    }
    emit trayAppeared();
}
