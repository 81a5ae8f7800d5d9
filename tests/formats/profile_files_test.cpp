/*
 * Checks how the store keeps its five mouse profiles on disk: file paths, repair on load, import
 * and export, reset, the active index in an ini file, and which files a save rewrites. Most tests
 * change one side, the records in memory or the bytes on disk, run one store call and then look at
 * the other side. Load, save and reset take 0 to 4 for one profile and -1 for all of them.
 */
#include "formats/k27/profile_files.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include <sys/stat.h>

#include "file_fixtures.h"
#include "temp_folder.h"

namespace {

// Member order matters: folder is built first because config and store depend on it, and it is
// destroyed last, so the directory outlives the store.
class ProfileFiles : public testing::Test {
protected:
    TempFolder folder;
    std::filesystem::path config = folder.path() / "config";
    std::unique_ptr<ProfileStore> store = std::make_unique<ProfileStore>(config);

    // Reads the raw file past the store, so a check sees what is on disk and not what is in
    // memory.
    std::vector<std::uint8_t> storedBytes(int index) { return ReadAll(ProfileFilePath(config, index)); }
};

TEST_F(ProfileFiles, PathsAndNames)
{
    EXPECT_EQ(ProfileFilePath(config, 0), config / "Default1.QTX-K27");
    EXPECT_EQ(ProfileFilePath(config, 4), config / "Default5.QTX-K27");
    // An index outside 0 to 4 gives the folder itself and not a file name.
    EXPECT_EQ(ProfileFilePath(config, 5), config);
    EXPECT_EQ(ProfileFilePath(config, -1), config);
    EXPECT_FALSE(store->IsForeignProfileFile(config / "Default3.QTX-K27"));
    // Letter case counts: default3 is not the store's own Default3, so it is foreign even inside
    // the config folder.
    EXPECT_TRUE(store->IsForeignProfileFile(config / "default3.QTX-K27"));
    EXPECT_TRUE(store->IsForeignProfileFile(folder.path() / "mine.QTX-K27"));
}

TEST_F(ProfileFiles, DamagedOrMissingStoredFilesHealWithDefaults)
{
    ASSERT_TRUE(store->SaveProfiles(-1));  // creates the folder
    ProfileRecord valid = store->profile(1);
    valid.profileName.setText(u"Sniper");
    // Only the file gets this name. The store's own record still says PROFILE2, so "Sniper" can
    // reach memory only through a load.
    ASSERT_TRUE(WriteProfileFile(ProfileFilePath(config, 1), valid));

    std::vector<std::uint8_t> longer = storedBytes(1);
    longer.push_back(0);
    std::vector<std::uint8_t> shorter = storedBytes(1);
    shorter.pop_back();
    std::vector<std::uint8_t> badSum = storedBytes(1);
    // The size stays right here, so a size check alone would accept this file.
    badSum[43453] ^= 1;

    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool kept;
    } cases[] = {{"valid", storedBytes(1), true},
                 {"one byte long", longer, false},
                 {"one byte short", shorter, false},
                 {"wrong checksum field", badSum, false},
                 {"empty", {}, false}};
    for (const auto& c : cases) {
        WriteAll(ProfileFilePath(config, 1), c.bytes);
        // This marker matches neither expected name, so a load that left the record alone would
        // fail for kept and healed files alike.
        store->profile(1).profileName.setText(u"in memory");
        store->LoadProfiles(1);
        EXPECT_EQ(store->profile(1).profileName.text(), c.kept ? u"Sniper" : u"PROFILE2") << c.what;
        // Healing must reach the disk too: after the load the file has its full size and reads
        // back, even where it was empty before.
        EXPECT_EQ(storedBytes(1).size(), sizeof(ProfileRecord)) << c.what;
        ProfileRecord reread;
        EXPECT_TRUE(ReadProfileFile(ProfileFilePath(config, 1), reread)) << c.what;
    }

    std::filesystem::remove(ProfileFilePath(config, 3));
    store->LoadProfiles(-1);
    EXPECT_TRUE(std::filesystem::exists(ProfileFilePath(config, 3)));
    EXPECT_EQ(store->profile(3).profileName.text(), u"PROFILE4");
}

TEST_F(ProfileFiles, ImportReplacesNameAndProgramAndRefusesDamage)
{
    ProfileRecord exported;
    // The defaults of profile 0 are only a starting point; the record is imported into slot 2
    // below, and its name and program must come from the file.
    ResetProfileRecord(exported, 0);
    exported.profileName.setText(u"Büro ✓");
    exported.programPath.setText(u"/usr/bin/gimp");
    const auto path = folder.path() / "Ünïcode name.QTX-K27";
    ASSERT_TRUE(WriteProfileFile(path, exported));

    ASSERT_TRUE(store->ImportProfile(2, path));
    EXPECT_EQ(store->profile(2).profileName.text(), u"Büro ✓");
    EXPECT_EQ(store->profile(2).programPath.text(), u"/usr/bin/gimp");

    auto bytes = ReadAll(path);
    // Flips one bit without renewing the checksum, so the import has to refuse the file.
    bytes[100] ^= 0x40;
    WriteAll(path, bytes);
    EXPECT_FALSE(store->ImportProfile(4, path));
    // A refused import leaves the target slot as it was, here still with its default name.
    EXPECT_EQ(store->profile(4).profileName.text(), u"PROFILE5");
    EXPECT_FALSE(store->ImportProfile(4, folder.path() / "missing"));
    EXPECT_FALSE(store->ImportProfile(5, path));

    // The name is set in memory and never saved, so the export must take the record from memory
    // and not from the stored file.
    store->profile(0).profileName.setText(u"Export");
    const auto out = folder.path() / "out.QTX-K27";
    ASSERT_TRUE(store->ExportProfile(0, out));
    ProfileRecord back;
    ASSERT_TRUE(ReadProfileFile(out, back));
    EXPECT_EQ(back.profileName.text(), u"Export");
}

