// Reading and replacing whole user files. A replacement never leaves a half-written file behind:
// the bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the old one.
#pragma once

#include "platform/files/user_files.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

// Whether WriteFileAtomically flushes the folder entry itself, or leaves that to one SyncFolder
// after a batch of files.
enum class FolderSync { Now, Later };

// Writes bytes to path atomically. The folder must exist. False when anything fails; the old
// file (if any) is then untouched and no temporary file is left behind. A new file gets the
// default permissions (0666 less the umask); an existing file keeps its permissions. A user file
// held back by ReadUserFile (user_files.h) is never written.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         FolderSync folderSync = FolderSync::Now);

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

// Reads a whole file of at most maxBytes and tells how it went (see UserFileRead).
UserFileBytes ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes);
// Reads a whole regular file. Nothing when the file is missing, is not a regular file, cannot
// be read, or holds more than maxBytes bytes.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path,
                                                       std::size_t maxBytes);
