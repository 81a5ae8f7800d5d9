#include "platform/files/user_files.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

struct Notices {
    std::set<std::filesystem::path> heldBack;
    std::set<std::pair<UserFileNotice, std::filesystem::path>> told;
    std::vector<std::pair<UserFileNotice, std::filesystem::path>> waiting;
    std::function<void(UserFileNotice, const std::filesystem::path&)> handler;
};

// The files of one process are one set: every store of the program meets the same user files.
Notices& notices()
{
    static Notices state;
    return state;
}

std::filesystem::path normal(const std::filesystem::path& path)
{
    return path.lexically_normal();
}

void tell(UserFileNotice notice, const std::filesystem::path& path)
{
    Notices& n = notices();
    if (!n.told.insert({notice, path}).second)
        return;
    if (n.handler)
        n.handler(notice, path);
    else
        n.waiting.emplace_back(notice, path);
}

}  // namespace

UserFileBytes ReadUserFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    UserFileBytes result;
    // Non-blocking, so that a FIFO in place of the file cannot hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.status = errno == ENOENT || errno == ENOTDIR ? UserFileRead::Missing : UserFileRead::Unreadable;
    } else {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            result.status = UserFileRead::Unreadable;
        } else if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
            result.status = UserFileRead::TooLarge;
        } else {
            result.status = UserFileRead::Read;
            std::uint8_t chunk[16384];
            for (;;) {
                const ssize_t got = ::read(fd, chunk, sizeof chunk);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    result.status = UserFileRead::Unreadable;
                    break;
                }
                if (got == 0)
                    break;
                // The file may grow meanwhile: never more than maxBytes are kept.
                if (result.bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
                    result.status = UserFileRead::TooLarge;
                    break;
                }
                result.bytes.insert(result.bytes.end(), chunk, chunk + got);
            }
        }
        ::close(fd);
    }
    if (result.status != UserFileRead::Read)
        result.bytes.clear();
    if (result.status == UserFileRead::Unreadable) {
        notices().heldBack.insert(normal(path));
        tell(UserFileNotice::Unreadable, normal(path));
    }
    return result;
}

bool IsUserFileHeldBack(const std::filesystem::path& path)
{
    const Notices& n = notices();
    return !n.heldBack.empty() && n.heldBack.count(normal(path)) != 0;
}

bool CheckUserFolderWritable(const std::filesystem::path& folder)
{
    struct stat info {};
    const bool usable = ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(folder.c_str(), W_OK | X_OK) == 0;
    if (!usable)
        tell(UserFileNotice::FolderUnwritable, normal(folder));
    return usable;
}

void SetUserFileNoticeHandler(std::function<void(UserFileNotice, const std::filesystem::path&)> handler)
{
    Notices& n = notices();
    n.handler = std::move(handler);
    if (!n.handler)
        return;
    auto waiting = std::move(n.waiting);
    n.waiting.clear();
    for (const auto& [notice, path] : waiting)
        n.handler(notice, path);
}
