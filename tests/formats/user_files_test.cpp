// The user's files against hostile file systems: a file that is there but cannot be read (no
// permission, an I/O error, a directory or FIFO in its place) is left exactly as it is, the store
// works on defaults and the user is told once; a file read and found invalid heals with defaults;
// a folder that cannot be written is told once; a save cut off by kill -9 leaves the old file or
// the new one, never a damaged one or the defaults.
#include "formats/colour/custom_colours.h"
#include "formats/colour/light_sync.h"
#include "formats/k27/profile_files.h"
#include "formats/macro/macro_library.h"
#include "platform/files/user_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "file_fixtures.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534;

// One kind of user file and what its store does with it.
struct FileKind {
    const char* name;
    const char* file;
    // Loads the store from the folder; true when it holds the defaults.
    std::function<bool(const fs::path& folder)> loadGivesDefaults;
    // Loads, changes something and saves; the save's result.
    std::function<bool(const fs::path& folder)> saveChanged;
};

const FileKind kKinds[] = {
    {"profiles", "Default1.QTX-K27",
     [](const fs::path& folder) {
         ProfileStore store(folder), defaults(folder / "none");
         store.LoadProfiles(0);
         return SameBytes(store.profile(0), defaults.profile(0));
     },
     [](const fs::path& folder) {
         ProfileStore store(folder);
         store.LoadProfiles(0);
         BytesOf(store.profile(0))[0] = 'X';
         return store.SaveProfiles(0);
     }},
    {"light sync", "lightSyncData.bin",
     [](const fs::path& folder) {
         const LightSyncRecord defaults = DefaultLightSyncRecord();
         return SameBytes(LoadLightSync(folder / kLightSyncFileName).record, defaults);
     },
     [](const fs::path& folder) {
         LightSyncImage image = LoadLightSync(folder / kLightSyncFileName);
         image.record.effect = 3;
         return SaveLightSync(folder / kLightSyncFileName, image);
     }},
    {"custom colours", "customDefineColor.txt",
     [](const fs::path& folder) {
         const CustomColours colours = ReadCustomColours(folder / "customDefineColor.txt");
         for (std::size_t j = 0; j < kCustomColourSlots; ++j)
             if (colours.slotColours[j] != DefaultCustomColour(j))
                 return false;
         return true;
     },
     [](const fs::path& folder) {
         CustomColours colours = ReadCustomColours(folder / "customDefineColor.txt");
         colours.slotColours[0] = 0x123456;
         return WriteCustomColours(folder / "customDefineColor.txt", colours);
     }},
    {"macro library", "macro.qel",
     [](const fs::path& folder) {
         MacroLibrary library(folder / kMacroLibraryFileName);
         library.LoadMacroLibrary();
         return library.count() == 0;
     },
     [](const fs::path& folder) {
         MacroLibrary library(folder / kMacroLibraryFileName);
         library.LoadMacroLibrary();
         if (library.FindMacroByName(u"Kept") < 0)
             library.AddMacro(u"Kept");
         return library.SaveMacroLibrary();
     }},
};

