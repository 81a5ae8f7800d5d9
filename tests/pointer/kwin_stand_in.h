// A stand-in for KWin's input devices on the session bus (KWin itself cannot run here): the
// service org.kde.KWin with /org/kde/KWin/InputDevice (org.kde.KWin.InputDeviceManager, its
// devicesSysNames) and one object per device (org.kde.KWin.InputDevice) with the properties the
// pointer settings use, as KWin names and types them. It lives on a thread of its own, so that
// the program's blocking calls are answered.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <memory>
#include <vector>

class KWinInputDevice : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDevice")
    Q_PROPERTY(QString sysName MEMBER sysName CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(quint32 vendor MEMBER vendor CONSTANT)
    Q_PROPERTY(quint32 product MEMBER product CONSTANT)
    Q_PROPERTY(bool pointer MEMBER pointer CONSTANT)
    Q_PROPERTY(bool keyboard MEMBER keyboard CONSTANT)
    Q_PROPERTY(bool touchpad MEMBER touchpad CONSTANT)
    Q_PROPERTY(double pointerAcceleration MEMBER pointerAcceleration)
    Q_PROPERTY(bool supportsPointerAccelerationProfileFlat MEMBER supportsFlat CONSTANT)
    Q_PROPERTY(bool pointerAccelerationProfileFlat READ flat WRITE setFlat)
    Q_PROPERTY(bool pointerAccelerationProfileAdaptive READ adaptive WRITE setAdaptive)

public:
    QString sysName, name;
    quint32 vendor = 0, product = 0;
    bool pointer = false, keyboard = false, touchpad = false, supportsFlat = true;
    double pointerAcceleration = 0;
    bool profileFlat = false;  // adaptive otherwise, as in KWin: setting one clears the other

    bool flat() const { return profileFlat; }
    void setFlat(bool on) { profileFlat = on; }
    bool adaptive() const { return !profileFlat; }
    void setAdaptive(bool on) { profileFlat = !on; }
};

class KWinInputDeviceManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWin.InputDeviceManager")
    Q_PROPERTY(QStringList devicesSysNames READ devicesSysNames CONSTANT)

public:
    std::vector<KWinInputDevice*> devices;
    QStringList devicesSysNames() const
    {
        QStringList names;
        for (const auto* d : devices)
            names << d->sysName;
        return names;
    }
};

class KWinStandIn {
public:
    KWinStandIn() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("kwin-stand-in")))
    {
        thread_.start();
        manager_.moveToThread(&thread_);
    }
    ~KWinStandIn()
    {
        bus_.unregisterService(QStringLiteral("org.kde.KWin"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kwin-stand-in"));
        thread_.quit();
        thread_.wait();
        for (auto* d : manager_.devices)
            delete d;
    }

    KWinInputDevice* add(const QString& sysName, const QString& name, quint32 vendor, quint32 product, bool pointer)
    {
        auto* d = new KWinInputDevice;
        d->sysName = sysName;
        d->name = name;
        d->vendor = vendor;
        d->product = product;
        d->pointer = pointer;
        d->keyboard = !pointer;
        d->moveToThread(&thread_);
        manager_.devices.push_back(d);
        return d;
    }

    // Registers the objects and takes the service name; false when the bus refuses.
    bool publish()
    {
        if (!bus_.isConnected() ||
            !bus_.registerObject(QStringLiteral("/org/kde/KWin/InputDevice"), &manager_, QDBusConnection::ExportAllProperties))
            return false;
        for (auto* d : manager_.devices) {
            if (!bus_.registerObject(QStringLiteral("/org/kde/KWin/InputDevice/") + d->sysName, d,
                                     QDBusConnection::ExportAllProperties))
                return false;
        }
        return bus_.registerService(QStringLiteral("org.kde.KWin"));
    }

private:
    QDBusConnection bus_;
    QThread thread_;
    KWinInputDeviceManager manager_;
};
