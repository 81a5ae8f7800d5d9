// The mouse's boot loader: switching the device into boot mode, transferring a 64 KB firmware image
// in 128-byte pieces with 135-byte feature reports, verifying it by reading it back, and restarting
// the device. Two loader kinds (3 and 4) share every step and differ only in the values of
// BootLoaderKind. All waits pump the event loop, as every device wait of the program does.
#pragma once

#include <cstddef>
#include <cstdint>

class DeviceHost;
class FirmwareProgress;
class TClassDevice;
struct FirmwareImage;

inline constexpr std::size_t kBootReportSize = 135;  // report ID included
inline constexpr std::size_t kBootUnlockReportSize = 8;
inline constexpr std::size_t kBootChunk = 128;
inline constexpr int kBootAttempts = 101;
inline constexpr int kBootPasses = 5;
inline constexpr int kRestartAttempts = 5;

enum BootCommand : std::uint8_t {
    kBootEnter = 0x80,
    kBootPrepare = 0x81,
    kBootWrite = 0x82,
    kBootVerify = 0x83,
    kBootRestart = 0x84,
};

// BootTransfer results besides the reply's status byte.
inline constexpr int kBootTransportFailed = -1;
inline constexpr int kBootVerifyMismatch = 3;

// The 135-byte boot report: [0] report ID, [1] command, [2] parameter (request) or status (reply),
// [3-4] address LE, [5] data length 0-128, [6-133] data, [134] 8-bit sum of bytes 0-133.
struct BootReport {
    std::uint8_t bytes[kBootReportSize] = {};

    std::uint8_t command() const { return bytes[1]; }
    std::uint8_t status() const { return bytes[2]; }
    std::uint16_t address() const { return static_cast<std::uint16_t>(bytes[3] | bytes[4] << 8); }
    std::uint8_t length() const { return bytes[5]; }
    std::uint8_t* data() { return bytes + 6; }
    const std::uint8_t* data() const { return bytes + 6; }
    std::uint8_t sum() const;  // 8-bit sum of bytes 0-133
    void set(std::uint8_t command, std::uint16_t address, const std::uint8_t* data, std::size_t length);
};
static_assert(sizeof(BootReport) == kBootReportSize);

struct BootLoaderKind {
    int kind;
    std::size_t pageCountBytes;       // width of the page count in the prepare command
    std::uint32_t restartWaitMs;      // the wait for the device to leave after the restart request
    std::uint32_t returnWaitMs;       // the wait for it to come back once it has left
    const std::uint8_t* unlockPayload;// 56 bytes, sent in eight 7-byte unlock reports
};

// The kind's values, or null for a kind that has no boot loader here.
const BootLoaderKind* FindBootLoaderKind(int kind);

class BootLoader {
public:
    // `image` was loaded and its header checked before; `progress` may be null.
    BootLoader(TClassDevice& device, DeviceHost& host, const FirmwareImage& image,
               FirmwareProgress* progress);

    // Runs the whole download for `kind` and returns the last state text shown (230 on success).
    int DownloadFirmware(int kind);

    // One request and its reply; -1 on a transport failure, 3 when verify data differ, else the
    // reply's status byte. A restart request returns 0 as soon as it was sent (the device goes
    // away) and clears the host's downloadRunning.
    int BootTransfer(BootReport& report);

    bool EnterBootMode(const BootLoaderKind& kind);
    bool Restart(const BootLoaderKind& kind);

    // Tests shorten both restart waits; 0 keeps the kind's own.
    void SetRestartWaitMs(std::uint32_t ms) { restartWaitOverride = ms; }

private:
    bool Open() const;
    bool Terminating() const;
    void Show(int textId);
    // Waits about `ms` milliseconds while pumping events.
    void Pause(std::uint32_t ms) const;
    bool Prepare(const BootLoaderKind& kind, std::uint16_t base, std::uint32_t length);
    bool TransferAll(std::uint8_t command, std::uint16_t base, std::uint32_t length);
    // Waits until `done` holds or `ms` have passed (or the application terminates).
    template <typename Done>
    bool WaitFor(std::uint32_t ms, Done done) const;

    TClassDevice& device;
    DeviceHost& host;
    const FirmwareImage& image;
    FirmwareProgress* progress;
    std::uint32_t restartWaitOverride = 0;
    int lastText = 0;
    std::int32_t serial = 0;  // the connection the download runs on
};
