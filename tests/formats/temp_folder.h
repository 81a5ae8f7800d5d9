// A private folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Creates a uniquely named directory on construction and deletes it recursively on destruction;
// copying is disabled so that two objects never remove the same one.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qtx-formats-XXXXXX").string();
        // mkdtemp fills in the X's in place. If it fails, path_ stays empty and the destructor
        // removes nothing.
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
