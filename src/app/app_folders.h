// Where the program finds its skins and keeps its user files. From the build tree (and any copy of
// the program folder) everything sits beside the executable; an installed program keeps its skins
// in the install data folder and its user files in the XDG configuration folder (unless a config/
// folder beside the executable asks for the portable layout).
#pragma once

#include <QString>

struct AppFolders {
    QString programFolder;  // folder of the executable, with trailing '/'
    QString skinsFolder;    // with trailing '/'
    QString configFolder;   // with trailing '/'
    bool configIsXdg = false;
    // config/ beside the executable when it is there but cannot serve (read-only, a file or FIFO
    // in its place): the XDG folder serves instead. Empty otherwise.
    QString unusableConfigFolder;
};

// `executableFolder`: the executable's folder. `installDataFolder`: where an installed program
// keeps its data. `xdgConfigHome`: $XDG_CONFIG_HOME, or empty to use ~/.config.
AppFolders ResolveFolders(const QString& executableFolder, const QString& installDataFolder,
                          const QString& xdgConfigHome);

// The data folder of an installed program: beside the executable's folder as installed
// (<prefix>/share/qtx-k27 for <prefix>/bin), else the one the build was configured for.
QString InstallDataFolder(const QString& executableFolder);

// The program's own documentation (README.md): beside the executable, else in the documentation
// folder of the installed program; empty when neither holds it.
QString DocumentationFile(const QString& executableFolder);

// The executable's folder, told before the application object exists (which tells it the same way,
// from /proc/self/exe); empty when it cannot be told.
QString RunningExecutableFolder();
