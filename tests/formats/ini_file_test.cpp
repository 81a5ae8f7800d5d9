#include "platform/files/atomic_file.h"
#include "platform/files/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "temp_folder.h"

namespace {

std::string readText(const std::filesystem::path& path)
{
    // Binary mode keeps CR and LF apart, which the line-ending checks depend on. A file that
    // cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::filesystem::path& path, std::string_view text)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller opens it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(IniFile, ReadsWithPrivateProfileRules)
{
    TempFolder folder;
    const auto path = folder.path() / "skin.ini";
    writeText(path,
              "\xEF\xBB\xBF; leading comment\r\n"
              "orphan=1\r\n"
              "  [ Screen ]  \r\n"
              "Normal =  main.bmp  \r\n"
              "NORMAL=second.bmp\r\n"
              "; Over=commented.bmp\r\n"
              "quoted=\"  padded  \"\r\n"
              "single='x'\r\n"
              "half=\"x'\r\n"
              "flag\r\n"
              "empty=\r\n"
              "eq=a=b\r\n"
              "[screen]\r\n"
              "Late=never\r\n"
              "[Other]\rk=v\r");
    const IniFile ini(path);
    ASSERT_TRUE(ini.exists());

    EXPECT_EQ(ini.value("SCREEN", "normal"), "main.bmp");  // first duplicate wins
    EXPECT_EQ(ini.value("screen", "quoted"), "  padded  ");
    EXPECT_EQ(ini.value("screen", "single"), "x");
    // Quotes are removed only when the same mark stands at both ends.
    EXPECT_EQ(ini.value("screen", "half"), "\"x'");
    EXPECT_EQ(ini.value("screen", "eq"), "a=b");
    EXPECT_EQ(ini.value("screen", "empty"), "");
    // A line without an equals sign has no value, yet sectionEntries below still lists it with
    // empty text.
    EXPECT_EQ(ini.value("screen", "flag"), std::nullopt);
    EXPECT_EQ(ini.value("screen", "Over"), std::nullopt);
    EXPECT_EQ(ini.value("screen", "Late"), std::nullopt);  // only the first [screen] counts
    EXPECT_EQ(ini.value("", "orphan"), std::nullopt);
    // A lone CR ends a line as well.
    EXPECT_EQ(ini.value("other", "k"), "v");
    EXPECT_EQ(ini.readString("screen", "missing", "dflt"), "dflt");
    // The default replaces a missing key, not one that is present and empty.
    EXPECT_EQ(ini.readString("screen", "empty", "dflt"), "");
    EXPECT_TRUE(ini.hasSection("OTHER"));
    EXPECT_FALSE(ini.hasSection("none"));

    // Entries come back in file order with duplicates and quotes kept; comment lines and the
    // second [screen] are left out.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Normal", "main.bmp"}, {"NORMAL", "second.bmp"}, {"quoted", "\"  padded  \""},
        {"single", "'x'"},      {"half", "\"x'"},        {"flag", ""},
        {"empty", ""},          {"eq", "a=b"}};
    EXPECT_EQ(ini.sectionEntries("SCREEN"), expected);
    EXPECT_TRUE(ini.sectionEntries("none").empty());
}

TEST(IniFile, ReadIntegerLikeGetPrivateProfileInt)
{
    TempFolder folder;
    const auto path = folder.path() / "n.ini";
    writeText(path,
              "[n]\nplain=42\nneg= -7\nplus=+3\ntrail=12abc\nword=abc\nempty=\nhex=0x1F\n"
              "quoted=\"5\"\nwrap=4294967295\n");
    const IniFile ini(path);
    // Parsing stops at the first character that is not a digit, so 12abc gives 12 and abc gives 0.
    // The default 99 is for missing or empty values only. 4294967295 is 2^32 - 1 and wraps to -1.
    const struct {
        const char* key;
        int expected;
    } cases[] = {{"plain", 42}, {"neg", -7},   {"plus", 3},    {"trail", 12},   {"word", 0},
                 {"empty", 99}, {"hex", 31},   {"quoted", 5},  {"wrap", -1},    {"missing", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(ini.readInteger("N", c.key, 99), c.expected) << c.key;
}

TEST(IniFile, WriteKeepsEveryOtherLine)
{
    TempFolder folder;
    const auto path = folder.path() / "config.ini";
    writeText(path, "; keep me\r\n[Setting]\r\nlanguage = 0\r\n  odd line  \r\n\r\n[Next]\r\nx=1\r\n");
    IniFile ini(path);
    // Names match without regard to case. The rewritten line keeps the file's own spelling of the
    // key but loses the spaces around the equals sign.
    ASSERT_TRUE(ini.writeString("SETTING", "Language", "1"));
    // A new key goes after the section's last non-blank line, so the blank line before [Next]
    // still separates the sections.
    ASSERT_TRUE(ini.writeString("setting", "New", "v"));
    ASSERT_TRUE(ini.writeString("Added", "k", "w"));
    EXPECT_EQ(readText(path),
              "; keep me\r\n[Setting]\r\nlanguage=1\r\n  odd line  \r\nNew=v\r\n\r\n[Next]\r\nx=1\r\n"
              "\r\n[Added]\r\nk=w\r\n");
    // A fresh object proves what reached the disk; the check after it covers the memory of the
    // object that wrote.
    EXPECT_EQ(IniFile(path).value("setting", "language"), "1");
    EXPECT_EQ(ini.value("added", "K"), "w");
}

TEST(IniFile, WriteCreatesTheFileAndRefusesBrokenNames)
{
    TempFolder folder;
    const auto path = folder.path() / "new.ini";
    IniFile ini(path);
    EXPECT_FALSE(ini.exists());
    // An empty section, an equals sign in a key or a line break in a value could not be read back
    // as written, so each is refused before a file is created.
    EXPECT_FALSE(ini.writeString("", "k", "v"));
    EXPECT_FALSE(ini.writeString("s", "a=b", "v"));
    EXPECT_FALSE(ini.writeString("s", "k", "two\nlines"));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(ini.writeString("Setting", "Language", "0"));
    EXPECT_TRUE(ini.exists());
    EXPECT_EQ(readText(path), "[Setting]\nLanguage=0\n");

    // Something that is there but cannot be read is not replaced.
    const auto fifo = folder.path() / "fifo.ini";
    // Opening a FIFO for reading normally blocks until a writer appears, so this also shows that
    // loading does not wait on one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    IniFile special(fifo);
    EXPECT_FALSE(special.exists());
    EXPECT_FALSE(special.writeString("s", "k", "v"));
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);

    IniFile nowhere(folder.path() / "missing-folder" / "x.ini");
    EXPECT_FALSE(nowhere.writeString("s", "k", "v"));
    EXPECT_FALSE(nowhere.exists());
    EXPECT_EQ(nowhere.value("s", "k"), std::nullopt);  // memory is unchanged after a failed save
}

TEST(AtomicFile, ReplacesKeepsModeAndLeavesNoTemporary)
{
    TempFolder folder;
    const auto path = folder.path() / "data.bin";
    const std::vector<std::uint8_t> first{1, 2, 3}, second{9};
    ASSERT_TRUE(WriteFileAtomically(path, first));
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomically(path, second));
    EXPECT_EQ(ReadFileBytes(path, 16), second);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and compares permissions only.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // One directory entry means only data.bin is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_FALSE(WriteFileAtomically(folder.path() / "no" / "x", second));
    EXPECT_FALSE(WriteFileAtomically(folder.path(), second));  // a folder is not replaced
}

// A process that dies while it saves, as a kill during the save would end it: the file size limit
// stops it (SIGXFSZ) in the middle of writing the temporary file.
pid_t DieDuringSave(const std::filesystem::path& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<std::uint8_t> bytes(43455, 0x5A);
        WriteFileAtomically(path, bytes);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    return child;
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, TemporariesOfASaveWhoseProcessDiedAreRemovedAndNothingElse)
{
    TempFolder folder;
    const auto target = folder.path() / "Default1.QTX-K27";
    writeText(target, "the last saved profile");
    const pid_t dead = DieDuringSave(target);
    EXPECT_EQ(ReadFileBytes(target, 64)->size(), 22u);  // the old file is untouched
    const std::string deadPid = std::to_string(dead), livePid = std::to_string(::getppid());

    const std::vector<std::string> kept = {
        ".Default1.QTX-K27.tmp-" + livePid + "-abcdefgh",   // its writer is alive
        ".macro.qel.tmp-abcdefgh",                          // no writer in the name
        ".macro.qel.tmp-" + deadPid + "-abcdefg",           // not the random part's length
        ".macro.qel.tmp-" + deadPid + "-ABCDEFGH",          // not its characters
        ".macro.qel.tmp-0" + deadPid + "-abcdefgh",         // no pid is written so
        "macro.qel.tmp-" + deadPid + "-abcdefgh",           // not hidden
        ".tmp-" + deadPid + "-abcdefgh",                    // no file name
        "notes.txt", "Default1.QTX-K27",
    };
    for (const std::string& name : kept)
        if (name != "Default1.QTX-K27")
            writeText(folder.path() / name, "x");
    const std::string folderNamedSo = ".lightSyncData.bin.tmp-" + deadPid + "-0a1b2c3d";
    std::filesystem::create_directory(folder.path() / folderNamedSo);
    const std::string linkNamedSo = ".config_main.ini.tmp-" + deadPid + "-zzzzzzzz";
    std::filesystem::create_symlink("notes.txt", folder.path() / linkNamedSo);
    writeText(folder.path() / (".macro.qel.tmp-" + deadPid + "-k0k0k0k0"), "");

    // Only the leftovers of one file's saves, when asked for that file.
    EXPECT_EQ(RemoveLeftoverTemporaries(folder.path(), "macro.qel"), 1);
    EXPECT_EQ(RemoveLeftoverTemporaries(folder.path()), 1);  // the one the dead save left
    std::vector<std::string> expected = kept;
    expected.push_back(folderNamedSo);
    expected.push_back(linkNamedSo);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(folder.path()), expected);
    EXPECT_EQ(RemoveLeftoverTemporaries(folder.path() / "missing"), 0);
}

TEST(AtomicFile, ReadRefusesMissingLongAndSpecialFiles)
{
    TempFolder folder;
    const auto path = folder.path() / "f";
    writeText(path, "12345");
    // The limit is inclusive, and a longer file is refused rather than cut: five bytes pass with 5
    // and fail with 4.
    EXPECT_EQ(ReadFileBytes(path, 5)->size(), 5u);
    EXPECT_FALSE(ReadFileBytes(path, 4));
    EXPECT_FALSE(ReadFileBytes(folder.path() / "missing", 4));
    EXPECT_FALSE(ReadFileBytes(folder.path(), 4));
    const auto fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadFileBytes(fifo, 4));  // returns at once instead of waiting for a writer
    writeText(path, "");
    // An empty file is a valid result of size 0, distinct from a failed read.
    EXPECT_EQ(ReadFileBytes(path, 0)->size(), 0u);
}

}  // namespace
