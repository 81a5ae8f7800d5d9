// Single instance per user: a lock file stands for the named semaphore (it exists while a process
// holds it) and a Unix-domain socket beside it stands for the running instance's main window,
// through which a second instance posts one window message (number, wParam, lParam).
//
// Both live in the user's runtime folder: $XDG_RUNTIME_DIR, or, when that is unset or not private,
// /tmp/qtx-k27-<uid>, made 0700 and used only when it is a real folder of this user that no one
// else may enter (never through a link). The receiver accepts a message only from a peer of the same user id,
// only for the instance messages, and only with the instance key and magic; anything else is
// dropped and logged. A valid message is answered with one byte: taken, or busy (refused).
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

namespace ipc {

// The user's runtime folder with a trailing '/', or nullopt when no safe one can be had (then
// refusal, when given, says why: the folder, and that it is a link, another user's, or open to
// others; then, as a sentence of its own, what the user can do about it).
std::optional<std::string> RuntimeFolder(std::string* refusal = nullptr);
// The folder used without a private $XDG_RUNTIME_DIR: /tmp/qtx-k27-<uid>, without a trailing '/'.
std::string FallbackRuntimeFolder();

// The wire form of a posted message: three little-endian 32-bit words.
struct InstanceMessage {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
};
inline constexpr std::size_t kInstanceMessageSize = 12;
void EncodeMessage(const InstanceMessage& m, std::uint8_t out[kInstanceMessageSize]);
InstanceMessage DecodeMessage(const std::uint8_t in[kInstanceMessageSize]);

// Whether a received message is one the instance protocol allows: UM_CLOSE_INSTANCE with
// INSTANCE_KEY or INSTANCE_KEY_PURGE, or UM_SHOW_MAIN with INSTANCE_KEY; lParam INSTANCE_MAGIC.
bool IsValidInstanceMessage(const InstanceMessage& m);

// The named semaphore: created by the first process, seen as existing by every later one.
class InstanceSemaphore {
public:
    // Refused: there is no private runtime folder to hold it (see RuntimeFolder and refusal()).
    enum class Result { Created, AlreadyExists, Failed, Refused };

    InstanceSemaphore() = default;
    ~InstanceSemaphore();
    InstanceSemaphore(const InstanceSemaphore&) = delete;
    InstanceSemaphore& operator=(const InstanceSemaphore&) = delete;

    Result Create(const std::string& name);
    void Close();
    bool IsHeld() const { return fd >= 0; }
    // Why the last Create gave Refused.
    const std::string& refusal() const { return refusal_; }
    // Who holds it, for the messages of those who find it taken: replaces the lock file's text
    // (one line, "<program> <pid>") while this process holds it.
    bool SetHolder(const std::string& program);
    // The holder line of semaphore `name`, empty when there is none.
    static std::string ReadHolder(const std::string& name);

private:
    int fd = -1;
    std::string refusal_;
};

// The running instance, as found by a second one.
struct PeerInstance {
    int socketFd = -1;
    pid_t pid = 0;
};

// Connects to the instance named `name`; nullopt when none is listening (or the listener belongs
// to another user).
std::optional<PeerInstance> FindInstance(const std::string& name);
// The receiver's one-byte answer to a message: taken (it acts on it), or busy (it cannot act on
// it now and will not later). Nothing comes from a receiver that ends or hangs meanwhile.
enum class InstanceReply : std::uint8_t { None = 0, Taken = 1, Busy = 2 };

// Sends one message and closes the connection without waiting for the receiver.
bool PostInstanceMessage(PeerInstance& peer, const InstanceMessage& message);
// Sends one message, then waits up to `replyMs` for the receiver's answer and closes the
// connection; None when the sending failed or no answer came.
InstanceReply SendInstanceMessage(PeerInstance& peer, const InstanceMessage& message, int replyMs);

// Outcome of waiting for a process to end.
enum class WaitResult { Ended, Timeout, Failed };
struct ProcessHandle {
    int pidFd = -1;  // -1 with a pid: a kernel without process handles, waited for by polling
    pid_t pid = 0;
    ~ProcessHandle();
};
// Opens the process for waiting and termination; false (errno set) when it cannot.
bool OpenProcess(pid_t pid, ProcessHandle& handle);
WaitResult WaitForProcess(ProcessHandle& handle, int timeoutMs);
bool TerminateProcess(ProcessHandle& handle);

// The receiving side, listening while the main window can be found.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening under `name`; a socket file left by a process that died is replaced (the
    // caller holds the semaphore, so no other instance owns it).
    bool Listen(const std::string& name);
    void Close();
    bool IsListening() const { return listenFd >= 0; }
    // Asked for every valid message before it is taken: true answers Busy and drops it.
    void SetBusyCheck(std::function<bool(const InstanceMessage&)> check) { busyCheck = std::move(check); }

signals:
    // A valid instance message from a process of this user.
    void messageReceived(quint32 message, quint32 wParam, quint32 lParam);

private:
    void acceptConnections();
    void readConnection(int fd);
    void dropConnection(int fd);

    struct Connection {
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> deadline;
        std::string received;
    };

    std::function<bool(const InstanceMessage&)> busyCheck;
    int listenFd = -1;
    std::string socketPath;
    unsigned long long socketInode = 0;
    std::unique_ptr<QSocketNotifier> listenNotifier;
    std::map<int, Connection> connections;
};

}  // namespace ipc
