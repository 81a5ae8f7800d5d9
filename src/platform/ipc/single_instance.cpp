#include "platform/ipc/single_instance.h"

#include "platform/ui/window_message.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcIpc, "qtx.ipc")

namespace ipc {

namespace {

// Used twice: as the listen backlog and as the limit on accepted connections still waiting for
// their bytes.
constexpr int kMaxPendingConnections = 8;
// Runs from accept and is not restarted by partial data, so a peer that sends byte by byte still
// gets one second in total.
constexpr int kReadDeadlineMs = 1000;

// Opens the folder at path (no trailing '/'; a link at its last step is followed only when
// followLink) and checks the opened folder itself: a directory of this user that no one else may
// enter (mode 0700; a folder this process has just made gets that mode, whatever the umask took
// away). The open folder, or -1 with why it was refused.
int openPrivateFolder(const std::string& path, bool followLink, bool justMade, std::string& refusal)
{
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        struct stat st {};
        const bool seen = lstat(path.c_str(), &st) == 0;
        if (!followLink && seen && S_ISLNK(st.st_mode))
            refusal = path + " is a symbolic link";
        else if (seen && st.st_uid != getuid())
            refusal = path + " belongs to user " + std::to_string(st.st_uid);
        else if (error == ENOTDIR)
            refusal = path + " is not a folder";
        else
            refusal = path + ": " + std::strerror(error);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        refusal = path + ": " + std::strerror(errno);
    } else if (st.st_uid != getuid()) {
        refusal = path + " belongs to user " + std::to_string(st.st_uid);
    } else if (justMade && S_ISDIR(st.st_mode) && fchmod(fd, 0700) == 0) {
        return fd;
    } else if ((st.st_mode & 0777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        refusal = path + " has mode " + mode + ", not 0700";
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

// What the user can do about a refused fallback folder: in sticky /tmp only the owner of the
// entry (or an administrator) can remove it.
std::string remedyFor(const std::string& folder)
{
    const std::string useOwn = "set XDG_RUNTIME_DIR to a folder of yours with mode 0700";
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0)
        return "Instead, " + useOwn;
    if (st.st_uid == getuid())
        return "Remove it, or " + useOwn;
    return "Only its owner (user " + std::to_string(st.st_uid) + ") or an administrator can remove it; until then, "
        + useOwn;
}

std::string withoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool socketAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Leaves room for the terminating zero that the memset supplies: with Linux's 108-byte
    // sun_path, 107 bytes pass and 108 are refused rather than cut to another file's name.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Works out the folder anew on each call, so two processes meet only if both arrive at the same
// one. In "/run/user/1000/" the name "app" gives "/run/user/1000/app.lock" for the lock and, with
// an empty suffix, "/run/user/1000/app" for the socket.
std::optional<std::string> pathFor(const std::string& name, const char* suffix)
{
    const std::optional<std::string> folder = RuntimeFolder();
    if (!folder)
        return std::nullopt;
    return *folder + name + suffix;
}

// The kernel fills these in, not the peer's data. On an accepted socket they describe the
// connecting process, on a connected one the process that called listen, which is how FindInstance
// learns the pid.
bool peerCredentials(int fd, ucred& credentials)
{
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
        && length == sizeof credentials;
}

// Lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
void putLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getLe32(const std::uint8_t* p)
{
    // The top byte is cast before its shift because 0x80 or more, shifted by 24, does not fit a
    // signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::string FallbackRuntimeFolder()
{
    return "/tmp/qtx-k27-" + std::to_string(getuid());
}

std::optional<std::string> RuntimeFolder(std::string* refusal)
{
    std::string why;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        // The user's own setting: a link there is the user's choice.
        const std::string folder = withoutSlash(runtime);
        if (const int fd = openPrivateFolder(folder, true, false, why); fd >= 0) {
            close(fd);
            return folder + "/";
        }
        qCWarning(lcIpc).noquote() << "XDG_RUNTIME_DIR is not a private folder of this user:" << why.c_str();
    }
    // A fixed name in a folder everyone may write to: another user may have put anything there
    // first, so the folder is made without following links and checked once it is open (a
    // sticky /tmp lets no one else rename or remove it after that).
    const std::string folder = FallbackRuntimeFolder();
    const bool created = mkdir(folder.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) {
        why = folder + ": " + std::strerror(errno);
    } else {
        if (const int fd = openPrivateFolder(folder, false, created, why); fd >= 0) {
            close(fd);
            return folder + "/";
        }
    }
    qCWarning(lcIpc).noquote() << "runtime folder refused:" << why.c_str();
    if (refusal)
        *refusal = why + ". " + remedyFor(folder);
    return std::nullopt;
}

void EncodeMessage(const InstanceMessage& m, std::uint8_t out[kInstanceMessageSize])
{
    putLe32(out, m.message);
    putLe32(out + 4, m.wParam);
    putLe32(out + 8, m.lParam);
}

InstanceMessage DecodeMessage(const std::uint8_t in[kInstanceMessageSize])
{
    return {getLe32(in), getLe32(in + 4), getLe32(in + 8)};
}

bool IsValidInstanceMessage(const InstanceMessage& m)
{
    if (m.lParam != INSTANCE_MAGIC)
        return false;
    if (m.message == UM_CLOSE_INSTANCE)
        return m.wParam == INSTANCE_KEY || m.wParam == INSTANCE_KEY_PURGE;
    if (m.message == UM_SHOW_MAIN)
        return m.wParam == INSTANCE_KEY;
    return false;
}

// ---- semaphore ------------------------------------------------------------------------------------

InstanceSemaphore::~InstanceSemaphore()
{
    Close();
}

InstanceSemaphore::Result InstanceSemaphore::Create(const std::string& name)
{
    Close();
    refusal_.clear();
    const std::optional<std::string> folder = RuntimeFolder(&refusal_);
    if (!folder)
        return Result::Refused;
    const std::string path = *folder + name + ".lock";
    const int lockFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0) {
        qCWarning(lcIpc) << "cannot open" << path.c_str() << std::strerror(errno);
        return Result::Failed;
    }
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lockFd);
        if (error == EWOULDBLOCK)
            return Result::AlreadyExists;
        qCWarning(lcIpc) << "cannot lock" << path.c_str() << std::strerror(error);
        return Result::Failed;
    }
    fd = lockFd;
    return Result::Created;
}

