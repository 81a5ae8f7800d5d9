// The system-wide keyboard seen through the X server's RECORD extension: every
// key press and release of the display, whatever window has the focus, as the X
// key code and the server time. A reader thread of its own waits on a data
// connection of its own (the one that enables the record context); a second
// connection, used from the owner's thread, creates, disables and frees the
// context. The events reach the owner's thread as queued signals, never after
// Stop().
//
// The recorder only listens: it does not keep keys from other windows (a
// keyboard grab does).
#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>

class KeyboardRecorder : public QObject {
    Q_OBJECT
public:
    // Records the display named by DISPLAY, or displayName when given.
    explicit KeyboardRecorder(QByteArray displayName = {}, QObject* parent = nullptr);
    ~KeyboardRecorder() override;

    // Whether the display can be reached and offers the RECORD extension.
    static bool IsAvailable(const QByteArray& displayName = {});

    // Connects, enables a record context for key presses and releases and starts
    // the reader; false (and nothing running) when the display cannot be reached
    // or has no RECORD extension. True at once when already running.
    bool Start();
    // Disables the context, ends the reader and closes both connections; returns
    // promptly, also when the X server has gone away. Nothing is reported after
    // it.
    void Stop();
    bool IsRunning() const { return session != nullptr; }

signals:
    // A key press (down) or release of X key code keycode at the X server's time
    // in ms.
    void keyEvent(int keycode, bool down, std::uint32_t time);
    // The reader ended on its own (the X server went away or broke the
    // connection); the recorder has stopped.
    void failed();

private:
    struct Session;
    void readerEnded(std::uint64_t forSession);

    QByteArray displayName;
    std::unique_ptr<Session> session;
    std::uint64_t sessionNumber = 0;
};
