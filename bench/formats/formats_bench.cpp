// Firmware HEX loading (a full 64 KB image, 16 data bytes a line as usual) and the profile files.
#include "formats/firmware/firmware_image.h"
#include "formats/k27/profile_files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {

// mkdtemp creates the folder and writes its unique name over the X's, so it needs a writable
// string, and pattern then holds the real path. The caller removes the folder.
std::filesystem::path makeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "qtx-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// The fixed seed gives the same text on each call. It has 65536 / 16 = 4096 data lines of 45 bytes
// and an end record of 13, which is 184333 bytes.
std::string hexText64K()
{
    std::mt19937 random(1);
    std::string text;
    char line[64];
    for (unsigned address = 0; address < 0x10000; address += 16) {
        // The checksum covers the byte count, both address bytes, the record type (0 here) and the
        // data. Address 0x0120 starts it at 16 + 1 + 32 = 49.
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        int n = std::snprintf(line, sizeof line, ":10%04X00", address);
        for (int i = 0; i < 16; ++i) {
            const unsigned b = random() & 0xFF;
            sum += b;
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", b);
        }
        // The checksum brings the low byte of the sum to 0: for 0x231 it is 0x100 - 0x31 = 0xCF.
        // The outer mask turns 0x100 into 00 when the low byte is already 0.
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    return text + ":00000001FF\r\n";
}

void BM_LoadHexFile64K(benchmark::State& state)
{
    const auto folder = makeTempFolder();
    const auto path = folder / "PX20517-QTX-K27-231026-1.00-0012-A0EA.hex";
    const std::string text = hexText64K();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first timed load.
    std::ofstream(path, std::ios::binary) << text;
    auto image = std::make_unique<FirmwareImage>();
    for (auto _ : state) {
        if (!LoadFirmwareImage(path.string(), nullptr, nullptr, 0, *image))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(image->imageTotal);
    }
    // Counts the bytes of HEX text, not the 65536 bytes they decode to.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadHexFile64K)->Unit(benchmark::kMillisecond);

void BM_ParseHexLines64K(benchmark::State& state)
{
    // Split before the loop, so only the parsing is timed; BM_LoadHexFile64K measures the whole
    // load from disk.
    const auto lines = SplitHexLines(hexText64K());
    auto image = std::make_unique<FirmwareImage>();
    for (auto _ : state) {
        if (!ParseIntelHex(lines, *image))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(image->imageTotal);
    }
}
BENCHMARK(BM_ParseHexLines64K)->Unit(benchmark::kMillisecond);

void BM_LoadFiveProfiles(benchmark::State& state)
{
    const auto folder = makeTempFolder();
    auto store = std::make_unique<ProfileStore>(folder);
    // Runs once, untimed, ahead of the loads in the new folder.
    store->SaveProfiles(-1);
    for (auto _ : state)
        store->LoadProfiles(-1);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadFiveProfiles)->Unit(benchmark::kMillisecond);

// Each file is flushed to disk before it replaces the old one; this dominates the time.
void BM_SaveFiveProfiles(benchmark::State& state)
{
    const auto folder = makeTempFolder();
    auto store = std::make_unique<ProfileStore>(folder);
    for (auto _ : state) {
        // Inside the loop, so its cost is part of the measured save.
        store->PrepareProfilesForWrite();
        if (!store->SaveProfiles(-1))
            state.SkipWithError("save failed");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveFiveProfiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
