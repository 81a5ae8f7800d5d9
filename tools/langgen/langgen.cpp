// langgen OUTPUT.cpp NAME=FILE...
// Reads each language table (UTF-8 text, one entry a line, "\n" for a line break and "\\" for a
// backslash), checks it against the first table, and writes C++ that defines the tables as
// UTF-16 string views. Fails (exit 1) with a message naming the file and line on any fault.

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kEntries = 307;

struct Table {
    std::string name;
    std::string file;
    std::vector<std::u32string> entries;
};

[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "langgen: " << message << "\n";
    std::exit(1);
}

std::u32string decodeUtf8(const std::string& s, const std::string& where)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int length = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > s.size())
            fail(where + ": not UTF-8");
        char32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80)
                fail(where + ": not UTF-8");
            cp = cp << 6 | (b & 0x3F);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            fail(where + ": not UTF-8");
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::u32string unescape(const std::u32string& s, const std::string& where)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != U'\\') {
            out.push_back(s[i]);
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == U'n')
            out.push_back(U'\n');
        else if (i + 1 < s.size() && s[i + 1] == U'\\')
            out.push_back(U'\\');
        else
            fail(where + ": unknown escape (use \\n or \\\\)");
        ++i;
    }
    return out;
}

Table readTable(const std::string& name, const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail(file + ": cannot read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.starts_with("\xEF\xBB\xBF"))
        text.erase(0, 3);
    Table table{name, file, {}};
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = file + ":" + std::to_string(table.entries.size() + 1);
        table.entries.push_back(unescape(decodeUtf8(line, where), where));
        start = end + 1;
    }
    if (table.entries.size() != kEntries)
        fail(file + ": " + std::to_string(table.entries.size()) + " entries, expected " + std::to_string(kEntries));
    return table;
}

// The printf conversions of a text, in order ("%d", "%s", "%%", ...), and its line breaks.
std::u32string shape(const std::u32string& s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'\n') {
            out.push_back(U'\n');
        } else if (s[i] == U'%') {
            std::size_t j = i + 1;
            while (j < s.size() && std::u32string_view(U"-+ #0123456789.lh").find(s[j]) != std::u32string_view::npos)
                ++j;
            out.append(s, i, j - i + 1);
            out.push_back(U' ');
            i = j;
        }
    }
    return out;
}

void check(const Table& table, const Table& reference)
{
    for (std::size_t i = 0; i < kEntries; ++i) {
        const std::string where = table.file + ":" + std::to_string(i + 1);
        if (shape(table.entries[i]) != shape(reference.entries[i]))
            fail(where + ": format specifiers or line breaks differ from " + reference.file);
        if (table.entries[i].empty() != reference.entries[i].empty())
            fail(where + ": empty in one table but not in " + reference.file);
    }
}

std::string literal(const std::u32string& s)
{
    std::string out = "u\"";
    char buffer[16];
    for (char32_t c : s) {
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(c));
            out += buffer;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x10000) {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        } else {
            std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out + "\"sv";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        fail("usage: langgen OUTPUT.cpp NAME=FILE...");
    std::vector<Table> tables;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t equals = arg.find('=');
        if (equals == std::string::npos)
            fail("expected NAME=FILE, got " + arg);
        tables.push_back(readTable(arg.substr(0, equals), arg.substr(equals + 1)));
    }
    for (const Table& table : tables)
        check(table, tables.front());

    std::ostringstream out;
    out << "// Generated by langgen from the language tables; do not edit.\n"
        << "#include <string_view>\n\n"
        << "using namespace std::string_view_literals;\n\n"
        << "extern const std::u16string_view kGeneratedTextTables[" << tables.size() << "][" << kEntries << "];\n"
        << "const std::u16string_view kGeneratedTextTables[" << tables.size() << "][" << kEntries << "] = {\n";
    for (const Table& table : tables) {
        out << "    {  // " << table.name << "\n";
        for (const auto& entry : table.entries)
            out << "        " << literal(entry) << ",\n";
        out << "    },\n";
    }
    out << "};\n";

    const std::string output = argv[1];
    const std::string temporary = output + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary);
        file << out.str();
        if (!file)
            fail(output + ": cannot write");
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0)
        fail(output + ": cannot write");
    return 0;
}
