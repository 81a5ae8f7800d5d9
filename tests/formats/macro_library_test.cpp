/*
 * Tests the macro library: its file on disk, its list of up to 100 named records, and the ways in
 * which macros enter it. Records reach a library by AddMacro followed by storing the edit buffer,
 * by importing a single macro file, or by merging macros that come from a device or a profile.
 * Names tie these together, so many tests check how a clash, an empty name or a full library is
 * settled. Loading a damaged file replaces it with an empty library, and several tests open a
 * second library on the same path to prove what was saved.
 */
#include "formats/checksum.h"
#include "formats/macro/macro_library.h"

#include <gtest/gtest.h>

#include "file_fixtures.h"
#include "temp_folder.h"

namespace {

// Builds a record from the editor defaults so that a test names only what matters to it. The event
// count always agrees with the events listed.
MacroRecord macroWith(std::u16string_view name, std::initializer_list<MacroEvent> events, std::uint8_t repeat = 1)
{
    MacroRecord r;
    MacroLibrary::ResetEditRecord(r);
    r.setName(name);
    r.action.repeat = repeat;
    r.action.eventCount = static_cast<std::uint8_t>(events.size());
    std::size_t i = 0;
    for (MacroEvent e : events)
        r.action.setEvent(i++, e);
    return r;
}

class MacroLibraryTest : public testing::Test {
protected:
    TempFolder folder;
    // Members are initialised in declaration order, so folder has to come before file, and file
    // before library.
    std::filesystem::path file = folder.path() / "config" / "macro.qel";
    MacroLibrary library{file};

    void add(const MacroRecord& r)
    {
        // The unnamed entry only reserves a place; the record is then stored over it through the
        // edit buffer, whose former contents are lost.
        const int index = library.AddMacro(u"");
        library.editBuffer() = r;
        // A failed ASSERT leaves this helper only, and the calling test goes on.
        ASSERT_TRUE(library.StoreEditRecord(index));
    }
    void saveAndReload()
    {
        ASSERT_TRUE(library.SaveMacroLibrary());
        library.LoadMacroLibrary();
    }
};

TEST_F(MacroLibraryTest, DamagedFilesBecomeAnEmptyLibraryOnDisk)
{
    add(macroWith(u"Keep", {0x0004, 0x4004}));
    ASSERT_TRUE(library.SaveMacroLibrary());
    const auto good = ReadAll(file);
    // 30004 = 2 + 100 records of 300 bytes + 2 for the checksum. The size does not depend on how
    // many records are in use.
    ASSERT_EQ(good.size(), 30004u);

    auto overFull = good;
    overFull[0] = 101;
    // The sum is renewed so that the count of 101 is the only thing left to reject.
    const std::uint16_t sum = Checksum16(std::span(overFull).first(30002), 0xDBDB);
    overFull[30002] = static_cast<std::uint8_t>(sum);
    overFull[30003] = static_cast<std::uint8_t>(sum >> 8);
    auto longer = good;
    longer.push_back(0);
    auto shorter = good;
    shorter.pop_back();
    auto badSum = good;
    // One flipped bit keeps the size right but makes the stored sum wrong.
    badSum[500] ^= 1;

    // The all-zero file has the right size and a count of 0, but its sum would have to equal the
    // seed 0xDBDB. It is therefore rewritten like the other damaged ones.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int count;
    } cases[] = {{"valid", good, 1},
                 {"count 101", overFull, 0},
                 {"all zero", std::vector<std::uint8_t>(30004, 0), 0},
                 {"one byte long", longer, 0},
                 {"one byte short", shorter, 0},
                 {"damaged", badSum, 0}};
    for (const auto& c : cases) {
        WriteAll(file, c.bytes);
        library.LoadMacroLibrary();
        EXPECT_EQ(library.count(), c.count) << c.what;
        // Loading itself has already rewritten the file here, without a call to SaveMacroLibrary.
        const auto onDisk = ReadAll(file);
        ASSERT_EQ(onDisk.size(), 30004u) << c.what;
        if (c.count == 0) {
            EXPECT_EQ(onDisk[30002] | onDisk[30003] << 8, 0xDBDB) << c.what;
            EXPECT_TRUE(std::all_of(onDisk.begin(), onDisk.begin() + 30002, [](auto b) { return b == 0; }));
        }
    }
    // With the folder gone as well, loading has to create both the folder and the file.
    std::filesystem::remove_all(folder.path() / "config");
    library.LoadMacroLibrary();
    EXPECT_EQ(ReadAll(file).size(), 30004u);
}

