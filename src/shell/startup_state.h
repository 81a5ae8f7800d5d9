// The start-up state that the main window's unit keeps for the whole process: set by the command
// line and the start-up steps, read by the shell everywhere.
#pragma once

#include <QString>

struct StartUpState {
    bool demoMode = false;            // "Demo": every model works without hardware
    bool showOnFirstArrival = true;   // cleared by "Hide" and after the first arrival
    bool purgeOnExit = false;         // delete user data when the main window is destroyed
    bool mainInitialised = false;     // the main window's construction finished after a start-up
    bool startupDone = false;         // the post-window start ran; device events count from now
    QString programFolder;            // folder of the executable, with trailing '/'
    QString applicationTitle;         // title of the application (message boxes)
};

// The main-window caption a second instance looks for, and the name of the instance semaphore.
inline constexpr char kInstanceName[] = "QTX K27 Gaming Software Semaphore";
// Application title and tray hint.
// The product's name, at the end of every window title, and the main window's own title.
inline constexpr char kProductName[] = "QTX-K27";
inline constexpr char kMainWindowTitle[] = "K27 Gaming Mouse";
inline constexpr char kApplicationTitle[] = "zOrka Vantor 480 Ruvavuve";
