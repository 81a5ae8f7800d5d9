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
