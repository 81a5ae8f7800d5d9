// A private KWin for a test: kwin_wayland --virtual (no screen, no input devices) on a private
// session bus, with a runtime folder of its own; clients reach it by the socket's full path.
#pragma once

#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class KWinSession {
public:
    // extraEnvironment: more NAME=value settings for KWin.
    explicit KWinSession(const QStringList& extraEnvironment = {})
    {
        if (bus.address.isEmpty())
            return;
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // kwin_wayland carries a file capability that a container may not grant: a plain copy runs.
        const QString copy = runtime.filePath(QStringLiteral("kwin_wayland"));
        if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), copy))
            return;
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "SWAYSOCK"})
            environment.remove(QLatin1String(name));
        QProcessEnvironment kwinEnvironment = environment;
        for (const QString& entry : extraEnvironment)
            kwinEnvironment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        kwin.setProcessEnvironment(kwinEnvironment);
        kwin.setProcessChannelMode(QProcess::MergedChannels);
        kwin.start(copy, {QStringLiteral("--virtual"), QStringLiteral("--no-lockscreen"), QStringLiteral("--socket"),
                          QStringLiteral("wayland-kwin")});
        if (!kwin.waitForStarted(5000))
            return;
        QDBusConnection probe = bus.connect(QStringLiteral("kwin-probe"));
        running = QTest::qWaitFor(
            [&] { return probe.interface()->isServiceRegistered(QStringLiteral("org.kde.KWin")).value(); }, 20000);
        QTest::qWait(500);  // its objects follow the name
    }
    ~KWinSession()
    {
        kwin.terminate();
        if (!kwin.waitForFinished(5000))
            kwin.kill();
    }

    QString socket() const { return runtime.filePath(QStringLiteral("wayland-kwin")); }
    // The environment of a client of this KWin (Wayland, on its bus).
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment env = environment;
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-kwin"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        return env;
    }

    PrivateBus bus;
    QTemporaryDir runtime;
    QProcessEnvironment environment;
    QProcess kwin;
    bool running = false;
};