TEST_F(MacroLibraryTest, NamesAreCutToFifteenCharacters)
{
    const int a = library.AddMacro(u"ABCDEFGHIJKLMNO");
    const int b = library.AddMacro(u"ABCDEFGHIJKLMNOP");
    saveAndReload();
    EXPECT_EQ(library.record(a).displayName(), u"ABCDEFGHIJKLMNO");
    EXPECT_EQ(library.record(b).displayName(), u"ABCDEFGHIJKLMNO");
    // After the cut both entries have the same name, and the search returns the first.
    EXPECT_EQ(library.FindMacroByName(u"ABCDEFGHIJKLMNO"), a);
    EXPECT_FALSE(library.RenameMacro(a, u"", false));
    // Index 2 is just past the two entries.
    EXPECT_FALSE(library.RenameMacro(2, u"x", false));

    // A 16th unit left in a record is not part of the name shown.
    library.record(a).name.setUnit(15, u'Z');
    EXPECT_EQ(library.record(a).displayName(), u"ABCDEFGHIJKLMNO");
}

TEST_F(MacroLibraryTest, NewRecordsAndLimit)
{
    const int index = library.AddMacro(u"First");
    // The reference is used again once the library is full, so records have to stay in place while
    // others are added.
    const MacroRecord& r = library.record(index);
    EXPECT_EQ(r.repeatCount, 1);
    EXPECT_EQ(r.recordFlags, 0x05);
    EXPECT_EQ(r.fixedDelay.get(), 20);
    EXPECT_EQ(r.loopTimes, 1);
    EXPECT_EQ(r.action.kindFlags, 8);
    EXPECT_EQ(r.action.functionCode, 7);
    EXPECT_EQ(r.action.repeat, 1);
    EXPECT_EQ(r.action.eventCount, 0);

    // The assertion also ends the loop if adding fails early, since the count would then never
    // reach 100.
    while (library.count() < 100)
        ASSERT_GE(library.AddMacro(u""), 0);
    EXPECT_EQ(library.AddMacro(u"one more"), -1);
    EXPECT_EQ(library.AppendRecord(u"one more", r), -1);
    EXPECT_EQ(library.count(), 100);
}

TEST_F(MacroLibraryTest, DeleteSelectsTheFollowingEntry)
{
    library.AddMacro(u"a");
    library.AddMacro(u"b");
    library.AddMacro(u"c");
    // Entry c moves down into slot 1, and the returned index selects it.
    EXPECT_EQ(library.DeleteMacro(1, 1), 1);
    EXPECT_EQ(library.record(1).displayName(), u"c");
    EXPECT_EQ(library.DeleteMacro(1, 1), 0);  // the last entry: the new last one
    EXPECT_EQ(library.DeleteMacro(0, 0), -1);  // the only entry: none
    EXPECT_EQ(library.count(), 0);
}