bool InstanceSemaphore::SetHolder(const std::string& program)
{
    if (fd < 0)
        return false;
    const std::string line = program + " " + std::to_string(getpid()) + "\n";
    // Emptied first so that a shorter line leaves no tail of a longer one. A reader arriving
    // before the write below finds no text and gets an empty string.
    if (ftruncate(fd, 0) != 0)
        return false;
    return pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

// Takes no lock, so it works while another process holds it, and opens without O_CREAT, so asking
// creates no file. At most 127 bytes are read, and the text is cut at the first newline.
std::string InstanceSemaphore::ReadHolder(const std::string& name)
{
    const std::optional<std::string> path = pathFor(name, ".lock");
    if (!path)
        return {};
    const int lockFd = open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lockFd < 0)
        return {};
    char buffer[128] = {};
    const ssize_t n = read(lockFd, buffer, sizeof buffer - 1);
    close(lockFd);
    if (n <= 0)
        return {};
    std::string line(buffer, static_cast<std::size_t>(n));
    const std::size_t end = line.find('\n');
    if (end != std::string::npos)
        line.resize(end);
    return line;
}

// Unlinking the file here could let one process lock the removed file while another creates and
// locks a new one under the same name.
void InstanceSemaphore::Close()
{
    if (fd >= 0) {
        close(fd);  // releases the lock; the file stays for the next process
        fd = -1;
    }
}

// ---- second instance --------------------------------------------------------------------------------

std::optional<PeerInstance> FindInstance(const std::string& name)
{
    const std::optional<std::string> path = pathFor(name, "");
    sockaddr_un address;
    if (!path || !socketAddress(*path, address))
        return std::nullopt;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    // A socket file whose process has died refuses the connection, so a leftover file counts as no
    // instance.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return std::nullopt;
    }
    ucred credentials {};
    if (!peerCredentials(fd, credentials) || credentials.uid != getuid()) {
        qCWarning(lcIpc) << "instance socket is held by another user; not talking to it";
        close(fd);
        return std::nullopt;
    }
    // The caller now owns the descriptor: PostInstanceMessage closes it, and a caller that posts
    // nothing has to close it itself.
    return PeerInstance{fd, credentials.pid};
}