// What tells the thing at a path apart from anything put there in its place.
struct Fingerprint {
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    std::vector<std::uint8_t> content;
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint FingerprintOf(const fs::path& path)
{
    Fingerprint f;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return f;
    f.exists = true;
    f.mode = info.st_mode;
    f.inode = info.st_ino;
    if (S_ISREG(info.st_mode))
        f.content = ReadAll(path);
    return f;
}

// Runs `act` as another user when this process is root (root reads a file of mode 000), else
// here; the error text, empty on success.
std::string RunAs(bool otherUser, const std::function<std::string()>& act)
{
    if (!otherUser || ::geteuid() != 0)
        return act();
    int ends[2];
    if (::pipe(ends) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        std::string error;
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0
            || ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
            error = "cannot become another user";
        else
            error = act();
        (void)!::write(ends[1], error.data(), error.size());
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string error;
    char buffer[256];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        error += " (the other user's run ended by a signal)";
    return error;
}

// Loads, saves a change and loads again, counting the notices about path; the error text.
std::string LoadSaveAndCount(const FileKind& kind, const fs::path& folder, bool unreadable)
{
    const fs::path path = (folder / kind.file).lexically_normal();
    int told = 0;
    SetUserFileNoticeHandler([&](UserFileNotice notice, const fs::path& p) {
        if (notice == UserFileNotice::Unreadable && p == path)
            ++told;
    });
    std::string error;
    if (!kind.loadGivesDefaults(folder))
        error += "the store does not hold the defaults; ";
    const bool saved = kind.saveChanged(folder);
    if (unreadable && saved)
        error += "a save over the file that cannot be read succeeded; ";
    if (unreadable && !kind.loadGivesDefaults(folder))
        error += "a second load does not give the defaults; ";
    if (told != (unreadable ? 1 : 0))
        error += "told " + std::to_string(told) + " times; ";
    SetUserFileNoticeHandler(nullptr);
    return error;
}

struct HostileCase {
    const char* name;
    bool unreadable;  // left alone; else replaced
    bool otherUser;   // must run as a user without root's rights
    std::function<void(const fs::path& path)> make;
};

const HostileCase kHostileCases[] = {
    {"mode 000", true, true, [](const fs::path& p) { WriteText(p, "the user's bytes"); ::chmod(p.c_str(), 0); }},
    {"directory in place", true, false, [](const fs::path& p) { fs::create_directory(p); WriteText(p / "inside", "x"); }},
    {"FIFO in place", true, false, [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
    {"read error (EIO)", true, false, [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
    {"damaged (9 bytes)", false, false, [](const fs::path& p) { WriteText(p, "not valid"); }},
    {"missing", false, false, [](const fs::path&) {}},
};

}  // namespace

TEST(UserFiles, AFileThatCannotBeReadIsLeftAloneAndToldOnce)
{
    for (const FileKind& kind : kKinds) {
        for (const HostileCase& c : kHostileCases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            TempFolder temp;
            const fs::path folder = temp.path() / "config";
            fs::create_directory(folder);
            ::chmod(temp.path().c_str(), 0755);
            ::chmod(folder.c_str(), 0777);  // the folder can be written: only the file is hostile
            const fs::path path = folder / kind.file;
            c.make(path);
            const Fingerprint before = FingerprintOf(path);

            const std::string error = RunAs(c.otherUser, [&] { return LoadSaveAndCount(kind, folder, c.unreadable); });
            EXPECT_EQ(error, "");

            const Fingerprint after = FingerprintOf(path);
            if (c.unreadable) {
                EXPECT_TRUE(after == before) << "the file was replaced or changed";
            } else {
                EXPECT_TRUE(after.exists && S_ISREG(after.mode)) << "no file written";
                EXPECT_FALSE(after == before);
            }
            // Nothing else appeared beside it (no temporary file left).
            std::size_t entries = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
                ++entries;
            EXPECT_EQ(entries, 1u);
        }
    }
}

// The user mends the file while the program runs (the colour chooser and the profiles read it
// again): what is read then is saved again, the mended file is not held back for ever.
TEST(UserFiles, AFileMendedDuringTheRunIsSavedAgain)
{
    for (const FileKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempFolder temp;
        const fs::path folder = temp.path() / "config", other = temp.path() / "other";
        fs::create_directory(folder);
        fs::create_directory(other);
        const fs::path path = folder / kind.file;
        ::mkfifo(path.c_str(), 0600);
        EXPECT_TRUE(kind.loadGivesDefaults(folder));
        EXPECT_FALSE(kind.saveChanged(folder));

        // Mended: a valid file in the FIFO's place (one with the defaults, where the store writes
        // them for a missing file).
        fs::remove(path);
        kind.loadGivesDefaults(other);
        if (!fs::exists(other / kind.file))
            ASSERT_TRUE(kind.saveChanged(other));
        fs::copy_file(other / kind.file, path);
        kind.loadGivesDefaults(folder);
        EXPECT_TRUE(kind.saveChanged(folder)) << "a save of the mended file was refused";
        EXPECT_FALSE(kind.loadGivesDefaults(folder)) << "the change was not saved";
    }
}

TEST(UserFiles, AFolderThatCannotBeWrittenIsToldOnceAndNothingIsWritten)
{
    const struct {
        const char* name;
        bool otherUser;
        std::function<void(const fs::path& folder)> make;
    } cases[] = {
        {"read-only folder", true, [](const fs::path& f) { fs::create_directory(f); ::chmod(f.c_str(), 0555); }},
        {"file in place of the folder", false, [](const fs::path& f) { WriteText(f, "a file"); }},
        {"FIFO in place of the folder", false, [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        ::chmod(temp.path().c_str(), 0777);
        const fs::path folder = temp.path() / "config";
        c.make(folder);
        const Fingerprint before = FingerprintOf(folder);
        const std::string error = RunAs(c.otherUser, [&] {
            int told = 0;
            SetUserFileNoticeHandler([&](UserFileNotice notice, const fs::path& p) {
                if (notice == UserFileNotice::FolderUnwritable && p == folder.lexically_normal())
                    ++told;
            });
            std::string e;
            if (CheckUserFolderWritable(folder) || CheckUserFolderWritable(folder))
                e += "taken for writable; ";
            if (told != 1)
                e += "told " + std::to_string(told) + " times; ";
            for (const FileKind& kind : kKinds) {
                if (kind.saveChanged(folder))
                    e += std::string(kind.name) + " saved; ";
            }
            SetUserFileNoticeHandler(nullptr);
            return e;
        });
        EXPECT_EQ(error, "");
        EXPECT_TRUE(FingerprintOf(folder) == before);
        if (fs::is_directory(folder))
            EXPECT_TRUE(fs::is_empty(folder));
    }
}

// kill -9 at any moment of a save: the next start finds the old file or the new one, intact, and
// takes it (it is never replaced by the defaults).
TEST(UserFiles, AKillDuringASaveLeavesTheOldOrTheNewFile)
{
    for (const FileKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempFolder temp;
        const fs::path folder = temp.path() / "config";
        fs::create_directory(folder);
        ASSERT_TRUE(kind.saveChanged(folder));
        const std::vector<std::uint8_t> saved = ReadAll(folder / kind.file);
        for (int round = 0; round < 40; ++round) {
            const pid_t child = ::fork();
            if (child == 0) {
                for (;;)
                    kind.saveChanged(folder);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200 + 397 * round % 3000));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            // The same change every time: the file holds exactly those bytes.
            ASSERT_EQ(ReadAll(folder / kind.file), saved) << "round " << round;
        }
        int told = 0;
        SetUserFileNoticeHandler([&](UserFileNotice, const fs::path&) { ++told; });
        EXPECT_FALSE(kind.loadGivesDefaults(folder));
        SetUserFileNoticeHandler(nullptr);
        EXPECT_EQ(told, 0);
    }
}