TEST_F(MacroLibraryTest, UnnamedCopyAndImportNames)
{
    library.AddMacro(u"New-00001");
    library.AddMacro(u"");
    library.AddMacro(u"");
    // Numbering passes over names already taken, so the two unnamed entries become 00002 and
    // 00003.
    EXPECT_TRUE(library.NameUnnamedMacros(true));
    EXPECT_EQ(library.record(1).displayName(), u"New-00002");
    EXPECT_EQ(library.record(2).displayName(), u"New-00003");
    // With no unnamed entry left there is nothing to change, and the result is false.
    EXPECT_FALSE(library.NameUnnamedMacros(true));

    library.editBuffer() = macroWith(u"Src", {0x0004});
    // The copy is appended under a Copy- number that starts at 00000; the name in the buffer is
    // not used.
    EXPECT_EQ(library.CopyEditRecord(), 3);
    EXPECT_EQ(library.record(3).displayName(), u"Copy-00000");
    EXPECT_EQ(library.record(3).action.eventCount, 1);
    library.editBuffer() = macroWith(u"Src", {0x0005});
    EXPECT_EQ(library.record(library.CopyEditRecord()).displayName(), u"Copy-00001");

    // A clash adds # and the first free number. A full-length name is shortened first: 13 letters
    // plus #1 make 15 characters.
    const struct {
        std::u16string fileName;
        std::vector<std::u16string> existing;
        std::u16string expected;
    } cases[] = {
        {u"Attack", {}, u"Attack"},
        {u"Attack", {u"Attack", u"Attack#1"}, u"Attack#2"},
        {u"ABCDEFGHIJKLMNO", {u"ABCDEFGHIJKLMNO"}, u"ABCDEFGHIJKLM#1"},
    };
    for (const auto& c : cases) {
        MacroLibrary lib(folder.path() / "other.qel");
        for (const auto& name : c.existing)
            lib.AddMacro(name);
        lib.editBuffer() = macroWith(u"editor", {});
        // The file's record has the default delay of 20, so 333 after the import can only come
        // from the edit buffer. Name and action come from the file.
        lib.editBuffer().fixedDelay.set(333);
        const auto path = folder.path() / "x.macro";
        ASSERT_TRUE(WriteMacroFile(path, macroWith(c.fileName, {0x0004, 0xC010, 0x4004}, 3)));
        const int target = lib.ImportMacro(path);
        ASSERT_GE(target, 0);
        EXPECT_EQ(lib.record(target).displayName(), c.expected);
        EXPECT_EQ(lib.record(target).action.eventCount, 3);
        EXPECT_EQ(lib.record(target).action.repeat, 3);
        EXPECT_EQ(lib.record(target).fixedDelay.get(), 333);  // the editor header stays
    }
}

TEST_F(MacroLibraryTest, ImportFillsTheFirstUnnamedEntryAndRefusesBadFiles)
{
    library.AddMacro(u"a");
    library.AddMacro(u"");
    const auto path = folder.path() / "m.macro";
    ASSERT_TRUE(WriteMacroFile(path, macroWith(u"Jump", {0x002C})));
    // The unnamed entry at index 1 is filled instead of a new one being added, so the count stays
    // at 2.
    EXPECT_EQ(library.ImportMacro(path), 1);
    EXPECT_EQ(library.count(), 2);

    auto bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 302u);
    // A macro file is one 300-byte record followed by its sum, with a seed different from the
    // library's.
    EXPECT_EQ(bytes[300] | bytes[301] << 8, Checksum16(std::span(bytes).first(300), 0x9999));
    auto bad = bytes;
    bad[301] ^= 1;
    auto longer = bytes;
    longer.push_back(0);
    // A wrong sum, one byte too many and one too few are each refused, and the library keeps its
    // two entries.
    for (const auto& b : {bad, longer, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)}) {
        WriteAll(path, b);
        EXPECT_FALSE(ReadMacroFile(path));
        EXPECT_EQ(library.ImportMacro(path), -1);
    }
    EXPECT_EQ(library.count(), 2);
}

TEST_F(MacroLibraryTest, AnUnnamedFileMacroIsNamedNotGivenTheEditorsName)
{
    library.AddMacro(u"Sprint");
    library.editBuffer() = library.record(0);  // the editor shows "Sprint"
    const auto path = folder.path() / "unnamed.macro";
    ASSERT_TRUE(WriteMacroFile(path, macroWith(u"", {0x0004, 0x4004})));
    const int target = library.ImportMacro(path);
    ASSERT_EQ(target, 1);
    // The import starts from the editor's header, which holds the name Sprint. Keeping that would
    // give two entries one name, so a New- number is assigned.
    EXPECT_EQ(library.record(target).displayName(), u"New-00001");
    EXPECT_EQ(library.record(target).action.eventCount, 2);
    EXPECT_EQ(library.record(0).displayName(), u"Sprint");
    EXPECT_EQ(library.FindMacroByName(u"Sprint"), 0);
    EXPECT_EQ(library.FindMacroByName(u"New-00001"), 1);
}

