#include "formats/macro/macro_library.h"

#include "formats/menu/function_catalogue.h"
#include "platform/files/user_files.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kNameBytes = sizeof(MacroRecord::name);

std::u16string ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Prefix + the number in five digits, then the rest, e.g. ("New-", 7, "") -> "New-00007".
std::u16string numbered(std::u16string_view prefix, int number, std::u16string_view suffix)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", number);
    return std::u16string(prefix) + ascii(digits) + std::u16string(suffix);
}

void copyName(MacroRecord& to, const MacroRecord& from)
{
    to.name = from.name;
}

}  // namespace

std::u16string NameWithSuffix(std::u16string_view name, std::u16string_view suffix)
{
    // With the limit of 15, a 15-character name and "#12" leave room for 12 characters of the
    // name. A suffix of 15 or more leaves no room for the name and is itself not cut.
    const std::size_t room = MacroRecord::kMaxNameLength > suffix.size() ? MacroRecord::kMaxNameLength - suffix.size() : 0;
    return std::u16string(name.substr(0, std::min(room, name.size()))) + std::u16string(suffix);
}

MacroLibrary::MacroLibrary(std::filesystem::path file)
    : file_(std::move(file)), image_(std::make_unique<MacroLibraryImage>())
{
    static_assert(kNameBytes == 32);
}

void MacroLibrary::LoadMacroLibrary()
{
    const UserFileBytes file = ReadUserFile(file_, sizeof(MacroLibraryImage));
    if (file.read()) {
        if (auto loaded = MacroLibraryFromFile(file.bytes)) {
            *image_ = *loaded;
            return;
        }
    }
    *image_ = MacroLibraryImage{};
    // A library that cannot be read stays as it is: the user's macros are in it.
    if (!file.heldBack())
        SaveMacroLibrary();
}

bool MacroLibrary::SaveMacroLibrary()
{
    // Writing updates the checksum of the image it is given, so it gets a copy; memory takes the
    // new checksum only once the file is written.
    auto copy = std::make_unique<MacroLibraryImage>(*image_);
    if (!WriteMacroLibraryFile(file_, *copy))
        return false;
    image_->checksum = copy->checksum;
    return true;
}

int MacroLibrary::FindMacroByName(std::u16string_view name) const
{
    for (int i = 0; i < count(); ++i) {
        if (record(i).displayName() == name)
            return i;
    }
    return -1;
}

int MacroLibrary::FindMacroByEvents(const ActionBlock& block, int start) const
{
    for (int i = std::max(start, 0); i < count(); ++i) {
        if (record(i).action.sameEvents(block))
            return i;
    }
    return -1;
}

void MacroLibrary::ResetEditRecord(MacroRecord& record)
{
    record = MacroRecord{};
    record.action = DefaultMacroBlock();
    record.repeatCount = 1;
    record.recordFlags = kDefaultRecordFlags;
    record.fixedDelay.set(kDefaultFixedDelay);
    record.loopTimes = 1;
}

bool MacroLibrary::StoreEditRecord(int index)
{
    if (!validIndex(index))
        return false;
    record(index) = editBuffer_;
    return true;
}

bool MacroLibrary::RenameEditRecord(int index, std::u16string_view name)
{
    if (!validIndex(index) || name.empty())
        return false;
    editBuffer_.setName(name);
    return StoreEditRecord(index);
}

bool MacroLibrary::RenameMacro(int index, std::u16string_view name, bool alsoEditBuffer)
{
    if (!validIndex(index) || name.empty())
        return false;
    record(index).setName(name);
    if (alsoEditBuffer)
        copyName(editBuffer_, record(index));
    return true;
}

int MacroLibrary::AddMacro(std::u16string_view name)
{
    if (count() >= static_cast<int>(kMaxMacros))
        return -1;
    ResetEditRecord();
    const int index = count();
    // The count goes up first because the store below refuses an index that is not under it; a
    // refused store puts it back.
    setCount(index + 1);
    const bool stored = name.empty() ? StoreEditRecord(index) : RenameEditRecord(index, name);
    if (!stored) {
        setCount(index);
        return -1;
    }
    return index;
}

int MacroLibrary::AppendRecord(std::u16string_view name, MacroRecord source)
{
    if (count() >= static_cast<int>(kMaxMacros))
        return -1;
    const int index = count();
    setCount(index + 1);
    // The new slot first serves as a source of default header values. The header copy includes the
    // name, so the name is set after it.
    ResetEditRecord(record(index));
    source.copyHeaderFrom(record(index));
    source.setName(name);
    record(index) = source;
    return index;
}

int MacroLibrary::DeleteMacro(int index, int selection)
{
    if (!validIndex(index))
        return selection;
    auto& records = image_->records;
    // Closes the gap: deleting index 1 of 4 macros moves 2 and 3 to 1 and 2. Slot 3 is then
    // zeroed, as unused slots are still written to the file.
    std::move(records.begin() + index + 1, records.begin() + count(), records.begin() + index);
    setCount(count() - 1);
    records[static_cast<std::size_t>(count())] = MacroRecord{};
    if (count() == 0 || selection < 0)
        return -1;
    return std::min(selection, count() - 1);
}

bool MacroLibrary::NameUnnamedMacros(bool all, int selected)
{
    bool named = false;
    int number = 1;
    for (int i = 0; i < count(); ++i) {
        if ((!all && i != selected) || !record(i).displayName().empty())
            continue;
        // The number carries over between entries. With New-00001 taken, two unnamed macros get
        // New-00002 and New-00003: the second search starts at 2, finds it just taken and moves
        // on.
        for (; number <= static_cast<int>(kMaxMacros); ++number) {
            const std::u16string name = numbered(u"New-", number, u"");
            if (FindMacroByName(name) < 0) {
                record(i).setName(name);
                named = true;
                break;
            }
        }
    }
    return named;
}

