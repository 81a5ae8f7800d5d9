// A private session bus (a dbus-daemon of its own) for a test, and connections to it by name.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

class PrivateBus {
public:
    PrivateBus()
    {
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address=1")});
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000))
            address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : names)
            QDBusConnection::disconnectFromBus(name);
        daemon.kill();
        daemon.waitForFinished(2000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The connection of this name (one per name), made at the first call.
    QDBusConnection connect(const QString& name)
    {
        if (!names.contains(name))
            names << name;
        return QDBusConnection::connectToBus(address, name);
    }
    QDBusConnection connection() { return connect(QStringLiteral("test")); }

    QProcess daemon;
    QString address;
    QStringList names;
};
