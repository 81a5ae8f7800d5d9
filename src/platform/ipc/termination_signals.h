// The signals that ask a process to end (SIGTERM from the session or `kill`, SIGINT from a
// terminal), turned into a Qt signal on the GUI thread: the handler only writes the signal's
// number into a pipe, and the event loop reads it, so that the program ends through its own
// exit path (its files saved, its socket removed) and not inside the handler.
#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace ipc {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Takes over SIGTERM and SIGINT for this process; only one object may do so at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~TerminationSignals() override;

    bool IsActive() const { return active; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> notifier;
    bool active = false;
};

}  // namespace ipc
