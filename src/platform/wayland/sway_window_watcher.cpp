#include "platform/wayland/sway_window_watcher.h"

#include "platform/wayland/sway_ipc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSwayWatch, "qtx.watcher.sway")

namespace {

constexpr char kMagic[] = "i3-ipc";
constexpr int kMagicSize = 6;
constexpr int kHeaderSize = 14;
constexpr std::uint32_t kMaxPayload = 64u << 20;
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kWindowEvent = 0x80000003u;
// Bytes read at a time; a compositor that sends without end must not hold the event loop.
constexpr int kReadChunk = 64 * 1024;

// The socket's peer runs as this user: another user's compositor (or a socket someone else put
// where SWAYSOCK points) is not asked what the user's windows are.
bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

}  // namespace

SwayFrameResult TakeSwayFrame(QByteArray& buffer, SwayFrame& frame)
{
    const int have = int(std::min<qsizetype>(buffer.size(), kMagicSize));
    if (std::memcmp(buffer.constData(), kMagic, std::size_t(have)) != 0)
        return SwayFrameResult::Broken;
    if (buffer.size() < kHeaderSize)
        return SwayFrameResult::Incomplete;
    std::uint32_t length = 0;
    std::memcpy(&length, buffer.constData() + 6, 4);
    std::memcpy(&frame.type, buffer.constData() + 10, 4);
    if (length > kMaxPayload)
        return SwayFrameResult::Broken;
    if (buffer.size() - kHeaderSize < qsizetype(length))
        return SwayFrameResult::Incomplete;
    frame.payload = buffer.mid(kHeaderSize, qsizetype(length));
    buffer.remove(0, kHeaderSize + qsizetype(length));
    return SwayFrameResult::Frame;
}

std::optional<std::int64_t> NewWindowProcess(const QJsonObject& event, bool skipXWayland)
{
    if (event.value(QLatin1String("change")).toString() != QLatin1String("new"))
        return std::nullopt;
    const QJsonObject container = event.value(QLatin1String("container")).toObject();
    if (skipXWayland && container.value(QLatin1String("shell")).toString() == QLatin1String("xwayland"))
        return std::nullopt;
    const QJsonValue pid = container.value(QLatin1String("pid"));
    if (!pid.isDouble())
        return std::nullopt;
    const double value = pid.toDouble();
    if (value < 1 || value > double(INT32_MAX) || value != double(std::int64_t(value)))
        return std::nullopt;
    return std::int64_t(value);
}

SwayWindowWatcher::SwayWindowWatcher(bool skipXWayland, QObject* parent, QString socketPath)
    : DesktopWindowWatcher(parent),
      path_(socketPath.isEmpty() ? SwayIpc::socketPath() : std::move(socketPath)),
      skipXWayland_(skipXWayland)
{
    available_ = !path_.isEmpty() && SwayIpc(path_).request(SwayIpc::Message::GetVersion).has_value();
}

SwayWindowWatcher::~SwayWindowWatcher()
{
    disconnectSocket();
}

void SwayWindowWatcher::SetActive(bool on)
{
    if (!available_ || on == active_)
        return;
    if (on && !subscribe()) {
        disconnectSocket();
        return;
    }
    if (!on)
        disconnectSocket();
    active_ = on;
    qCDebug(lcSwayWatch) << "watching new windows:" << on;
}

bool SwayWindowWatcher::subscribe()
{
    const QByteArray path = path_.toLocal8Bit();
    sockaddr_un address{};
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        qCInfo(lcSwayWatch) << "cannot reach sway's IPC at" << path_ << std::strerror(errno);
        return false;
    }
    if (!peerIsThisUser(fd_)) {
        qCWarning(lcSwayWatch) << "the IPC socket" << path_ << "belongs to another user: not used";
        available_ = false;
        return false;
    }
    const QByteArray payload = QByteArrayLiteral("[\"window\"]");
    QByteArray message(kMagic, kMagicSize);
    const std::uint32_t length = std::uint32_t(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&kSubscribe), 4);
    message += payload;
    if (::send(fd_, message.constData(), std::size_t(message.size()), MSG_NOSIGNAL) != message.size())
        return false;
    buffer_.clear();
    subscribed_ = false;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SwayWindowWatcher::readEvents);
    return true;
}

void SwayWindowWatcher::disconnectSocket()
{
    delete notifier_;
    notifier_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

void SwayWindowWatcher::readEvents()
{
    char chunk[kReadChunk];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    bool broken = n <= 0;
    if (!broken)
        buffer_.append(chunk, qsizetype(n));
    SwayFrame frame;
    while (!broken) {
        const SwayFrameResult result = TakeSwayFrame(buffer_, frame);
        if (result == SwayFrameResult::Incomplete)
            break;
        if (result == SwayFrameResult::Broken) {
            broken = true;
            break;
        }
        const QJsonDocument document = QJsonDocument::fromJson(frame.payload);
        if (frame.type == kSubscribe) {
            subscribed_ = document.object().value(QLatin1String("success")).toBool();
            if (!subscribed_)
                broken = true;
        } else if (frame.type == kWindowEvent && active_) {
            if (const auto pid = NewWindowProcess(document.object(), skipXWayland_)) {
                qCDebug(lcSwayWatch) << "new window of process" << *pid;
                emit windowCreated(*pid);
            }
        }
    }
    if (broken) {
        qCWarning(lcSwayWatch) << "sway's IPC connection ended: switching profiles by program is off on Wayland";
        disconnectSocket();
        active_ = false;
    }
}
