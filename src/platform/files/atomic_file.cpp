#include "platform/files/atomic_file.h"

#include "platform/files/user_files.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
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
    bool close()
    {
        if (fd_ < 0)
            return true;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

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

std::string randomSuffix()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(8, '0');
    for (char& c : suffix)
        c = kDigits[generator() % (sizeof(kDigits) - 1)];
    return suffix;
}

// Creates a new temporary file beside target; the mode is filtered by the umask as usual.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& tempPath)
{
    const std::filesystem::path folder = target.parent_path();
    const std::string base = "." + target.filename().string() + ".tmp-";
    for (int attempt = 0; attempt < 32; ++attempt) {
        tempPath = folder / (base + randomSuffix());
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

}  // namespace

void SyncFolder(const std::filesystem::path& folder)
{
    const FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

std::optional<FileStamp> StampOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return FileStamp{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::uint64_t(info.st_size),
                     ns(info.st_mtim), ns(info.st_ctim)};
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         FolderSync folderSync)
{
    if (path.empty() || !path.has_filename())
        return false;
    // A user file that could not be read is the user's to mend: it is never replaced.
    if (IsUserFileHeldBack(path)) {
        errno = EPERM;
        return false;
    }

    std::filesystem::path tempPath;
    FileDescriptor temp(createTemporary(path, tempPath));
    if (!temp.valid())
        return false;

    struct stat old {};
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(temp.get(), old.st_mode & 07777);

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

UserFileBytes ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    UserFileBytes result;
    // Non-blocking open so that a FIFO in place of a file cannot hang the reader.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        result.status = errno == ENOENT || errno == ENOTDIR ? UserFileRead::Missing : UserFileRead::Unreadable;
        return result;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.status = UserFileRead::Unreadable;
        return result;
    }
    result.status = static_cast<std::uint64_t>(info.st_size) > maxBytes ? UserFileRead::TooLarge : UserFileRead::Read;
    if (result.status == UserFileRead::Read)
        result.bytes.reserve(static_cast<std::size_t>(info.st_size));

    // Read until end of file, never keeping more than maxBytes (the file may grow meanwhile).
    std::uint8_t chunk[16384];
    while (result.status == UserFileRead::Read) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result.status = UserFileRead::Unreadable;
        else if (got == 0)
            break;
        else if (result.bytes.size() + static_cast<std::size_t>(got) > maxBytes)
            result.status = UserFileRead::TooLarge;
        else
            result.bytes.insert(result.bytes.end(), chunk, chunk + got);
    }
    if (result.status != UserFileRead::Read)
        result.bytes.clear();
    return result;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes)
{
    UserFileBytes file = ReadWholeFile(path, maxBytes);
    if (file.status != UserFileRead::Read)
        return std::nullopt;
    return std::move(file.bytes);
}