TEST_F(ProfileFiles, ResetByIndex)
{
    for (std::size_t i = 0; i < kProfileCount; ++i)
        store->profile(i).profileName.setText(u"x");
    // Index 5 is one past the last profile and must change nothing; profile 4 is checked as its
    // nearest neighbour.
    store->ResetProfileRecord(5);
    EXPECT_EQ(store->profile(4).profileName.text(), u"x");
    store->ResetProfileRecord(1);
    EXPECT_EQ(store->profile(1).profileName.text(), u"PROFILE2");
    EXPECT_EQ(store->profile(0).profileName.text(), u"x");
    store->ResetProfileRecord(-1);
    // Default names count from one: i = 0 gives PROFILE1 and i = 4 gives PROFILE5.
    for (std::size_t i = 0; i < kProfileCount; ++i)
        EXPECT_EQ(store->profile(i).profileName.text(), u"PROFILE" + std::u16string(1, char16_t(u'1' + i)));
}

TEST_F(ProfileFiles, ActiveProfileIndexInTheModelIni)
{
    // Reading without an ini gives 0 and must not create the file.
    EXPECT_EQ(store->ReadActiveProfileIndex(), 0);
    EXPECT_FALSE(std::filesystem::exists(config / "Config_QTX-K27.ini"));
    ASSERT_TRUE(store->SaveActiveProfileIndex(3));
    EXPECT_EQ(store->ReadActiveProfileIndex(), 3);

    std::filesystem::create_directories(config);
    // An empty value reads as 0 and is written back as 0. Section and key match in any letter
    // case, with spaces around the equals sign. 7 and -1 are outside 0 to 4 and read as 0. A null
    // "after" skips the check of the file's text.
    const struct {
        const char* text;
        int expected;
        const char* after;
    } cases[] = {{"[Setting]\nActiveProfile=\n", 0, "[Setting]\nActiveProfile=0\n"},
                 {"[setting]\nactiveprofile = 4\n", 4, nullptr},
                 {"[Setting]\nActiveProfile=7\n", 0, nullptr},
                 {"[Setting]\nActiveProfile=-1\n", 0, nullptr}};
    for (const auto& c : cases) {
        WriteText(config / "Config_QTX-K27.ini", c.text);
        EXPECT_EQ(store->ReadActiveProfileIndex(), c.expected) << c.text;
        if (c.after) {
            const auto bytes = ReadAll(config / "Config_QTX-K27.ini");
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after);
        }
    }

    // Puts profile files beside the ini, so the deletion has both kinds to remove. The folder
    // itself must remain, because is_empty throws on a missing path.
    store->SaveProfiles(-1);
    store->DeleteStoredSettings();
    EXPECT_TRUE(std::filesystem::is_empty(config));
}

}  // namespace

TEST_F(ProfileFiles, SavingRewritesOnlyTheFilesWhoseBytesChanged)
{
    store->LoadProfiles(-1);  // missing: written with the defaults
    // Gives 0 for a file that cannot be found.
    auto inode = [&](int i) {
        struct stat info {};
        return ::stat(ProfileFilePath(config, i).c_str(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    std::array<ino_t, 5> before{};
    for (int i = 0; i < 5; ++i)
        before[i] = inode(i);

    // Each file is replaced by a new one when it is written: the same inode means untouched.
    store->profile(2).profileName.setText(u"Sniper");
    ASSERT_TRUE(store->SaveProfiles(-1));
    // Compares two truth values: for i = 2 the inode must differ from before, for the other four
    // it must be the same.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(inode(i) == before[i], i != 2) << "profile " << i;
    ProfileRecord reread;
    ASSERT_TRUE(ReadProfileFile(ProfileFilePath(config, 2), reread));
    EXPECT_EQ(reread.profileName.text(), u"Sniper");

    // A file changed or removed behind the store's back is written again.
    const ino_t third = inode(2);
    std::filesystem::remove(ProfileFilePath(config, 0));
    WriteAll(ProfileFilePath(config, 4), std::vector<std::uint8_t>{1, 2, 3});
    // Taken after the damage, so a later difference can come only from the save.
    const ino_t fifth = inode(4);
    // No record has changed since the last save, so the store must compare with the files
    // themselves to notice the missing and the damaged one. Profile 2 still matches its file and
    // keeps its inode.
    ASSERT_TRUE(store->SaveProfiles(-1));
    EXPECT_TRUE(ReadProfileFile(ProfileFilePath(config, 0), reread));
    EXPECT_TRUE(ReadProfileFile(ProfileFilePath(config, 4), reread));
    EXPECT_NE(inode(4), fifth);
    EXPECT_EQ(inode(2), third);
}
