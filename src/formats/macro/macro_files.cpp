/*
 * Checks, reads and writes two fixed-size binary formats, the whole library and a single macro,
 * each ending in a checksum with its own seed. Reading copies the file bytes into a record image
 * and hands it on only when the image passes its check, so callers get a complete value or
 * nothing. Writing computes the checksum last, then replaces the file atomically.
 */
#include "formats/macro/macro_files.h"

#include "formats/checksum.h"
#include "platform/files/atomic_file.h"

#include <memory>
#include <system_error>

std::uint16_t MacroLibraryImage::computeChecksum() const
{
    // Slots beyond count are covered too, so left-over records there change the sum.
    return Checksum16(BytesOf(*this).first<kChecksummedBytes>(), kMacroLibraryChecksumSeed);
}

std::uint16_t MacroFileImage::computeChecksum() const
{
    return Checksum16(BytesOf(record), kMacroFileChecksumSeed);
}

std::optional<MacroLibraryImage> MacroLibraryFromFile(std::span<const std::uint8_t> bytes)
{
    auto image = std::make_unique<MacroLibraryImage>();
    if (!RecordFromBytes(*image, bytes) || !image->valid())
        return std::nullopt;
    return *image;
}

std::optional<MacroLibraryImage> ReadMacroLibraryFile(const std::filesystem::path& path)
{
    const auto bytes = ReadFileBytes(path, sizeof(MacroLibraryImage));
    if (!bytes)
        return std::nullopt;
    return MacroLibraryFromFile(*bytes);
}

bool WriteMacroLibraryFile(const std::filesystem::path& path, MacroLibraryImage& image)
{
    // The error is dropped because a folder that is still absent makes the write below fail.
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    image.updateChecksum();
    return WriteFileAtomically(path, BytesOf(image));
}

std::optional<MacroRecord> MacroRecordFromFile(std::span<const std::uint8_t> bytes)
{
    MacroFileImage image;
    if (!RecordFromBytes(image, bytes) || image.checksum.get() != image.computeChecksum())
        return std::nullopt;
    return image.record;
}

std::optional<MacroRecord> ReadMacroFile(const std::filesystem::path& path)
{
    const auto bytes = ReadFileBytes(path, sizeof(MacroFileImage));
    if (!bytes)
        return std::nullopt;
    return MacroRecordFromFile(*bytes);
}

bool WriteMacroFile(const std::filesystem::path& path, const MacroRecord& record)
{
    MacroFileImage image;
    image.record = record;
    // The sum covers the record, so the record must be in place first.
    image.checksum.set(image.computeChecksum());
    return WriteFileAtomically(path, BytesOf(image));
}
