#include "platform/files/atomic_file.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closing twice is harmless: the second call finds -1 and returns true. WriteFileAtomically
    // relies on this in its failure path.
    bool close()
    {
        if (fd_ < 0)
            return true;
        const int result = ::close(fd_);
        // Cleared even when close fails, because Linux has released the number by then and another
        // thread may already have been given it.
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// One write may take only part of the data, so the loop advances by what was taken: of 10 bytes
// with 4 written, 6 remain. An interrupted call is repeated.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kRandomLength = 8;
constexpr std::string_view kRandomDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string randomSuffix()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string suffix(kRandomLength, '0');
    for (char& c : suffix)
        c = kRandomDigits[generator() % kRandomDigits.size()];
    return suffix;
}

// Creates a new temporary file beside target, named "." + file name + ".tmp-" + the writer's pid
// + "-" + 8 random characters; the mode is filtered by the umask as usual.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& tempPath)
{
    const std::filesystem::path folder = target.parent_path();
    const std::string base = "." + target.filename().string() + std::string(kTempMark) + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 32; ++attempt) {
        tempPath = folder / (base + randomSuffix());
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The writer's pid when name is a temporary file name of createTemporary for a file named target
// (any name when target is empty); 0 when it is not.
pid_t temporaryWriter(std::string_view name, std::string_view target)
{
    if (name.size() < 2 || name[0] != '.')
        return 0;
    const std::size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark < 2)
        return 0;
    if (!target.empty() && name.substr(1, mark - 1) != target)
        return 0;
    std::string_view rest = name.substr(mark + kTempMark.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || rest[0] == '0')
        return 0;
    pid_t pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    const std::string_view random = rest.substr(dash + 1);
    if (random.size() != kRandomLength || random.find_first_not_of(kRandomDigits) != std::string_view::npos)
        return 0;
    return pid;
}

}  // namespace

void SyncFolder(const std::filesystem::path& folder)
{
    // A bare file name has an empty parent path, which means the current folder.
    const FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

std::optional<FileStamp> StampOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::uint64_t(info.st_size),
                     ns(info.st_mtim), ns(info.st_ctim)};
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         FolderSync folderSync)
{
    if (path.empty() || !path.has_filename())
        return false;

    std::filesystem::path tempPath;
    FileDescriptor temp(createTemporary(path, tempPath));
    if (!temp.valid())
        return false;

    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(temp.get(), old.st_mode & 07777);

    // The order matters: the data must be on disk before the rename makes it visible under the
    // real name, and && stops at the first failure, so the old file is replaced only by a complete
    // one.
    const bool ok = writeAll(temp.get(), bytes.data(), bytes.size()) && ::fsync(temp.get()) == 0
        && temp.close() && ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        temp.close();
        ::unlink(tempPath.c_str());
        return false;
    }
    if (folderSync == FolderSync::Now)
        SyncFolder(path.parent_path());
    return true;
}

std::string DescribeReadFailure(ReadFailure failure, std::size_t maxBytes)
{
    switch (failure) {
    case ReadFailure::None: return "read";
    case ReadFailure::Missing: return "not found";
    case ReadFailure::NotRegularFile: return "not a regular file";
    case ReadFailure::TooLarge:
        if (maxBytes >= (1u << 20) && maxBytes % (1u << 20) == 0)
            return "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return "larger than " + std::to_string(maxBytes) + " bytes";
    case ReadFailure::Unreadable: break;
    }
    return "cannot be read";
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes, ReadFailure* failure)
{
    ReadFailure ignored;
    ReadFailure& why = failure ? *failure : ignored;
    why = ReadFailure::None;
    // Non-blocking open so that a FIFO in place of a file cannot hang the reader.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        why = errno == ENOENT || errno == ENOTDIR ? ReadFailure::Missing : ReadFailure::Unreadable;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        why = ReadFailure::Unreadable;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        why = ReadFailure::NotRegularFile;
        return std::nullopt;
    }

    std::vector<std::uint8_t> bytes;
    const auto statSize = static_cast<std::uint64_t>(info.st_size);
    if (statSize > maxBytes) {
        why = ReadFailure::TooLarge;
        return std::nullopt;
    }
    bytes.reserve(static_cast<std::size_t>(statSize));

    // Read until end of file, never keeping more than maxBytes (the file may grow meanwhile).
    std::uint8_t chunk[16384];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            why = ReadFailure::Unreadable;
            return std::nullopt;
        }
        if (got == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            why = ReadFailure::TooLarge;
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

int RemoveLeftoverTemporaries(const std::filesystem::path& folder, const std::string& fileName)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = temporaryWriter(entry->d_name, fileName);
        if (writer <= 0 || writer == getpid())
            continue;
        // Its writer must be gone: a live process (ours or not) may still rename it into place.
        if (::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
