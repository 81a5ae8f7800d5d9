// The user's own files (profiles, light sync, colours, macro library) and the folder that holds
// them. A file that is there but cannot be read (no permission, an I/O error, a directory or FIFO
// in its place) is not a damaged file: it is left alone for the rest of the run, the program works
// on defaults in memory, and the user is told once. Only a file that was read and found invalid
// is replaced.
#pragma once

#include "platform/files/atomic_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

struct UserFileBytes {
    ReadFailure failure = ReadFailure::Missing;  // None: bytes hold the whole file
    std::vector<std::uint8_t> bytes;

    bool read() const { return failure == ReadFailure::None; }
    // Something is there that cannot be read as a regular file (no permission, an I/O error, a
    // directory or FIFO in its place): held back. Missing and TooLarge (read, and found invalid)
    // are not.
    bool heldBack() const { return failure == ReadFailure::NotRegularFile || failure == ReadFailure::Unreadable; }
};

// Reads a whole user file of at most maxBytes (ReadFileBytes). A file that is there but cannot be
// read is held back: reported once and not written by WriteFileAtomically until a later read of
// it in this run finds it readable again (or gone).
UserFileBytes ReadUserFile(const std::filesystem::path& path, std::size_t maxBytes);

// Whether path was held back by ReadUserFile in this run.
bool IsUserFileHeldBack(const std::filesystem::path& path);

// A configuration folder that is not a folder this process can write into (read-only, a file or
// FIFO in its place, a read-only file system): reported once; false then.
bool CheckUserFolderWritable(const std::filesystem::path& folder);

// A configuration folder that could not serve, so that another one serves in its place.
void ReportUserFolderPassedOver(const std::filesystem::path& folder);

enum class UserFileNotice { Unreadable, FolderUnwritable, FolderPassedOver };
// Receives each notice once per path and run, on the thread that found it; notices found before a
// handler is set are handed to it when it is set. An empty handler keeps them again.
void SetUserFileNoticeHandler(std::function<void(UserFileNotice, const std::filesystem::path&)> handler);
