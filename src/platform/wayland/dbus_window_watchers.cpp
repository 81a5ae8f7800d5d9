#include "platform/wayland/dbus_window_watchers.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVariantMap>

#include <cmath>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcReports, "qtx.watcher.dbus")

namespace {

constexpr char kKWinService[] = "org.kde.KWin";
constexpr char kKWinScriptingPath[] = "/Scripting";
constexpr char kKWinScriptingInterface[] = "org.kde.kwin.Scripting";
constexpr char kShellService[] = "org.gnome.Shell";
constexpr char kShellPath[] = "/org/gnome/Shell";
constexpr char kShellExtensionsInterface[] = "org.gnome.Shell.Extensions";
constexpr double kExtensionEnabled = 1;  // GNOME Shell's ExtensionState.ENABLED
constexpr int kCallTimeoutMs = 3000;

// A pid from the call's one argument: a whole positive number of any integer or double type (a
// script's numbers may arrive as either).
qint64 pidOf(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (args.size() != 1)
        return 0;
    switch (args.front().metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        break;
    default:
        return 0;  // a text is no pid
    }
    bool ok = false;
    const double value = args.front().toDouble(&ok);
    if (!ok || value < 1 || value > 2147483647.0 || std::floor(value) != value)
        return 0;
    return qint64(value);
}

}  // namespace

// The program's object on the bus: one method, taken from the compositor only.
class WindowReportObject : public QDBusVirtualObject {
public:
    explicit WindowReportObject(CompositorReportWatcher* owner) : owner(owner) {}

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"><arg name=\"pid\" type=\"u\" direction=\"in\"/>"
                              "</method></interface>")
            .arg(QLatin1String(window_reports::kInterface), QLatin1String(window_reports::kMethod));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != QLatin1String(window_reports::kInterface) ||
            message.member() != QLatin1String(window_reports::kMethod))
            return false;
        const qint64 pid = pidOf(message);
        if (pid <= 0) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("one pid expected")));
            return true;
        }
        owner->report(message.service(), pid);
        if (!message.isReplyRequired())
            return true;
        connection.send(message.createReply());
        return true;
    }

private:
    CompositorReportWatcher* owner;
};

CompositorReportWatcher::CompositorReportWatcher(QDBusConnection bus, QString compositorName, QObject* parent)
    : DesktopWindowWatcher(parent), bus_(std::move(bus)), compositor_(std::move(compositorName))
{
}

CompositorReportWatcher::~CompositorReportWatcher()
{
    if (object_)
        bus_.unregisterObject(QLatin1String(window_reports::kPath));
    if (serviceTaken_)
        bus_.unregisterService(QLatin1String(window_reports::kService));
}

bool CompositorReportWatcher::listen()
{
    QDBusConnectionInterface* daemon = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!daemon || !daemon->isServiceRegistered(compositor_))
        return false;
    object_ = std::make_unique<WindowReportObject>(this);
    if (!bus_.registerVirtualObject(QLatin1String(window_reports::kPath), object_.get())) {
        qCInfo(lcReports) << "cannot register the window report object on the session bus";
        object_.reset();
        return false;
    }
    serviceTaken_ = bus_.registerService(QLatin1String(window_reports::kService));
    if (!serviceTaken_) {
        qCInfo(lcReports) << "the bus name" << window_reports::kService << "belongs to another program";
        return false;
    }
    return true;
}

void CompositorReportWatcher::report(const QString& sender, qint64 pid)
{
    QDBusConnectionInterface* daemon = bus_.interface();
    // Only the compositor's own connection, of this user, says which windows the user opens.
    const QString owner = daemon->serviceOwner(compositor_).value();
    const QDBusReply<uint> uid = daemon->serviceUid(sender);
    if (owner.isEmpty() || sender != owner || !uid.isValid() || uid.value() != ::getuid()) {
        qCInfo(lcReports) << "a window report from" << sender << "is not" << compositor_ << "'s: ignored";
        return;
    }
    if (!active_)
        return;
    qCDebug(lcReports) << "new window of process" << pid << "from" << compositor_;
    emit windowCreated(pid);
}

