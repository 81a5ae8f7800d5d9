#include "platform/files/user_files.h"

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
    if (auto bytes = ReadFileBytes(path, maxBytes, &result.failure))
        result.bytes = std::move(*bytes);
    if (result.heldBack()) {
        notices().heldBack.insert(normal(path));
        tell(UserFileNotice::Unreadable, normal(path));
    } else {
        // Mended meanwhile (or removed): what is read now is the store's again, and is saved.
        notices().heldBack.erase(normal(path));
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

void ReportUserFolderPassedOver(const std::filesystem::path& folder)
{
    tell(UserFileNotice::FolderPassedOver, normal(folder));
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
