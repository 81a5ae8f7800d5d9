// GNOME Shell's extension query (org.gnome.Shell /org/gnome/Shell org.gnome.Shell.Extensions
// GetExtensionInfo) for tests where GNOME Shell cannot run, served on a thread of its own so that
// the program's blocking calls from the test's thread are answered.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <atomic>

class ShellStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.Extensions")
public:
    explicit ShellStandIn(QString uuid) : uuid_(std::move(uuid)) {}
    std::atomic<int> state{2};  // ExtensionState: 1 enabled, 2 disabled

    // Owns org.gnome.Shell on bus and serves the query from a thread of its own.
    bool Serve(QDBusConnection bus)
    {
        bus_ = bus;
        moveToThread(&thread_);
        thread_.start();
        bool served = false;
        QMetaObject::invokeMethod(this, [&] {
            served = bus_.registerObject(QStringLiteral("/org/gnome/Shell"), this, QDBusConnection::ExportAllSlots)
                && bus_.registerService(QStringLiteral("org.gnome.Shell"));
        }, Qt::BlockingQueuedConnection);
        return served;
    }
    ~ShellStandIn() override
    {
        if (!thread_.isRunning())
            return;
        QMetaObject::invokeMethod(this, [&] { bus_.unregisterObject(QStringLiteral("/org/gnome/Shell")); },
                                  Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

public slots:
    QVariantMap GetExtensionInfo(const QString& uuid)
    {
        if (uuid != uuid_)
            return {};
        return {{QStringLiteral("uuid"), uuid}, {QStringLiteral("state"), double(state.load())}};
    }

private:
    QString uuid_;
    QDBusConnection bus_{QString()};
    QThread thread_;
};
