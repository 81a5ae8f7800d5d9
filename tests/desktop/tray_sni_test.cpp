// The tray over D-Bus: a small StatusNotifierWatcher on a private session bus sees the program's
// item register (also when the watcher starts after the program), and the item's Activate (the
// single click of such trays) opens the main window.
#include "desktop_run.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace {

// The watcher's side of the StatusNotifierItem protocol, with a host registered.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList items() const { return registered; }
    // Claims a host although none registers: in this protocol an item without a host has nobody to
    // show it.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // (bus name of the item, object path)
    QList<QPair<QString, QString>> itemAddresses;

public slots:
    // Qt fills in the trailing message itself; callers pass the service string alone. From sender
    // :1.5, "/Item" is stored as (:1.5, /Item), while "org.example.App" is stored as
    // (org.example.App, /StatusNotifierItem).
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message)
    {
        // A service name or an object path of the sender.
        const bool isPath = service.startsWith(QLatin1Char('/'));
        const QString name = isPath ? message.service() : service;
        const QString path = isPath ? service : QStringLiteral("/StatusNotifierItem");
        // The joined form is what the property and the signal publish. The pair is kept beside it
        // because callItem() needs name and path apart.
        registered << name + path;
        itemAddresses << qMakePair(name, path);
        emit StatusNotifierItemRegistered(name + path);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QStringList registered;
};

// A private session bus for the test and the program.
class PrivateBus {
public:
    // Leaves the address empty if the daemon does not start or prints nothing within the timeouts,
    // so tests check it before they go on.
    PrivateBus()
    {
        // With --nofork the bus stays a direct child that kill() can end, and the address goes to
        // descriptor 1, the output that readLine() reads.
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
            address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    }
    // Qt keeps connections by name for the whole process. Without the disconnect, the next test's
    // connection() would get this one back, tied to a dead bus, instead of one to its own daemon.
    ~PrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("test"));
        daemon.kill();
        daemon.waitForFinished(2000);
    }
    QDBusConnection connection() { return QDBusConnection::connectToBus(address, QStringLiteral("test")); }

    QProcess daemon;
    QString address;
};

// The object goes up before the name: a program that reacts to the name at once must already find
// the object behind it. A failed first step skips the second.
bool serveWatcher(QDBusConnection bus, Watcher& watcher)
{
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                                  | QDBusConnection::ExportAllProperties)
        && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

QString visibleMainWindow()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                        QStringLiteral("^K27 Gaming Mouse( .+ QTX-K27)?$")});
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Calls `method` of the first registered item without blocking: the program may call the
// watcher meanwhile, so the test keeps serving it while it waits for the answer.
QDBusMessage callItem(QDBusConnection bus, const Watcher& watcher, const QString& interface,
                      const QString& method, const QVariantList& args)
{
    // Needs at least one registered item, so tests wait for itemAddresses to fill first.
    const auto& [name, path] = watcher.itemAddresses.first();
    QDBusMessage call = QDBusMessage::createMethodCall(name, path, interface, method);
    call.setArguments(args);
    // The call times out after 10 s, before the 12 s wait does, so a silent program yields an
    // error reply here and not an unfinished call.
    QDBusPendingCall pending = bus.asyncCall(call, 10000);
    (void)QTest::qWaitFor([&] { return pending.isFinished(); }, 12000);
    return pending.reply();
}

// True when the item answered without an error. That does not yet mean the window is on screen, so
// callers poll for it afterwards.
bool activate(QDBusConnection bus, const Watcher& watcher)
{
    return callItem(bus, watcher, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {10, 10})
               .type() == QDBusMessage::ReplyMessage;
}

}  // namespace

