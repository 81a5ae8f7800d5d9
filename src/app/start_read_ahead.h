// Work for the first window that needs no window itself, started on a worker thread as the process
// starts so that it goes on while the toolkit starts: the system's font configuration, then the
// files of the main skin and of the page shown first; and, once the application object is there,
// the tray icon files. Whatever is not there in time is done where it is needed, as it would be
// without the read-ahead (a damaged skin fails the same way).
#pragma once

#include <QString>

#include <future>

class StartReadAhead {
public:
    StartReadAhead();
    // Drops what was read and not used.
    ~StartReadAhead();
    StartReadAhead(const StartReadAhead&) = delete;
    StartReadAhead& operator=(const StartReadAhead&) = delete;

    // Call once the application object exists, before the first window is made: waits for the
    // font configuration and starts reading the tray icons.
    void applicationStarted();

private:
    std::future<void> fonts_;
    QString programFolder_, skinsFolder_;
};

// Waits for the read-ahead threads to end, keeping the skins they read for LoadSkin and dropping
// the tray icons not taken. Call it before anything that may fork: the session bus (libdbus starts
// one by forking when there is none; the tray and, through the accessibility bridge, the first
// message box look for it). A thread inside a file call while the process forks can leave the
// child waiting for ever on a lock of an LD_PRELOAD wrapper (umockdev's, under the simulator).
void EndStartReadAhead();