// ---- KWin ---------------------------------------------------------------------------------------

QByteArray KWinScriptWatcher::Script()
{
    // KWin 6 names new windows windowAdded, KWin 5 clientAdded.
    return QByteArrayLiteral(
        "// Reports each new window's process to the QTX-K27 configuration tool.\n"
        "function report(window) {\n"
        "    if (window && window.pid > 0)\n"
        "        callDBus(\"") + window_reports::kService + "\", \"" + window_reports::kPath + "\", \"" +
        window_reports::kInterface + "\", \"" + window_reports::kMethod + "\", window.pid);\n"
        "}\n"
        "if (workspace.windowAdded)\n"
        "    workspace.windowAdded.connect(report);\n"
        "else\n"
        "    workspace.clientAdded.connect(report);\n";
}

KWinScriptWatcher::KWinScriptWatcher(QDBusConnection bus, QObject* parent, QString scriptFolder)
    : CompositorReportWatcher(std::move(bus), QLatin1String(kKWinService), parent)
{
    if (!listen())
        return;
    if (scriptFolder.isEmpty())
        scriptFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    available_ = loadScript(scriptFolder);
}

KWinScriptWatcher::~KWinScriptWatcher()
{
    if (!loaded_)
        return;
    QDBusMessage unload = QDBusMessage::createMethodCall(QLatin1String(kKWinService), QLatin1String(kKWinScriptingPath),
                                                         QLatin1String(kKWinScriptingInterface),
                                                         QStringLiteral("unloadScript"));
    unload << QLatin1String(kPluginName);
    bus_.call(unload, QDBus::Block, kCallTimeoutMs);
}

bool KWinScriptWatcher::loadScript(const QString& folder)
{
    // The runtime folder is the user's own (0700): no one else can put a script of theirs there.
    if (folder.isEmpty())
        return false;
    const QString path = QDir(folder).filePath(QLatin1String(kPluginName) + QStringLiteral(".js"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Script()) < 0 || !file.commit()) {
        qCInfo(lcReports) << "cannot write the KWin script" << path;
        return false;
    }
    auto call = [this](const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kKWinService), QLatin1String(kKWinScriptingPath),
                                                        QLatin1String(kKWinScriptingInterface), method);
        m.setArguments(args);
        return bus_.call(m, QDBus::Block, kCallTimeoutMs);
    };
    // A script of an earlier run that ended without unloading it goes first.
    call(QStringLiteral("unloadScript"), {QLatin1String(kPluginName)});
    const QDBusMessage loaded = call(QStringLiteral("loadScript"), {path, QLatin1String(kPluginName)});
    if (loaded.type() != QDBusMessage::ReplyMessage || loaded.arguments().isEmpty() ||
        loaded.arguments().front().toInt() < 0) {
        qCInfo(lcReports) << "KWin did not load the window script:" << loaded.errorMessage();
        return false;
    }
    loaded_ = true;
    const QDBusMessage started = call(QStringLiteral("start"), {});
    if (started.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcReports) << "KWin did not start the window script:" << started.errorMessage();
        return false;
    }
    return true;
}

// ---- GNOME Shell --------------------------------------------------------------------------------

GnomeExtensionWatcher::GnomeExtensionWatcher(QDBusConnection bus, QObject* parent)
    : CompositorReportWatcher(std::move(bus), QLatin1String(kShellService), parent)
{
    available_ = listen();
}

bool GnomeExtensionWatcher::NeedsEnabling() const
{
    if (!available_)
        return false;
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(kShellService), QLatin1String(kShellPath),
                                                    QLatin1String(kShellExtensionsInterface),
                                                    QStringLiteral("GetExtensionInfo"));
    m << QLatin1String(kUuid);
    const QDBusReply<QVariantMap> info = bus_.call(m, QDBus::Block, kCallTimeoutMs);
    if (!info.isValid())
        return true;
    bool ok = false;
    const double state = info.value().value(QStringLiteral("state")).toDouble(&ok);
    return !ok || state != kExtensionEnabled;
}