TEST_F(MacroLibraryTest, FindByEventsIgnoresRepeatKindAndName)
{
    add(macroWith(u"one", {0x0004, 0x4004}, 1));
    add(macroWith(u"two", {0x0004, 0x4004, 0xC005}, 1));
    add(macroWith(u"three", {0x0004, 0x4004}, 9));
    MacroRecord probe = macroWith(u"", {0x0004, 0x4004}, 0);
    probe.action.kindFlags = 0x88;
    probe.action.setEvent(2, 0x1234);  // beyond eventCount: ignored
    // The second argument is where the search starts, and a negative one begins at the first
    // entry. From 1 the search passes "two", which has a third event, and finds "three" at 2.
    EXPECT_EQ(library.FindMacroByEvents(probe.action, -5), 0);
    EXPECT_EQ(library.FindMacroByEvents(probe.action, 1), 2);
    EXPECT_EQ(library.FindMacroByEvents(probe.action, 3), -1);
}

TEST_F(MacroLibraryTest, DeviceMacrosTakeAKnownNameOrAreAddedNumbered)
{
    add(macroWith(u"Known", {0x0004, 0x4004}));
    ASSERT_TRUE(library.SaveMacroLibrary());

    MacroRecord same = macroWith(u"", {0x0004, 0x4004}, 0);
    same.action.kindFlags = kKindMacro | kRepeatUntilPressFlag;
    // The match is by events. The record passed in takes the library's name, and its loop fields
    // are set from the action: the until-press flag gives loopUntilPress 1 and loopTimes 0.
    library.MergeDeviceMacro(same);
    EXPECT_EQ(same.displayName(), u"Known");
    EXPECT_EQ(same.loopUntilPress, 1);
    EXPECT_EQ(same.loopTimes, 0);
    EXPECT_EQ(same.repeatCount, 1);
    EXPECT_EQ(library.count(), 1);

    MacroRecord fresh = macroWith(u"", {0x0005, 0x4005}, 4);
    fresh.modifierOn = {1, 0, 1, 0};
    library.MergeDeviceMacro(fresh);
    EXPECT_EQ(fresh.displayName(), u"[00000]");
    // A repeat of 4 without flags becomes loopTimes 1 with repeatCount 4, whereas the repeat of 0
    // below sets loopUntilRelease.
    EXPECT_EQ(fresh.loopTimes, 1);
    EXPECT_EQ(fresh.repeatCount, 4);
    EXPECT_EQ(fresh.modifierOn[2], 1);  // bytes 41-45 are kept
    MacroRecord another = macroWith(u"", {0x0006}, 0);
    library.MergeDeviceMacro(another);
    EXPECT_EQ(another.displayName(), u"[00001]");
    EXPECT_EQ(another.loopUntilRelease, 1);

    // Nothing was saved by hand after the first entry, so finding three here shows that each merge
    // writes the file.
    MacroLibrary reread(file);
    reread.LoadMacroLibrary();
    ASSERT_EQ(reread.count(), 3);
    EXPECT_EQ(reread.record(1).displayName(), u"[00000]");
    EXPECT_EQ(reread.record(1).action.eventCount, 2);
    EXPECT_EQ(reread.record(1).fixedDelay.get(), 20);

    // A macro without events is not added.
    MacroRecord empty = macroWith(u"", {});
    library.MergeDeviceMacro(empty);
    EXPECT_EQ(library.count(), 3);
}

