// The user's macro library (up to 100 macros in "macro.qel") with the record the macro window
// edits, and every library operation that does not need the window. Library index = position in
// the window's name list; the window rebuilds its list from records() after an operation.
#pragma once

#include "formats/macro/macro_files.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

class MacroLibrary {
public:
    // file: the library file, normally configFolder / "macro.qel".
    explicit MacroLibrary(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    int count() const { return image_->count.get(); }
    const MacroRecord& record(int index) const { return image_->records[static_cast<std::size_t>(index)]; }
    MacroRecord& record(int index) { return image_->records[static_cast<std::size_t>(index)]; }
    const MacroLibraryImage& image() const { return *image_; }
    // The record the macro window is working on.
    MacroRecord& editBuffer() { return editBuffer_; }
    const MacroRecord& editBuffer() const { return editBuffer_; }

    // Replaces the library in memory (the file is not touched).
    void adoptImage(const MacroLibraryImage& image) { *image_ = image; }
    // Reads the file; a missing, short, long, over-full or damaged file is replaced by an empty
    // library, which is written back at once. A file that cannot be read gives an empty library
    // in memory and is left alone (see ReadUserFile).
    void LoadMacroLibrary();
    // Writes the library (checksum recomputed); failures leave memory as it is.
    bool SaveMacroLibrary();

    // First record whose name equals name exactly; the empty name finds the first unnamed record.
    int FindMacroByName(std::u16string_view name) const;
    // First index >= max(start, 0) with the same event count and event words.
    int FindMacroByEvents(const ActionBlock& block, int start) const;

    // A new macro: zero header with the defaults (repeat 1, flags 0x05, delay 20 ms, loop times)
    // and the default macro block.
    static void ResetEditRecord(MacroRecord& record);
    void ResetEditRecord() { ResetEditRecord(editBuffer_); }
    bool StoreEditRecord(int index);
    bool RenameEditRecord(int index, std::u16string_view name);
    bool RenameMacro(int index, std::u16string_view name, bool alsoEditBuffer);
    // Appends a new macro built in the edit buffer; -1 at 100 macros.
    int AddMacro(std::u16string_view name);
    // Appends source under name with a fresh editor header; -1 at 100 macros.
    int AppendRecord(std::u16string_view name, MacroRecord source);
    // Removes a macro; returns the selection that follows from selection (-1 for none).
    int DeleteMacro(int index, int selection);
    // Names unnamed entries "New-%05d" (every entry when all, else only selected); true when at
    // least one name was given.
    bool NameUnnamedMacros(bool all, int selected = -1);
    // Adds a copy of the edit buffer named "Copy-%05d"; the new index or -1.
    int CopyEditRecord();

    // Adds the macro of a ".macro" file under a free name (Attack, Attack#1, ...); the target
    // index, or -1 when the library is full or the file is not valid.
    int ImportMacro(const std::filesystem::path& path);
    // Writes the edit buffer to a ".macro" file.
    bool ExportMacro(const std::filesystem::path& path) const;

    // A macro read from the mouse: takes the name of a library macro with the same events, or is
    // added as "[%05d]" and the library saved. record gets its editor header and name.
    void MergeDeviceMacro(MacroRecord& record);
    // A macro of an imported profile: kept under its name, or under name#n when another macro
    // holds the name. record takes the name it ends up with.
    void MergeProfileMacro(MacroRecord& record);

private:
    bool validIndex(int index) const { return index >= 0 && index < count(); }
    void setCount(int n) { image_->count.set(static_cast<std::uint16_t>(n)); }
    // The first of prefix + five digits, j = 0..99 (printf "%05d"), that no macro holds.
    std::u16string freeNumberedName(std::u16string_view format, int first) const;

    std::filesystem::path file_;
    std::unique_ptr<MacroLibraryImage> image_;
    MacroRecord editBuffer_{};
};

// name cut so that name + suffix holds at most 15 characters, followed by suffix.
std::u16string NameWithSuffix(std::u16string_view name, std::u16string_view suffix);
