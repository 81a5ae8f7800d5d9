#include "app/app_folders.h"

#include "build_config.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool isWritableFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

}  // namespace

QString InstallDataFolder(const QString& executableFolder)
{
    const QString relative = QDir(executableFolder).filePath(QString::fromUtf8(kInstallDataDirFromBin));
    if (QFileInfo(relative + QStringLiteral("/skins")).isDir())
        return QDir::cleanPath(relative);
    return QString::fromUtf8(kInstallDataDir);
}

QString DocumentationFile(const QString& executableFolder)
{
    const QDir bin(executableFolder);
    for (const QString& candidate : {bin.filePath(QStringLiteral("README.md")),
                                     bin.filePath(QString::fromUtf8(kInstallDocDirFromBin) + QStringLiteral("/README.md"))}) {
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

AppFolders ResolveFolders(const QString& executableFolder, const QString& installDataFolder,
                          const QString& xdgConfigHome)
{
    AppFolders folders;
    folders.programFolder = withSlash(executableFolder);

    // Skins: the first of (executable folder, install data folder) that holds skins/.
    folders.skinsFolder = folders.programFolder + QStringLiteral("skins/");
    if (!QFileInfo(folders.skinsFolder).isDir() && !installDataFolder.isEmpty()) {
        const QString installed = withSlash(installDataFolder) + QStringLiteral("skins/");
        if (QFileInfo(installed).isDir())
            folders.skinsFolder = installed;
    }

    // User files: config/ beside the executable when it can be written there and the program
    // runs as a folder of its own (its skins beside it, or a config/ folder made for it); an
    // installed program keeps them in the user's configuration folder. A config/ that is there
    // but is no folder this user can write is passed over for the XDG one, and noted, so that the
    // user is told where the settings go.
    const QString portable = folders.programFolder + QStringLiteral("config/");
    const QFileInfo portableEntry(portable.chopped(1));
    const bool portableThere = portableEntry.exists() || portableEntry.isSymLink();
    const bool portableUsable = portableThere
        ? isWritableFolder(portable)
        : folders.skinsFolder == folders.programFolder + QStringLiteral("skins/")
            && isWritableFolder(folders.programFolder);
    if (portableThere && !portableUsable)
        folders.unusableConfigFolder = portable;
    if (portableUsable) {
        folders.configFolder = portable;
    } else {
        const QString base = xdgConfigHome.isEmpty()
            ? QDir::homePath() + QStringLiteral("/.config")
            : xdgConfigHome;
        folders.configFolder = withSlash(base) + QStringLiteral("qtx-k27/");
        folders.configIsXdg = true;
    }
    return folders;
}

QString RunningExecutableFolder()
{
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return executable.isEmpty() ? QString() : QFileInfo(executable).absolutePath();
}