std::u16string MacroLibrary::freeNumberedName(std::u16string_view format, int first) const
{
    // format is "prefix#suffix" with '#' standing for the five digits.
    const std::size_t hash = format.find(u'#');
    // Tries 100 numbers, so a library with fewer than 100 macros has a free one; an empty result
    // means all are held.
    for (int j = first; j < first + static_cast<int>(kMaxMacros); ++j) {
        const std::u16string name = numbered(format.substr(0, hash), j, format.substr(hash + 1));
        if (FindMacroByName(name) < 0)
            return name;
    }
    return {};
}

int MacroLibrary::CopyEditRecord()
{
    const std::u16string name = freeNumberedName(u"Copy-#", 0);
    if (name.empty())
        return -1;
    // AddMacro resets the edit buffer, so its content is set aside and put back before the final
    // store under the new name.
    const MacroRecord copied = editBuffer_;
    const int index = AddMacro(u"");
    if (index < 0)
        return -1;
    editBuffer_ = copied;
    RenameEditRecord(index, name);
    return index;
}

int MacroLibrary::ImportMacro(const std::filesystem::path& path)
{
    if (count() >= static_cast<int>(kMaxMacros))
        return -1;
    const auto fromFile = ReadMacroFile(path);
    if (!fromFile)
        return -1;
    // Kept because AddMacro may reset the buffer, while the imported macro takes its header from
    // the editor's state before that.
    const MacroRecord before = editBuffer_;

    const std::u16string fileName = fromFile->displayName();
    std::u16string candidate = fileName;
    for (int number = 1; FindMacroByName(candidate) >= 0 && number <= static_cast<int>(kMaxMacros); ++number)
        candidate = NameWithSuffix(fileName, u"#" + ascii(std::to_string(number)));

    int target = -1;
    for (int i = 0; i < count() && target < 0; ++i) {
        if (record(i).displayName().empty())
            target = i;
    }
    if (target < 0)
        target = AddMacro(candidate);
    if (target < 0)
        return -1;

    editBuffer_ = *fromFile;
    editBuffer_.copyHeaderFrom(before);
    // The header copy brought the editor's name along: the file's macro must not carry it.
    editBuffer_.setName(candidate);
    if (!StoreEditRecord(target))
        return -1;
    // An unnamed file macro is named here.
    NameUnnamedMacros(true);
    return target;
}

bool MacroLibrary::ExportMacro(const std::filesystem::path& path) const
{
    return WriteMacroFile(path, editBuffer_);
}

// The record passed in must not be one of this library's own, since the reload overwrites those in
// place.
void MacroLibrary::MergeDeviceMacro(MacroRecord& r)
{
    if (r.action.eventCount == 0)
        return;
    const MacroRecord kept = r;
    LoadMacroLibrary();

    auto bytes = BytesOf(r);
    std::fill(bytes.begin(), bytes.begin() + offsetof(MacroRecord, noModifier), 0);
    r.recordFlags = kDefaultRecordFlags;
    r.fixedDelay.set(kDefaultFixedDelay);
    // Without the flag, a repeat of 3 gives repeatCount 3 and loopTimes, and a repeat of 0 gives
    // repeatCount 1 and loopUntilRelease. The flag wins over both.
    r.repeatCount = r.action.repeat != 0 ? r.action.repeat : 1;
    if (r.action.kindFlags & kRepeatUntilPressFlag)
        r.loopUntilPress = 1;
    else if (r.action.repeat != 0)
        r.loopTimes = 1;
    else
        r.loopUntilRelease = 1;

    const int same = FindMacroByEvents(r.action, 0);
    if (same >= 0) {
        copyName(r, record(same));
        return;
    }
    const std::u16string name = freeNumberedName(u"[#]", 0);
    if (name.empty())
        return;
    const int added = AppendRecord(name, kept);
    if (added < 0)
        return;
    copyName(r, record(added));
    SaveMacroLibrary();
}

void MacroLibrary::MergeProfileMacro(MacroRecord& r)
{
    if (r.action.eventCount == 0)
        return;
    LoadMacroLibrary();

    const std::u16string name = r.displayName();
    // A record the library cannot take stays unnamed: its name may name another macro there.
    auto add = [&](std::u16string_view under) {
        const int added = AppendRecord(under, r);
        if (added < 0) {
            r.setName(u"");
            return;
        }
        // AppendRecord gave the stored record a default header, and the next step puts back the
        // one from r. The stored name goes to r first because the header copy carries the name
        // along.
        copyName(r, record(added));
        record(added).copyHeaderFrom(r);
        SaveMacroLibrary();
    };

    const int a = FindMacroByName(name);
    if (a < 0) {
        add(name);
        return;
    }
    // The search starts at a, so b equal to a means the same name with the same events, and
    // nothing is left to do.
    const int b = FindMacroByEvents(r.action, a);
    if (b == a)
        return;
    // Say Attack is at index 2 with other events. If Attack#1 is free, r is added under it. If
    // Attack#1 is at 5 and b is 5, r takes that name and nothing is added.
    for (int number = 1; number <= static_cast<int>(kMaxMacros); ++number) {
        const std::u16string candidate = NameWithSuffix(name, u"#" + ascii(std::to_string(number)));
        const int holder = FindMacroByName(candidate);
        if (holder < 0) {
            add(candidate);
            return;
        }
        if (holder == b)
            break;
    }
    if (b >= 0)
        copyName(r, record(b));
    else
        r.setName(u"");
}
