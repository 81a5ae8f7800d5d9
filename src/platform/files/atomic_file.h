// Reading and replacing whole user files. A replacement never leaves a half-written file behind:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <span>
#include <vector>

// Whether WriteFileAtomically flushes the folder entry itself, or leaves that to one SyncFolder
// after a batch of files.
enum class FolderSync { Now, Later };

// Writes bytes to path atomically. The folder must exist. The temporary file is named
// "." + the file's name + ".tmp-" + this process's pid + "-" + 8 random characters. False when anything fails; the old
// file (if any) is then untouched and no temporary file is left behind. A new file gets the
// default permissions (0666 less the umask); an existing file keeps its permissions.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         FolderSync folderSync = FolderSync::Now);

// Removes from folder the temporary files that WriteFileAtomically left when its process died
// during a save (killed, or the machine went down): regular files of this user named as above,
// for a file named fileName (for any file when fileName is empty), whose writer's pid is no
// longer alive. Nothing else is touched. Returns the number removed.
int RemoveLeftoverTemporaries(const std::filesystem::path& folder, const std::string& fileName = {});

// Flushes the entries of a folder (the renames of WriteFileAtomically with FolderSync::Later).
void SyncFolder(const std::filesystem::path& folder);

// What tells a file apart from the same path replaced or rewritten by someone else.
struct FileStamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file; nothing when it is missing or not a regular file.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// Why ReadFileBytes gave nothing.
enum class ReadFailure { None, Missing, NotRegularFile, TooLarge, Unreadable };
// "not found", "not a regular file", "larger than 16 MiB" (maxBytes), "cannot be read".
std::string DescribeReadFailure(ReadFailure failure, std::size_t maxBytes);

// Reads a whole regular file. Nothing when the file is missing, is not a regular file, cannot
// be read, or holds more than maxBytes bytes; failure, when given, then says which.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes, ReadFailure* failure = nullptr);
