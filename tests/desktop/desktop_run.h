// The program in a folder of its own (skins and icons beside it, so its files stay there), with a
// private runtime folder and a log that the tests read.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

inline QString desktopBuildDir() { return QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")); }

class DesktopRun {
public:
    DesktopRun()
    {
        const QString bin = desktopBuildDir() + QStringLiteral("/bin/");
        folder = dir.path() + QStringLiteral("/prog/");
        QDir().mkpath(folder + QStringLiteral("config"));
        QFile::copy(bin + QStringLiteral("qtx-k27"), folder + QStringLiteral("qtx-k27"));
        QFile::link(bin + QStringLiteral("skins"), folder + QStringLiteral("skins"));
        for (const char* icon : {"Icon.ico", "IconUnplug.ico"})
            QFile::copy(bin + QLatin1String(icon), folder + QLatin1String(icon));
        runtime = dir.path() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/xdg"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qtx.*.info=true\nqtx.shell.debug=true"));
    }

    ~DesktopRun() { stop(); }

    QString program() const { return folder + QStringLiteral("qtx-k27"); }

    // Starts `command` (the program, or k27-sim with the program inside) with the environment.
    void start(const QString& command, const QStringList& args)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(command, args);
        process.waitForStarted(5000);
    }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        // The test's event loop keeps running meanwhile: the program may still talk to objects the
        // test serves (a tray watcher) while it ends.
        QProcess destroy;
        destroy.setProcessEnvironment(environment);
        destroy.start(program(), {QStringLiteral("Destroy")});
        (void)QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000);
        (void)QTest::qWaitFor([&] { return destroy.state() == QProcess::NotRunning; }, 5000);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    // Waits until the log, from `from` on, matches `pattern`; returns the end of the match, 0 if none.
    qsizetype waitForLog(const QString& pattern, qsizetype from = 0, int ms = 10000)
    {
        const QRegularExpression re(pattern);
        qsizetype found = -1;
        (void)QTest::qWaitFor([&] {
            log += QString::fromLocal8Bit(process.readAll());
            const QRegularExpressionMatch m = re.match(log, from);
            if (m.hasMatch())
                found = m.capturedEnd();
            return found >= 0;
        }, ms);
        return found < 0 ? 0 : found;
    }

    int count(const QString& text)
    {
        log += QString::fromLocal8Bit(process.readAll());
        return static_cast<int>(log.count(text));
    }

    QTemporaryDir dir;
    QString folder;
    QString runtime;
    QProcessEnvironment environment;
    QProcess process;
    QString log;
};
