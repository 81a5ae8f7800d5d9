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

bool LaunchProgram(const QString& path)
{
    const LaunchTarget resolved = ResolveLaunchTarget(path);
    const QString& target = resolved.path;
    switch (resolved.kind) {
    case LaunchKind::None:
        qCDebug(lcLaunch) << "nothing to open at" << path;
        return false;
    case LaunchKind::Executable: {
        // The absolute path keeps the program from being looked up in PATH again.
        const bool started = QProcess::startDetached(target, {}, QFileInfo(target).absolutePath());
        if (!started)
            qCDebug(lcLaunch) << "could not start" << target;
        return started;
    }
    case LaunchKind::Open: {
        const QUrl url = IsLaunchAddress(target) ? QUrl(target, QUrl::StrictMode) : QUrl::fromLocalFile(target);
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
    // Nothing reads what it (or that browser) writes: a pipe would close when the opener ends
    // and end a browser that writes to it later.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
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