TEST_F(MacroLibraryTest, ProfileMacrosKeepTheirNameOrGetANumber)
{
    add(macroWith(u"Reload", {0x0015, 0x4015}));
    ASSERT_TRUE(library.SaveMacroLibrary());

    MacroRecord same = macroWith(u"Reload", {0x0015, 0x4015});
    // Name and events both match, so no entry is added.
    library.MergeProfileMacro(same);
    EXPECT_EQ(library.count(), 1);

    MacroRecord different = macroWith(u"Reload", {0x0016});
    different.fixedDelay.set(77);
    // The name is taken by other events, so the macro is added with a number. The caller's record
    // gets the same new name and so still points to the right entry.
    library.MergeProfileMacro(different);
    ASSERT_EQ(library.count(), 2);
    EXPECT_EQ(different.displayName(), u"Reload#1");
    EXPECT_EQ(library.record(1).displayName(), u"Reload#1");
    EXPECT_EQ(library.record(1).fixedDelay.get(), 77);  // the profile's editor settings

    MacroRecord again = macroWith(u"Reload", {0x0016});
    library.MergeProfileMacro(again);  // already there as Reload#1
    EXPECT_EQ(library.count(), 2);
    // The numbered variants are compared too, so merging the same macro again does not create
    // Reload#2.
    EXPECT_EQ(again.displayName(), u"Reload#1");

    MacroRecord unknown = macroWith(u"Dash", {0x0017});
    library.MergeProfileMacro(unknown);
    EXPECT_EQ(library.count(), 3);
    EXPECT_EQ(unknown.displayName(), u"Dash");
    MacroLibrary reread(file);
    reread.LoadMacroLibrary();
    EXPECT_EQ(reread.count(), 3);
}

TEST_F(MacroLibraryTest, AProfileMacroThatAFullLibraryCannotTakeStaysUnnamed)
{
    add(macroWith(u"Reload", {0x0015, 0x4015}));
    // Together with Reload this makes 100 entries, each with its own events; M1 holds 0x0005 and
    // M99 holds 0x0067.
    for (int i = 1; i < 100; ++i) {
        std::u16string name = u"M";
        for (const char c : std::to_string(i))
            name += char16_t(c);
        add(macroWith(name, {MacroEvent(0x0004 + i)}));
    }
    ASSERT_TRUE(library.SaveMacroLibrary());
    ASSERT_EQ(library.count(), 100);

    // "Reload" names a library macro with other events: keeping the name would show and apply it.
    MacroRecord other = macroWith(u"Reload", {0x0016});
    // M18 holds this same event, 4 + 18 = 0x16, but a match under an unrelated name is not used.
    library.MergeProfileMacro(other);
    EXPECT_EQ(library.count(), 100);
    EXPECT_EQ(other.displayName(), u"");
    // Only the name is cleared; the events remain in the record.
    EXPECT_EQ(other.action.eventCount, 1);

    MacroRecord unknown = macroWith(u"Dash", {0x0017});
    library.MergeProfileMacro(unknown);
    EXPECT_EQ(unknown.displayName(), u"");

    // The same macro under its library name keeps it.
    MacroRecord same = macroWith(u"Reload", {0x0015, 0x4015});
    library.MergeProfileMacro(same);
    EXPECT_EQ(same.displayName(), u"Reload");
}

TEST(MacroRecord, ModifiersFromCombination)
{
    // Slots 0 to 3 map to modifierOn by position, so filled slots 0 and 2 give 1, 0, 1, 0. Finding
    // a combination also clears noModifier.
    MacroRecord r = macroWith(u"", {0x0100, 0x0000, 0x0400, 0x0000, 0x0004});
    r.noModifier = 1;
    ModifiersFromCombination(r);
    EXPECT_EQ(r.modifierOn, (std::array<std::uint8_t, 4>{1, 0, 1, 0}));
    EXPECT_EQ(r.noModifier, 0);
    // Three events do not have the five-slot form, so the record is left untouched.
    MacroRecord shortOne = macroWith(u"", {0x0100, 0x0200, 0x0400});
    shortOne.noModifier = 1;
    ModifiersFromCombination(shortOne);
    EXPECT_EQ(shortOne.noModifier, 1);
}

}  // namespace
