#include "platform/files/launch_path.h"

#include "formats/menu/key_assignment.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Paths written with '\' (from a profile made elsewhere) use '/' on disk.
QString localPath(const QString& path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

}  // namespace

bool IsLaunchAddress(const QString& path)
{
    const QUrl url(path, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

LaunchTarget ResolveLaunchTarget(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    if (IsLaunchAddress(path))
        return {LaunchKind::Open, path};
    const QString local = localPath(path);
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

LaunchKind ClassifyLaunchPath(const QString& path)
{
    return ResolveLaunchTarget(path).kind;
}

QString ResolveLaunchPath(const QString& path)
{
    return ResolveLaunchTarget(path).path;
}

KeyProgramCheck CheckKeyProgramPath(QString& path)
{
    const QString target = ResolveLaunchPath(path);
    if (target.isEmpty())
        return KeyProgramCheck::NotAProgram;
    if (target.size() > static_cast<qsizetype>(kKeyBufferChars))
        return KeyProgramCheck::TooLong;
    path = target;
    return KeyProgramCheck::Ok;
}