TEST(TraySniTest, ItemRegistersAndActivateOpensTheWindow)
{
    // Locals are destroyed in reverse order: the program is stopped first, while the watcher and
    // the bus it may still talk to exist.
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    QDBusConnection connection = bus.connection();
    ASSERT_TRUE(connection.isConnected());
    Watcher watcher;
    ASSERT_TRUE(serveWatcher(connection, watcher));

    DesktopRun run;
    run.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    run.start(run.program(), {QStringLiteral("Demo"), QStringLiteral("Hide")});
    // The registration arrives as a D-Bus call to this thread, so the wait has to run the event
    // loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.itemAddresses.isEmpty(); }, 15000)) << run.log.toStdString();
    // Once the mouse is reported, the program has had a cause to open its window; checked earlier,
    // a closed window would prove little.
    ASSERT_TRUE(run.waitForLog(QStringLiteral("tray: device \"plugged\""))) << run.log.toStdString();
    EXPECT_TRUE(visibleMainWindow().isEmpty());  // Hide: closed until asked

    // The item's properties come from the program.
    const QDBusMessage status = callItem(connection, watcher, QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("Get"),
                                         {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Status")});
    ASSERT_EQ(status.type(), QDBusMessage::ReplyMessage) << status.errorMessage().toStdString();
    // Properties.Get wraps its value in a D-Bus variant, hence the two steps to reach the string.
    EXPECT_EQ(status.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("Active"));

    ASSERT_TRUE(activate(connection, watcher));
    EXPECT_TRUE(QTest::qWaitFor([] { return !visibleMainWindow().isEmpty(); }, 10000)) << run.log.toStdString();
    EXPECT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
}

TEST(TraySniTest, WatcherStartingLaterGetsTheItem)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    Watcher watcher;
    DesktopRun run;
    run.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    run.start(run.program(), {QStringLiteral("Demo"), QStringLiteral("Hide")});
    // The watcher is not served until this line is logged, which proves that the program began
    // without a tray.
    ASSERT_TRUE(run.waitForLog(QStringLiteral("no system tray yet"))) << run.log.toStdString();
    ASSERT_TRUE(run.waitForLog(QStringLiteral("tray: device \"plugged\""))) << run.log.toStdString();

    QDBusConnection connection = bus.connection();
    ASSERT_TRUE(serveWatcher(connection, watcher));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.itemAddresses.isEmpty(); }, 10000)) << run.log.toStdString();
    EXPECT_TRUE(run.waitForLog(QStringLiteral("a system tray appeared"))) << run.log.toStdString();

    ASSERT_TRUE(activate(connection, watcher));
    EXPECT_TRUE(QTest::qWaitFor([] { return !visibleMainWindow().isEmpty(); }, 10000)) << run.log.toStdString();
}

// An XEmbed tray that starts after the program: it takes the tray selection and announces itself
// to the root window, as such trays do; the program, which did not poll for it, makes its icon.
TEST(TraySniTest, XEmbedTrayStartingLaterGetsTheIcon)
{
    PrivateBus bus;  // a session bus without a watcher
    ASSERT_FALSE(bus.address.isEmpty());
    DesktopRun run;
    run.environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
    run.start(run.program(), {QStringLiteral("Demo"), QStringLiteral("Hide")});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("no system tray yet"))) << run.log.toStdString();
    ASSERT_TRUE(run.waitForLog(QStringLiteral("tray: device \"plugged\""))) << run.log.toStdString();

    int screenNumber = 0;
    // A null name means the DISPLAY of this process, which the program inherits, so both use the
    // same server.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Screens can only be reached one after the other; for screen 0 the loop does not run.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_window_t tray = xcb_generate_id(c);
    // An input-only window is enough, as it just has to own the selection; X demands depth 0 and
    // border 0 for this class.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, tray, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    auto atom = [c](const std::string& name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return a;
    };
    // Each screen has its own tray selection, such as _NET_SYSTEM_TRAY_S0 for screen 0.
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    // Ownership comes before the announcement, because a client that hears of a new tray asks for
    // the selection's owner.
    xcb_set_selection_owner(c, tray, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = root;
    manager.type = atom("MANAGER");
    // The MANAGER message carries the time, the selection and its owner, in this order.
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = tray;
    // Reaches the clients that selected structure events on the root window.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
    // Requests are buffered on this side; without the flush the announcement could stay here while
    // the test waits for its effect.
    xcb_flush(c);
    EXPECT_TRUE(run.waitForLog(QStringLiteral("a system tray appeared"))) << run.log.toStdString();
    // Closing the connection destroys the window and gives up the selection, so it has to follow
    // the wait.
    xcb_disconnect(c);
}

#include "tray_sni_test.moc"
