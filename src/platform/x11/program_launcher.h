// Opening what a mouse key's "Launch Program" function names, like the desktop would: an
// executable file is started on its own (detached, no shell, the path as the program itself with
// no arguments, its folder as working folder); anything else (a document, a folder, a web
// address) goes to the desktop's handler for its type.
#pragma once

#include "platform/files/launch_path.h"

#include <QString>

// Starts or opens path; false when nothing could be started or opened. Failures are silent to
// the user (only logged).
bool LaunchProgram(const QString& path);
