// The fixed start-up messages ("...!!"): a plain message box with the application title when a
// display is there, and always a line on standard error.
#pragma once

#include <QString>

// Whether message boxes can be shown (a real display, not the off-screen platform).
bool HasDisplay();
void ShowStartupMessage(const QString& title, const QString& text);
