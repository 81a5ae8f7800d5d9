// What a path given for a mouse key's "Launch Program" names: an executable file or a program's
// name found in PATH (started on its own), something the desktop opens (a document, a folder, a
// web address), or nothing.
#pragma once

#include <QString>

enum class LaunchKind {
    None,        // empty, a file that does not exist, or a name that is no program in PATH
    Executable,  // started directly
    Open,        // handed to the desktop's handler (xdg-open)
};

struct LaunchTarget {
    LaunchKind kind = LaunchKind::None;
    QString path;  // what is started or opened (see ResolveLaunchPath); empty for None
};
LaunchTarget ResolveLaunchTarget(const QString& path);
LaunchKind ClassifyLaunchPath(const QString& path);
// What is started or opened for path, in the form to keep: the absolute path of a file or of a
// program found in PATH, a web address as written; empty when nothing can be.
QString ResolveLaunchPath(const QString& path);
// A web or mail address (http, https, mailto) typed in place of a path.
bool IsLaunchAddress(const QString& path);

enum class KeyProgramCheck {
    Ok,
    NotAProgram,  // nothing there to start or open
    TooLong,      // the full path is longer than a key's buffer keeps (520 characters)
};
// The check of what a key's "Launch Program" names: something that can be started or opened; on
// Ok, path becomes what ResolveLaunchPath keeps (a cut path would name another file, or none).
KeyProgramCheck CheckKeyProgramPath(QString& path);
