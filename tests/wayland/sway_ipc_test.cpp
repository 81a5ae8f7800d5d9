// The sway IPC client against a stand-in socket that answers with crafted replies: only a whole,
// well-formed answer to the message asked is taken; anything else is no reply, in bounded time.
#include "platform/wayland/sway_ipc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Listens on path, takes one message and answers with reply (then closes).
class OneReplyServer {
public:
    OneReplyServer(const std::string& path, std::string reply) : reply_(std::move(reply))
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
        thread_ = std::thread([this] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0)
                return;
            char header[14];
            if (::recv(c, header, sizeof header, MSG_WAITALL) == sizeof header) {
                quint32 length = 0;
                std::memcpy(&length, header + 6, 4);
                std::string payload(length, '\0');
                if (length)
                    ::recv(c, payload.data(), length, MSG_WAITALL);
                ::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            }
            ::close(c);
        });
    }
    ~OneReplyServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string reply_;
    std::thread thread_;
};

std::string frame(const char* magic, quint32 type, const std::string& payload, qint64 claimed = -1)
{
    std::string m(magic, 6);
    const quint32 length = claimed < 0 ? quint32(payload.size()) : quint32(claimed);
    m.append(reinterpret_cast<const char*>(&length), 4);
    m.append(reinterpret_cast<const char*>(&type), 4);
    return m + payload;
}

}  // namespace

TEST(SwayIpc, OnlyAWholeWellFormedAnswerIsTaken)
{
    const quint32 version = quint32(SwayIpc::Message::GetVersion);
    struct Case {
        const char* what;
        std::string reply;
        bool taken;
    };
    const Case cases[] = {
        {"well formed", frame("i3-ipc", version, R"({"major":1})"), true},
        {"another magic", frame("i3-ipx", version, R"({"major":1})"), false},
        {"the answer to another message", frame("i3-ipc", 0, R"({"major":1})"), false},
        {"not JSON", frame("i3-ipc", version, "{major"), false},
        {"shorter than it says", frame("i3-ipc", version, R"({"major":1})", 400), false},
        {"a length beyond any reply", frame("i3-ipc", version, "{}", 0xFFFFFFF0), false},
        {"half a header", std::string("i3-ip"), false},
        {"nothing", std::string(), false},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.filePath(QStringLiteral("s%1").arg(n++)).toStdString();
        OneReplyServer server(path, c.reply);
        ASSERT_TRUE(server.ok());
        const auto reply = SwayIpc(QString::fromStdString(path)).request(SwayIpc::Message::GetVersion);
        EXPECT_EQ(reply.has_value(), c.taken);
    }
}

TEST(SwayIpc, ACommandListSucceedsOnlyWhenEveryCommandDid)
{
    const quint32 run = quint32(SwayIpc::Message::RunCommand);
    struct Case {
        const char* reply;
        bool success;
    };
    for (const Case c : {Case{R"([{"success":true},{"success":true}])", true},
                         Case{R"([{"success":true},{"success":false,"error":"no"}])", false},
                         Case{R"([])", false}, Case{R"({"success":true})", false}}) {
        SCOPED_TRACE(c.reply);
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("s")).toStdString();
        OneReplyServer server(path, frame("i3-ipc", run, c.reply));
        ASSERT_TRUE(server.ok());
        EXPECT_EQ(SwayIpc(QString::fromStdString(path)).runCommand(QStringLiteral("nop; nop")), c.success);
    }
}
