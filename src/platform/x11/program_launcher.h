// Opening what a mouse key's "Launch Program" function names, like the desktop would: an
// executable file, or a program's name found in PATH, is started on its own (detached, no shell,
// the program itself with no arguments, its folder as working folder); anything else (a
// document, a folder, a web address) goes to the desktop's handler for its type.
#pragma once

#include "platform/files/launch_path.h"

#include <QString>

#include <functional>

class QUrl;

// Starts or opens path; false when nothing could be started or opened. Failures are silent to
// the user (only logged).
bool LaunchProgram(const QString& path);

// Hands url to the desktop's opener (xdg-open) and tells done, once, whether it was opened: false
// when there is no opener, it cannot be started, or it ends saying that nothing could open the
// address; true when it ends well, or still runs after a few seconds (it then runs a browser of
// its own, which is left running whatever the program does).
void OpenWithDesktop(const QUrl& url, std::function<void(bool opened)> done);