namespace {

bool sendMessage(PeerInstance& peer, const InstanceMessage& message)
{
    if (peer.socketFd < 0)
        return false;
    std::uint8_t bytes[kInstanceMessageSize];
    EncodeMessage(message, bytes);
    std::size_t sent = 0;
    while (sent < sizeof bytes) {
        const ssize_t n = send(peer.socketFd, bytes + sent, sizeof bytes - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    return sent == sizeof bytes;
}

void closePeer(PeerInstance& peer)
{
    if (peer.socketFd >= 0)
        close(peer.socketFd);
    peer.socketFd = -1;
}

}  // namespace

bool PostInstanceMessage(PeerInstance& peer, const InstanceMessage& message)
{
    const bool sent = sendMessage(peer, message);
    closePeer(peer);
    return sent;
}

InstanceReply SendInstanceMessage(PeerInstance& peer, const InstanceMessage& message, int replyMs)
{
    InstanceReply reply = InstanceReply::None;
    if (sendMessage(peer, message)) {
        pollfd p {peer.socketFd, POLLIN, 0};
        int n = 0;
        do
            n = poll(&p, 1, replyMs);
        while (n < 0 && errno == EINTR);
        std::uint8_t byte = 0;
        if (n > 0 && recv(peer.socketFd, &byte, 1, MSG_DONTWAIT) == 1
            && (byte == std::uint8_t(InstanceReply::Taken) || byte == std::uint8_t(InstanceReply::Busy)))
            reply = InstanceReply(byte);
    }
    closePeer(peer);
    return reply;
}

ProcessHandle::~ProcessHandle()
{
    if (pidFd >= 0)
        close(pidFd);
}

bool OpenProcess(pid_t pid, ProcessHandle& handle)
{
    // For kill, 0 and negative numbers mean process groups or all processes, so they must not
    // reach the fallback or TerminateProcess.
    if (pid <= 0) {
        errno = ESRCH;
        return false;
    }
    // The descriptor stays tied to this process, so a later reuse of the pid cannot redirect the
    // wait or the signal.
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0) {
        // Kernels without process handles: fall back to the pid itself.
        if (errno != ENOSYS || kill(pid, 0) != 0)
            return false;
        handle.pid = pid;
        return true;
    }
    handle.pidFd = static_cast<int>(fd);
    handle.pid = pid;
    return true;
}

namespace {

// Whether `pid` is gone or only a zombie waiting for its parent.
bool processEnded(pid_t pid)
{
    // Signal 0 only tests for existence. An error other than ESRCH, such as EPERM, means that the
    // process is still there.
    if (kill(pid, 0) != 0)
        return errno == ESRCH;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = std::fopen(path, "r");
    if (!file)
        return true;
    char state = 0;
    // Skips the pid and the name in parentheses: "4242 (app) Z 1" yields 'Z', a zombie, which kill
    // above still reports as existing.
    const int read = std::fscanf(file, "%*d (%*[^)]) %c", &state);
    std::fclose(file);
    return read == 1 && (state == 'Z' || state == 'X');
}

}  // namespace

WaitResult WaitForProcess(ProcessHandle& handle, int timeoutMs)
{
    if (handle.pidFd < 0) {
        if (handle.pid <= 0) {
            errno = EBADF;
            return WaitResult::Failed;
        }
        // Checks before it sleeps, so a timeout of 0 still looks once. A timeout of 50 checks at
        // 0, 20, 40 and 60 ms and then gives up.
        for (int waited = 0;; waited += 20) {
            if (processEnded(handle.pid))
                return WaitResult::Ended;
            if (waited >= timeoutMs)
                return WaitResult::Timeout;
            usleep(20 * 1000);
        }
    }
    // A process descriptor becomes readable when the process ends, even before its parent has
    // collected it, which matches the zombie rule of the polling branch.
    pollfd p {handle.pidFd, POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMs);
        if (n > 0)
            return WaitResult::Ended;
        if (n == 0)
            return WaitResult::Timeout;
        if (errno != EINTR)
            return WaitResult::Failed;
    }
}

// True means that the signal was sent; the process may still be ending, and WaitForProcess tells
// when it has.
bool TerminateProcess(ProcessHandle& handle)
{
    if (handle.pidFd < 0)
        return handle.pid > 0 && kill(handle.pid, SIGKILL) == 0;
    return syscall(SYS_pidfd_send_signal, handle.pidFd, SIGKILL, nullptr, 0) == 0;
}

// ---- receiving side ---------------------------------------------------------------------------------

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer()
{
    Close();
}

