#include "platform/x11/program_launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QUrl>

Q_LOGGING_CATEGORY(lcLaunch, "qtx.launch")

bool LaunchProgram(const QString& path)
{
    const QString local = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    switch (ClassifyLaunchPath(path)) {
    case LaunchKind::None:
        qCDebug(lcLaunch) << "nothing to open at" << path;
        return false;
    case LaunchKind::Executable: {
        const QFileInfo file(local);
        // The absolute path keeps the program from being looked up in PATH.
        const bool started = QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
        if (!started)
            qCDebug(lcLaunch) << "could not start" << file.absoluteFilePath();
        return started;
    }
    case LaunchKind::Open: {
        const QUrl url = IsLaunchAddress(path) ? QUrl(path, QUrl::StrictMode) : QUrl::fromLocalFile(local);
        const bool opened = QDesktopServices::openUrl(url);
        if (!opened)
            qCDebug(lcLaunch) << "the desktop could not open" << url;
        return opened;
    }
    }
    return false;
}
