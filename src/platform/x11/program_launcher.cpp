#include "platform/x11/program_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcLaunch, "qtx.launch")

namespace {

// How long an opener may run before it counts as having opened the address (a browser it
// started itself and waits for).
constexpr int kOpenerPatienceMs = 5000;

}  // namespace

namespace {

// A web or mail address typed in place of a path.
bool isAddress(const QString& path)
{
    const QUrl url(path, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

}  // namespace

namespace {

struct Target {
    LaunchKind kind = LaunchKind::None;
    QString path;  // the absolute file, or the address
};

Target resolve(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    if (isAddress(path))
        return {LaunchKind::Open, path};
    // Paths written with '\' (from a profile made elsewhere) use '/' on disk.
    const QString local = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A bare name is a program to find in PATH, as a shell would find it.
    if (!local.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(local);
        if (!found.isEmpty())
            return {LaunchKind::Executable, QFileInfo(found).absoluteFilePath()};
    }
    const QFileInfo file(local);
    if (!file.exists())
        return {};
    if (file.isFile() && file.isExecutable())
        return {LaunchKind::Executable, file.absoluteFilePath()};
    return {LaunchKind::Open, file.absoluteFilePath()};
}

}  // namespace

LaunchKind ClassifyLaunchPath(const QString& path)
{
    return resolve(path).kind;
}

QString ResolveLaunchPath(const QString& path)
{
    return resolve(path).path;
}

bool LaunchProgram(const QString& path)
{
    const Target target = resolve(path);
    switch (target.kind) {
    case LaunchKind::None:
        qCDebug(lcLaunch) << "nothing to open at" << path;
        return false;
    case LaunchKind::Executable: {
        // The absolute path keeps the program from being looked up in PATH again.
        const bool started = QProcess::startDetached(target.path, {}, QFileInfo(target.path).absolutePath());
        if (!started)
            qCDebug(lcLaunch) << "could not start" << target.path;
        return started;
    }
    case LaunchKind::Open: {
        const QUrl url = isAddress(target.path) ? QUrl(target.path, QUrl::StrictMode) : QUrl::fromLocalFile(target.path);
        const bool opened = QDesktopServices::openUrl(url);
        if (!opened)
            qCDebug(lcLaunch) << "the desktop could not open" << url;
        return opened;
    }
    }
    return false;
}

void OpenWithDesktop(const QUrl& url, std::function<void(bool opened)> done)
{
    // Told once, from the event loop, whatever happens first.
    auto tell = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto answer = [tell](bool opened) {
        if (auto f = std::exchange(*tell, nullptr))
            f(opened);
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qCDebug(lcLaunch) << "no desktop opener for" << url;
        QTimer::singleShot(0, [answer] { answer(false); });
        return;
    }
    // Without a parent: a browser the opener runs itself outlives the program (a QProcess
    // destroyed at exit would end it).
    auto* process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, [process, answer, url](int code, QProcess::ExitStatus status) {
        const bool opened = status == QProcess::NormalExit && code == 0;
        if (!opened)
            qCDebug(lcLaunch) << "the desktop could not open" << url << "exit code" << code;
        answer(opened);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        answer(false);
        process->deleteLater();
    });
    QTimer::singleShot(kOpenerPatienceMs, process, [answer] { answer(true); });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}
