#include "sway_ipc.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSwayIpc, "qtx.wayland")

namespace {

constexpr std::array<char, 6> kMagic{'i', '3', '-', 'i', 'p', 'c'};
constexpr int kHeaderSize = 14;  // magic, u32 payload length, u32 message type (host order)
constexpr quint32 kMaxReply = 64u << 20;
constexpr auto kTimeout = std::chrono::milliseconds(2000);

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

using Clock = std::chrono::steady_clock;

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left.count()));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// Sends (write) or receives the whole buffer before the deadline.
bool transferAll(int fd, char* data, size_t size, bool write, Clock::time_point deadline)
{
    while (size > 0) {
        if (!waitFor(fd, write ? POLLOUT : POLLIN, deadline))
            return false;
        const ssize_t n = write ? ::send(fd, data, size, MSG_NOSIGNAL) : ::recv(fd, data, size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

QString SwayIpc::socketPath()
{
    QString path = qEnvironmentVariable("SWAYSOCK");
    if (path.isEmpty())
        path = qEnvironmentVariable("I3SOCK");
    return path;
}

bool SwayIpc::available()
{
    return !socketPath().isEmpty() && SwayIpc().request(Message::GetVersion).has_value();
}

SwayIpc::SwayIpc(QString path) : path_(std::move(path)) {}

std::optional<QJsonDocument> SwayIpc::request(Message type, const QByteArray& payload) const
{
    const QByteArray path = path_.toLocal8Bit();
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return std::nullopt;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        qCDebug(lcSwayIpc) << "sway IPC: cannot connect to" << path_ << std::strerror(errno);
        return std::nullopt;
    }
    const auto deadline = Clock::now() + kTimeout;

    QByteArray message(kHeaderSize, '\0');
    std::memcpy(message.data(), kMagic.data(), kMagic.size());
    const quint32 length = quint32(payload.size());
    const quint32 code = quint32(type);
    std::memcpy(message.data() + 6, &length, 4);
    std::memcpy(message.data() + 10, &code, 4);
    message += payload;
    if (!transferAll(fd.get(), message.data(), size_t(message.size()), true, deadline))
        return std::nullopt;

    std::array<char, kHeaderSize> header{};
    if (!transferAll(fd.get(), header.data(), header.size(), false, deadline))
        return std::nullopt;
    quint32 replyLength = 0;
    quint32 replyType = 0;
    std::memcpy(&replyLength, header.data() + 6, 4);
    std::memcpy(&replyType, header.data() + 10, 4);
    if (std::memcmp(header.data(), kMagic.data(), kMagic.size()) != 0 || replyType != code ||
        replyLength > kMaxReply)
        return std::nullopt;
    QByteArray reply(qsizetype(replyLength), '\0');
    if (!transferAll(fd.get(), reply.data(), size_t(reply.size()), false, deadline))
        return std::nullopt;
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

bool SwayIpc::runCommand(const QString& command) const
{
    const auto reply = request(Message::RunCommand, command.toUtf8());
    if (!reply || !reply->isArray() || reply->array().isEmpty())
        return false;
    for (const QJsonValue& result : reply->array()) {
        if (!result.toObject().value(QLatin1String("success")).toBool()) {
            qCDebug(lcSwayIpc) << "sway IPC:" << command << "failed:"
                               << result.toObject().value(QLatin1String("error")).toString();
            return false;
        }
    }
    return true;
}
