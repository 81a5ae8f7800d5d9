#include "app_sandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

QString BuildPath(const QString& relative)
{
    return qEnvironmentVariable("QTX_BUILD_DIR") + "/" + relative;
}

AppSandbox::AppSandbox() : runtimeFolder(dir.path() + "/run/")
{
    QDir(dir.path()).mkpath("bin");
    QDir(dir.path()).mkpath("xdg");
    QDir(dir.path()).mkdir("run");
    chmod(runtime().toLocal8Bit().constData(), 0700);
    QFile::copy(BuildPath("bin/qtx-k27"), bin() + "qtx-k27");
    // What the program reads from its folder is shared read-only; what it writes is its own.
    for (const char* name : {"skins", "Icon.ico", "IconUnplug.ico"}) {
        if (QFileInfo::exists(BuildPath(QStringLiteral("bin/") + name)))
            QFile::link(BuildPath(QStringLiteral("bin/") + name), bin() + name);
    }
}

AppSandbox::~AppSandbox()
{
    // Runs before the members are destroyed, so the processes are gone before dir removes their
    // folder. SIGKILL also ends one that a test has stopped.
    for (auto& instance : instances) {
        if (instance->running()) {
            instance->process->kill();
            instance->process->waitForFinished(5000);
        }
    }
}

void AppSandbox::runAs(unsigned uid)
{
    user = static_cast<int>(uid);
    runtimeFolder = QStringLiteral("/tmp/qtx-k27-%1/").arg(uid);
    chmod(dir.path().toLocal8Bit().constData(), 0755);
    QStringList paths = {dir.path()};
    for (int i = 0; i < paths.size(); ++i) {
        lchown(paths[i].toLocal8Bit().constData(), uid, uid);
        if (!QFileInfo(paths[i]).isSymLink())
            for (const QString& name : QDir(paths[i]).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                paths << paths[i] + "/" + name;
    }
}

QProcessEnvironment AppSandbox::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (user >= 0) {
        env.remove("XDG_RUNTIME_DIR");
        env.insert("HOME", dir.path());
    } else {
        env.insert("XDG_RUNTIME_DIR", runtime());
    }
    env.insert("XDG_CONFIG_HOME", dir.path() + "/xdg");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

QString AppSandbox::Instance::log() const
{
    QFile file(logPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

AppSandbox::Instance& AppSandbox::start(const QStringList& arguments)
{
    auto instance = std::make_unique<Instance>();
    instance->logPath = QStringLiteral("%1/log%2.txt").arg(dir.path()).arg(++logCount);
    instance->process = std::make_unique<QProcess>();
    instance->process->setProcessEnvironment(environment());
    instance->process->setStandardOutputFile(instance->logPath);
    instance->process->setStandardErrorFile(instance->logPath);
    if (user >= 0) {
        const QString id = QString::number(user);
        instance->process->start("setpriv", QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups",
                                                        bin() + "qtx-k27"} + arguments);
    } else {
        instance->process->start(bin() + "qtx-k27", arguments);
    }
    instance->process->waitForStarted(5000);
    instances.push_back(std::move(instance));
    return *instances.back();
}

bool AppSandbox::waitListening(Instance& instance, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (!instance.running())
            return false;
        // The socket file alone proves nothing, as a killed instance leaves one behind; the log
        // line comes from this process.
        if (QFileInfo::exists(socketPath()) && instance.log().contains("qtx.app: started"))
            return true;
        QThread::msleep(20);
    }
    return false;
}

int AppSandbox::run(const QStringList& arguments, int timeoutMs, QString* log)
{
    Instance& instance = start(arguments);
    const bool ended = instance.process->waitForFinished(timeoutMs);
    if (log)
        *log = instance.log();
    // -1 leaves the process running until the destructor; -2 stands for an end by a signal.
    if (!ended)
        return -1;
    return instance.process->exitStatus() == QProcess::NormalExit ? instance.process->exitCode() : -2;
}

void AppSandbox::writeConfigFiles(const QStringList& names)
{
    QDir().mkpath(config());
    for (const QString& name : names) {
        QFile file(config() + name);
        if (file.open(QIODevice::WriteOnly))
            file.write("user data");
    }
}

QStringList AppSandbox::configEntries() const
{
    QDir folder(config());
    if (!folder.exists())
        return {};
    QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    entries.sort();
    return entries;
}

bool WaitForLog(const AppSandbox::Instance& instance, const QString& text, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (instance.log().contains(text))
            return true;
        QThread::msleep(20);
    }
    // One last look catches text written during the final sleep.
    return instance.log().contains(text);
}
