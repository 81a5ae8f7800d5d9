#include "platform/files/ini_file.h"

#include "platform/files/atomic_file.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace {

constexpr std::size_t kMaxIniBytes = 16u << 20;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// The result points into the caller's text and is valid only as long as that is.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lowerAscii(char c)
{
    // Bytes outside A to Z pass unchanged, so multi-byte UTF-8 characters must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

std::string_view stripQuotes(std::string_view s)
{
    // The length check keeps a lone quote from counting as both ends. Only the outer pair goes:
    // "'a'" in double quotes becomes 'a' with its single quotes.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// Stops at the first character that is not a digit of the base: "12px" gives 12, "0x1F" gives 31.
// The sum is unsigned, so overflow wraps: "4294967295" gives -1.
int parseLeadingInteger(std::string_view s)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::uint32_t result = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        result = result * base + digit;
    }
    // Negating in unsigned arithmetic is defined for every value: for "-5", 0 - 5 wraps to
    // 0xFFFFFFFB, which converts to -5.
    if (negative)
        result = 0u - result;
    return static_cast<int>(result);
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path))
{
    const auto bytes = ReadFileBytes(path_, kMaxIniBytes, &readFailure_);
    if (!bytes) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(path_, error);
        unreadable_ = !error && status.type() != std::filesystem::file_type::not_found;
        return;
    }
    exists_ = true;
    parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

IniFile::IniFile(std::filesystem::path path, std::string_view text) : path_(std::move(path)), exists_(true)
{
    parse(text);
}

std::string IniFile::readFailure() const
{
    return exists_ ? std::string() : DescribeReadFailure(readFailure_, kMaxIniBytes);
}

void IniFile::parse(std::string_view text)
{
    if (text.starts_with(kUtf8Bom)) {
        byteOrderMark_ = true;
        text.remove_prefix(kUtf8Bom.size());
    }
    bool lineBreakSeen = false;
    lines_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        std::size_t next;
        if (end == std::string_view::npos) {
            end = text.size();
            next = end;
        } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            next = end + 2;
        } else {
            next = end + 1;
        }
        if (!lineBreakSeen && next != end) {
            lineBreak_ = std::string(text.substr(end, next - end));
            lineBreakSeen = true;
        }
        lines_.push_back(parseLine(std::string(text.substr(start, end - start))));
        start = next;
    }
}

IniFile::Line IniFile::parseLine(std::string line)
{
    Line result;
    const std::string_view content = trim(line);
    if (content.empty()) {
        result.kind = LineKind::Blank;
    } else if (content.front() == ';') {
        result.kind = LineKind::Comment;
    } else if (content.front() == '[' && content.rfind(']') != std::string_view::npos) {
        // The name runs to the last ']' of the line, as Windows reads it.
        result.kind = LineKind::Section;
        // For "[a]b]" the last bracket is at 4, so three characters from 1 are taken: "a]b".
        result.name = std::string(trim(content.substr(1, content.rfind(']') - 1)));
    } else {
        result.kind = LineKind::Entry;
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            result.name = std::string(content);
        } else {
            result.name = std::string(trim(content.substr(0, equals)));
            result.value = std::string(trim(content.substr(equals + 1)));
            // Tells "key=" from "key": value returns an empty string for the first and nothing for
            // the second.
            result.hasValue = true;
        }
    }
    // content points into line, so line may be moved only after the name and value have been
    // copied out.
    result.text = std::move(line);
    return result;
}

std::optional<std::size_t> IniFile::findSectionStart(std::string_view section) const
{
    // An empty name matches nothing, so entries above the first header are not found by any
    // lookup.
    if (section.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && equalNoCase(lines_[i].name, section))
            return i;
    }
    return std::nullopt;
}

std::size_t IniFile::sectionEnd(std::size_t start) const
{
    std::size_t end = start + 1;
    while (end < lines_.size() && lines_[end].kind != LineKind::Section)
        ++end;
    return end;
}

const IniFile::Line* IniFile::findEntry(std::string_view section, std::string_view key) const
{
    const auto start = findSectionStart(section);
    if (!start)
        return nullptr;
    // One pass, up to the key or the next section.
    for (std::size_t i = *start + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i) {
        if (lines_[i].kind == LineKind::Entry && equalNoCase(lines_[i].name, key))
            return &lines_[i];
    }
    return nullptr;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const Line* entry = findEntry(section, key);
    if (!entry || !entry->hasValue)
        return std::nullopt;
    // Quotes are removed here and not while parsing, so sectionEntries can still return them.
    return std::string(stripQuotes(entry->value));
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const
{
    auto result = value(section, key);
    return result ? std::move(*result) : std::string(fallback);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const
{
    const auto text = value(section, key);
    // A value of just two quotes is empty after stripping and gives the fallback too.
    if (!text || text->empty())
        return fallback;
    return parseLeadingInteger(trim(*text));
}

std::vector<std::pair<std::string, std::string>> IniFile::sectionEntries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    const auto start = findSectionStart(section);
    if (!start)
        return entries;
    const std::size_t end = sectionEnd(*start);
    for (std::size_t i = *start + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Entry)
            entries.emplace_back(lines_[i].name, lines_[i].value);
    }
    return entries;
}

bool IniFile::hasSection(std::string_view section) const
{
    return findSectionStart(section).has_value();
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    section = trim(section);
    key = trim(key);
    // These names could not be read back as written: a key starting with ';' would become a
    // comment, and one with '=' would be split too early.
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key)
        || key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '['
        || hasLineBreak(value) || unreadable_)
        return false;

    // Working on a copy means a failed save leaves this object as it was.
    IniFile updated = *this;
    std::string text = std::string(key) + "=" + std::string(value);
    const auto start = updated.findSectionStart(section);
    if (!start) {
        // Separates the new section from earlier content by one blank line, unless there is one
        // already.
        if (!updated.lines_.empty() && updated.lines_.back().kind != LineKind::Blank)
            updated.lines_.push_back(parseLine(""));
        updated.lines_.push_back(parseLine("[" + std::string(section) + "]"));
        updated.lines_.push_back(parseLine(std::move(text)));
    } else {
        const std::size_t end = updated.sectionEnd(*start);
        // Starts at the header, so a section without content gets its key directly below it.
        std::size_t lastContent = *start;
        bool replaced = false;
        for (std::size_t i = *start + 1; i < end && !replaced; ++i) {
            Line& line = updated.lines_[i];
            if (line.kind == LineKind::Entry && equalNoCase(line.name, key)) {
                // Keep the key's spelling as the file has it.
                line = parseLine(line.name + "=" + std::string(value));
                replaced = true;
            }
            if (line.kind != LineKind::Blank)
                lastContent = i;
        }
        if (!replaced) {
            // Inserts before the section's trailing blank lines: with the header at 3, an entry at
            // 4 and a blank at 5, the new key goes to 5 and the blank moves to 6.
            updated.lines_.insert(updated.lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1),
                                  parseLine(std::move(text)));
        }
    }

    const std::string bytes = updated.serialize();
    if (!WriteFileAtomically(path_, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
        return false;
    *this = std::move(updated);
    exists_ = true;
    return true;
}

std::string IniFile::serialize() const
{
    std::string out;
    if (byteOrderMark_)
        out += kUtf8Bom;
    for (const Line& line : lines_) {
        out += line.text;
        // The last line gets a break too, even if the text read had none there.
        out += lineBreak_;
    }
    return out;
}
