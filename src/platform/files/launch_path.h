// What a path given for a mouse key's "Launch Program" names: an executable file (started on its
// own), something the desktop opens (a document, a folder, a web address), or nothing.
#pragma once

#include <QString>

enum class LaunchKind {
    None,        // empty, or a file that does not exist
    Executable,  // started directly
    Open,        // handed to the desktop's handler (xdg-open)
};

LaunchKind ClassifyLaunchPath(const QString& path);
// A web or mail address (http, https, mailto) typed in place of a path.
bool IsLaunchAddress(const QString& path);

enum class KeyProgramCheck {
    Ok,
    NotAProgram,  // no executable file there
    TooLong,      // the full path is longer than a key's buffer keeps (520 characters)
};
// The check of a program for a key's "Launch Program": an existing executable file; on Ok, path
// becomes its absolute path (a cut path would name another file, or none).
KeyProgramCheck CheckKeyProgramPath(QString& path);
