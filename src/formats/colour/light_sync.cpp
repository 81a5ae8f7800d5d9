#include "formats/colour/light_sync.h"

#include "formats/checksum.h"
#include "platform/files/atomic_file.h"
#include "platform/files/user_files.h"

std::uint16_t LightSyncImage::computeChecksum() const
{
    // Covers the record alone; with the checksum word included, the sum would depend on its own
    // result.
    return Checksum16(BytesOf(record), kLightSyncChecksumSeed);
}

LightSyncRecord DefaultLightSyncRecord()
{
    // Red, orange, yellow, green, blue, cyan, magenta, white, black as 0x00BBGGRR.
    static constexpr std::uint32_t kUserColors[9] = {
        0x000000FF, 0x00007FFF, 0x0000FFFF, 0x0000FF00, 0x00FF0000,
        0x00FFFF00, 0x00FF00FF, 0x00FFFFFF, 0x00000000,
    };
    LightSyncRecord record;
    record.effect = 1;
    record.rgbMode = 0;
    record.brightness = 3;
    record.speed = 3;
    record.deviceMask.set(0);
    record.color.set(0x00FF0000);
    for (std::size_t i = 0; i < record.userColors.size(); ++i)
        record.userColors[i].set(kUserColors[i]);
    return record;
}

std::optional<LightSyncImage> LightSyncFromFile(std::span<const std::uint8_t> bytes)
{
    LightSyncImage image;
    if (!RecordFromBytes(image, bytes) || image.checksum.get() != image.computeChecksum())
        return std::nullopt;
    return image;
}

LightSyncImage LoadLightSync(const std::filesystem::path& path)
{
    const UserFileBytes file = ReadUserFile(path, sizeof(LightSyncImage));
    if (file.read()) {
        if (auto image = LightSyncFromFile(file.bytes))
            return *image;
    }
    LightSyncImage image;
    image.record = DefaultLightSyncRecord();
    if (file.heldBack())
        image.updateChecksum();  // the file is left as it is
    else
        SaveLightSync(path, image);
    return image;
}

bool SaveLightSync(const std::filesystem::path& path, LightSyncImage& image)
{
    image.updateChecksum();
    return WriteFileAtomically(path, BytesOf(image));
}
