// INI files with the rules of the Windows private-profile functions, which the skin files and the
// program's settings files are written for:
// - section and key names compare without regard to ASCII case; the first section of a name and
//   the first key of a name in it win (later duplicates are never seen, as on Windows);
// - lines are "[section]", "key=value" (split at the first '='), blank, or comments starting
//   with ';'; a line without '=' is a key without a value;
// - names and values are trimmed of blanks, and a value enclosed in a pair of matching double or
//   single quotes loses them;
// - "\n", "\r\n" and "\r" all end a line; a UTF-8 byte-order mark is skipped (and kept on write).
// Text is UTF-8.
#pragma once

#include "platform/files/atomic_file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile {
public:
    // Reads the file now if it exists. A file that is there but cannot be read (not a regular
    // file, unreadable, over 16 MiB) reads as empty and is never overwritten by writeString.
    explicit IniFile(std::filesystem::path path);
    // Takes text as the content of path, without reading the file (exists() is true).
    IniFile(std::filesystem::path path, std::string_view text);

    const std::filesystem::path& path() const { return path_; }
    // The file was read.
    bool exists() const { return exists_; }
    // Why it was not: "not found", "larger than 16 MiB", ... (DescribeReadFailure); empty when it was.
    std::string readFailure() const;

    // The value of key in section; nothing when the key is missing or has no '='.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // Like GetPrivateProfileInt: fallback when the key is missing or empty; otherwise the leading
    // integer of the value (optional sign, decimal or "0x" hexadecimal digits; 0 when there are
    // none), wrapped to 32 bits.
    int readInteger(std::string_view section, std::string_view key, int fallback) const;

    // Every key line of the section in file order, split at the first '=' and trimmed; quotes are
    // kept. Comments and blank lines are left out; a line without '=' gives an empty value.
    std::vector<std::pair<std::string, std::string>> sectionEntries(std::string_view section) const;
    bool hasSection(std::string_view section) const;

    // Sets key in section to value and saves the file at once, atomically. Every other line stays
    // as it was; the file, the section (appended at the end) and the key (appended at the end of
    // its section) are created as needed. False, with nothing changed, when the names are empty
    // or hold a line break or the key holds '=', when the value holds a line break, or when the
    // file cannot be written or was there but could not be read.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);

    // The content as writeString saves it.
    std::string text() const { return serialize(); }

private:
    enum class LineKind { Blank, Comment, Section, Entry };
    struct Line {
        std::string text;  // the line as read, without its line break
        LineKind kind = LineKind::Blank;
        std::string name;  // section or key name, trimmed
        std::string value;  // trimmed value of an entry
        bool hasValue = false;  // the entry has '='
    };

    void parse(std::string_view text);
    static Line parseLine(std::string line);
    // Index of the header line of the first section named section; -1 for none. The lines before
    // the first header form the section with the empty name (header index -1 as well).
    std::optional<std::size_t> findSectionStart(std::string_view section) const;
    // One past the last line of the section that starts at start.
    std::size_t sectionEnd(std::size_t start) const;
    const Line* findEntry(std::string_view section, std::string_view key) const;
    std::string serialize() const;

    std::filesystem::path path_;
    bool exists_ = false;
    bool unreadable_ = false;
    ReadFailure readFailure_ = ReadFailure::None;
    bool byteOrderMark_ = false;
    std::string lineBreak_ = "\n";
    std::vector<Line> lines_;
};