bool InstanceServer::Listen(const std::string& name)
{
    Close();
    const std::optional<std::string> path = pathFor(name, "");
    sockaddr_un address;
    if (!path || !socketAddress(*path, address)) {
        qCWarning(lcIpc) << "no usable path for the instance socket";
        return false;
    }
    // Non-blocking, because acceptConnections calls accept until it fails; a blocking socket would
    // stall the event loop there.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A socket file that is still there was left by an instance that died.
    struct stat st {};
    // bind fails on an existing path, so the old file has to go first; anything that is not a
    // socket is left alone.
    if (lstat(path->c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        unlink(path->c_str());
    // bind creates the file with the umask applied, so this gives access to the owner alone. The
    // mask belongs to the whole process and is put back at once.
    const mode_t oldMask = umask(0077);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    umask(oldMask);
    if (bound != 0 || listen(fd, kMaxPendingConnections) != 0) {
        qCWarning(lcIpc) << "cannot listen on" << path->c_str() << std::strerror(errno);
        close(fd);
        return false;
    }
    // Remembered so that Close can tell this socket file from one that another process has since
    // put at the same path.
    if (lstat(path->c_str(), &st) == 0)
        socketInode = st.st_ino;
    listenFd = fd;
    socketPath = *path;
    listenNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(listenNotifier.get(), &QSocketNotifier::activated, this,
            [this] { acceptConnections(); });
    return true;
}

void InstanceServer::Close()
{
    while (!connections.empty())
        dropConnection(connections.begin()->first);
    listenNotifier.reset();
    if (listenFd >= 0) {
        // Remove the socket file only while it is still ours.
        struct stat st {};
        if (lstat(socketPath.c_str(), &st) == 0 && st.st_ino == socketInode)
            unlink(socketPath.c_str());
        close(listenFd);
        listenFd = -1;
    }
}

void InstanceServer::acceptConnections()
{
    for (;;) {
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred credentials {};
        if (!peerCredentials(fd, credentials) || credentials.uid != getuid()) {
            qCWarning(lcIpc) << "instance message from user" << credentials.uid
                             << "(pid" << credentials.pid << ") dropped";
            close(fd);
            continue;
        }
        if (static_cast<int>(connections.size()) >= kMaxPendingConnections) {
            qCWarning(lcIpc) << "too many pending instance connections; one dropped";
            close(fd);
            continue;
        }
        Connection& c = connections[fd];
        c.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The handlers capture the descriptor number and look the entry up again, so a call for an
        // entry already dropped does nothing.
        connect(c.notifier.get(), &QSocketNotifier::activated, this, [this, fd] { readConnection(fd); });
        c.deadline = std::make_unique<QTimer>();
        c.deadline->setSingleShot(true);
        connect(c.deadline.get(), &QTimer::timeout, this, [this, fd] {
            qCWarning(lcIpc) << "incomplete instance message dropped";
            dropConnection(fd);
        });
        c.deadline->start(kReadDeadlineMs);
    }
}

void InstanceServer::readConnection(int fd)
{
    auto it = connections.find(fd);
    if (it == connections.end())
        return;
    char buffer[kInstanceMessageSize];
    const std::size_t wanted = kInstanceMessageSize - it->second.received.size();
    const ssize_t n = recv(fd, buffer, wanted, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        qCWarning(lcIpc) << "incomplete instance message dropped";
        dropConnection(fd);
        return;
    }
    it->second.received.append(buffer, static_cast<std::size_t>(n));
    if (it->second.received.size() < kInstanceMessageSize)
        return;

    const InstanceMessage m =
        DecodeMessage(reinterpret_cast<const std::uint8_t*>(it->second.received.data()));
    if (!IsValidInstanceMessage(m)) {
        dropConnection(fd);
        qCWarning(lcIpc).nospace() << "instance message 0x" << Qt::hex << m.message << " (0x"
                                   << m.wParam << ", 0x" << m.lParam << ") dropped";
        return;
    }
    // The sender learns whether the message is taken (a sender that does not wait for the answer
    // has closed its end: the answer goes nowhere).
    const bool busy = busyCheck && busyCheck(m);
    const std::uint8_t answer = std::uint8_t(busy ? InstanceReply::Busy : InstanceReply::Taken);
    (void)send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    dropConnection(fd);
    if (busy) {
        qCInfo(lcIpc).nospace() << "instance message 0x" << Qt::hex << m.message << " refused: busy";
        return;
    }
    emit messageReceived(m.message, m.wParam, m.lParam);
}

void InstanceServer::dropConnection(int fd)
{
    auto it = connections.find(fd);
    if (it == connections.end())
        return;
    // Called from the notifier's or the timer's own signal: delete them later.
    it->second.notifier->setEnabled(false);
    it->second.notifier.release()->deleteLater();
    it->second.deadline->stop();
    it->second.deadline.release()->deleteLater();
    // Erased before the close, since the system may hand the same number to the next accepted
    // connection, which becomes a new key in the map.
    connections.erase(it);
    close(fd);
}

}  // namespace ipc
