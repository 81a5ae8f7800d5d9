#include "platform/files/launch_path.h"

#include "formats/menu/key_assignment.h"

#include <QFileInfo>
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

LaunchKind ClassifyLaunchPath(const QString& path)
{
    if (path.trimmed().isEmpty())
        return LaunchKind::None;
    if (IsLaunchAddress(path))
        return LaunchKind::Open;
    const QFileInfo file(localPath(path));
    if (!file.exists())
        return LaunchKind::None;
    if (file.isFile() && file.isExecutable())
        return LaunchKind::Executable;
    return LaunchKind::Open;
}

KeyProgramCheck CheckKeyProgramPath(QString& path)
{
    if (ClassifyLaunchPath(path) != LaunchKind::Executable)
        return KeyProgramCheck::NotAProgram;
    const QString absolute = QFileInfo(localPath(path)).absoluteFilePath();
    if (absolute.size() > static_cast<qsizetype>(kKeyBufferChars))
        return KeyProgramCheck::TooLong;
    path = absolute;
    return KeyProgramCheck::Ok;
}
