// Sends raw bytes to an instance socket, as any local process could: used by the tests to check
// what the running instance accepts. Plain POSIX, so it also runs under another user id.
//   instance_sender <socket> <message> <wParam> <lParam>   (numbers in C notation)
//   instance_sender <socket> --short                        (5 bytes, then close)
// Exit codes: 0 sent, 3 no connection, 4 the receiver closed before taking the bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 3;
    }
    std::uint8_t bytes[12] = {};
    std::size_t length = sizeof bytes;
    if (std::strcmp(argv[2], "--short") == 0) {
        length = 5;
    } else if (argc == 5) {
        for (int word = 0; word < 3; ++word) {
            const auto value = static_cast<std::uint32_t>(std::strtoul(argv[2 + word], nullptr, 0));
            for (int i = 0; i < 4; ++i)
                bytes[4 * word + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    } else {
        return 2;
    }
    // The receiver may close at once (a refused peer): that is a refused write, not a crash.
    const bool ok = send(fd, bytes, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
    close(fd);
    return ok ? 0 : 4;
}
