#include "device/boot_loader.h"

#include "build_config.h"
#include "device/class_device.h"
#include "device/device_host.h"
#include "device/event_pump.h"
#include "device/firmware_progress.h"
#include "device/tick_count.h"
#include "formats/firmware/firmware_image.h"
#include "platform/hid/hid_device.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstring>

Q_LOGGING_CATEGORY(lcBoot, "qtx.boot")

namespace {

constexpr std::uint8_t kRestartParameter = 0x32;
constexpr std::uint32_t kProgressStep = 1024;
constexpr std::uint32_t kRestartRetryGapMs = 10;
constexpr std::size_t kUnlockReports = 8;
constexpr std::size_t kUnlockBytesPerReport = 7;

// A device that has left for its restart is back on the bus within a few seconds: its boot
// loader starts the new firmware at once, and the bus enumerates it in well under a second.
// Waiting longer only delays the failure text for a mouse that was unplugged meanwhile.
constexpr std::uint32_t kReturnWaitMs = 10000;

// Only the K27's loader payload is known to this build; a kind-3 device would bring its own.
const BootLoaderKind kKinds[] = {
    {3, 1, 50000, kReturnWaitMs, kBootUnlockPayload},
    {4, 2, 60000, kReturnWaitMs, kBootUnlockPayload},
};

// Adds modulo 256, so an overflow wraps: 0xF0 + 0x20 gives 0x10.
std::uint8_t sum8(const std::uint8_t* p, std::size_t n)
{
    std::uint8_t s = 0;
    for (std::size_t i = 0; i < n; ++i)
        s = static_cast<std::uint8_t>(s + p[i]);
    return s;
}

}  // namespace

// Leaves out the last byte, where the checksum itself is stored, so the same call serves to fill
// in a request and to check a reply.
std::uint8_t BootReport::sum() const
{
    return sum8(bytes, kBootReportSize - 1);
}

// Starts from a zeroed report, so byte 2 and unused data bytes go out as 0. The report ID and
// checksum are left to BootTransfer.
void BootReport::set(std::uint8_t cmd, std::uint16_t address, const std::uint8_t* src, std::size_t length)
{
    std::memset(bytes, 0, sizeof bytes);
    // The cut to 128 bytes comes first, so the length byte and the copy agree and the copy stays
    // clear of the checksum byte.
    length = std::min(length, kBootChunk);
    bytes[1] = cmd;
    // Low byte first: address 0x1234 is stored as 0x34, 0x12.
    bytes[3] = static_cast<std::uint8_t>(address);
    bytes[4] = static_cast<std::uint8_t>(address >> 8);
    bytes[5] = static_cast<std::uint8_t>(length);
    if (src && length)
        std::memcpy(data(), src, length);
}

const BootLoaderKind* FindBootLoaderKind(int kind)
{
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

BootLoader::BootLoader(TClassDevice& device, DeviceHost& host, const FirmwareImage& image,
                       FirmwareProgress* progress)
    : device(device), host(host), image(image), progress(progress), serial(device.connectionSerial)
{
}

bool BootLoader::Open() const
{
    // A device attached again meanwhile (unplugged and plugged back) is another connection: the
    // running step must not continue on it.
    return device.IsOpen() && device.connectionSerial == serial;
}

bool BootLoader::Terminating() const
{
    return host.IsTerminating();
}

// The text is remembered even without a progress window, because DownloadFirmware returns it as
// its result.
void BootLoader::Show(int textId)
{
    lastText = textId;
    qCDebug(lcBoot) << "state text" << textId;
    if (progress)
        progress->ShowStateTextId(textId);
}

void BootLoader::Pause(std::uint32_t ms) const
{
    // The loop body runs before the test, so events are pumped at least once even for 0 ms or
    // while terminating.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do
        PumpEventsUntil(deadline);
    while (!Terminating() && std::chrono::steady_clock::now() < deadline);
}

template <typename Done>
bool BootLoader::WaitFor(std::uint32_t ms, Done done) const
{
    // The device going and coming back are device-change events: the wait wakes on them.
    const std::uint32_t start = GetTickCount();
    EventWait wait;
    while (!Terminating()) {
        // Tested before the timeout, so a condition that came true during the last step still
        // counts.
        if (done())
            return true;
        // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ms.
        if (GetTickCount() - start >= ms)
            return false;
        wait.Step();
    }
    return false;
}

// Sends one request and, except for a restart, polls for its reply. Sending and polling each get
// up to kBootAttempts tries with a short pause between them, but a reply that arrives damaged or
// for another address is a failure at once; repeating is left to the caller.
int BootLoader::BootTransfer(BootReport& report)
{
    if (!Open())
        return kBootTransportFailed;
    const std::uint8_t reportId = device.GetBootReportId();
    const std::uint8_t command = report.command();
    if (command == kBootRestart)
        report.bytes[2] = kRestartParameter;
    report.bytes[0] = reportId;
    // Has to come last: the sum covers the report ID and the restart parameter set just above.
    report.bytes[kBootReportSize - 1] = report.sum();

    bool sent = false;
    for (int attempt = 0; attempt < kBootAttempts && !Terminating() && Open(); ++attempt) {
        // Pumping events may release the device (an unplug): look again before using it.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!Open())
            break;
        if (device.hidDevice->setFeature(report.bytes, kBootReportSize)) {
            sent = true;
            break;
        }
        Pause(1);
    }
    if (!sent)
        return kBootTransportFailed;
    // The device leaves after a restart, so no reply is awaited. Clearing downloadRunning lifts
    // the block that TClassDevice::TransferAllowed puts on ordinary transfers during a download.
    if (command == kBootRestart) {
        host.downloadRunning = false;
        return 0;
    }

    BootReport reply;
    bool received = false;
    for (int attempt = 0; attempt < kBootAttempts && !Terminating() && Open(); ++attempt) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!Open())
            break;
        std::memset(reply.bytes, 0, kBootReportSize);
        reply.bytes[0] = reportId;
        // Preset to the complement of the command (0x7D for 0x82), so a buffer the read left
        // untouched cannot pass for a reply.
        reply.bytes[1] = static_cast<std::uint8_t>(~command);
        if (device.hidDevice->getFeature(reply.bytes, kBootReportSize) && reply.bytes[0] == reportId
            && reply.command() == command) {
            received = true;
            break;
        }
        Pause(1);
    }
    if (!received)
        return kBootTransportFailed;
    // The reply has to echo address and length of the request, which keeps an answer to an earlier
    // piece from being taken for this one.
    if (reply.bytes[kBootReportSize - 1] != reply.sum() || reply.address() != report.address()
        || reply.length() != report.length())
        return kBootTransportFailed;
    // The address check keeps the comparison inside the 64 KB image. Differing data win over the
    // status byte the device sent.
    if (command == kBootVerify && reply.length() <= kBootChunk
        && std::uint32_t(reply.address()) + reply.length() <= 0x10000u
        && std::memcmp(reply.data(), image.bytes.data() + reply.address(), reply.length()) != 0)
        return kBootVerifyMismatch;
    return reply.status();
}

// Sends the unlock sequence, then the enter command. With the device gone the unlock is skipped
// and BootTransfer reports the failure.
bool BootLoader::EnterBootMode(const BootLoaderKind& kind)
{
    if (Open()) {
        const std::uint8_t unlockId = device.GetBootUnlockReportId();
        std::uint8_t report[kBootUnlockReportSize] = {unlockId};
        // The first report carries no payload; its result does not matter (a device already in
        // boot mode may refuse it).
        device.hidDevice->setFeature(report, kBootUnlockReportSize);
        for (std::size_t i = 0; i < kUnlockReports; ++i) {
            report[0] = unlockId;
            // Report i carries payload bytes 7*i to 7*i+6 behind the ID, so the last one (i = 7)
            // ends at byte 55 of 56.
            std::memcpy(report + 1, kind.unlockPayload + i * kUnlockBytesPerReport, kUnlockBytesPerReport);
            if (!Open() || !device.hidDevice->setFeature(report, kBootUnlockReportSize))
                return false;
        }
    }
    BootReport enter;
    enter.set(kBootEnter, 0, nullptr, 0);
    return BootTransfer(enter) == 0;
}

bool BootLoader::Prepare(const BootLoaderKind& kind, std::uint16_t base, std::uint32_t length)
{
    const std::uint32_t pages = length >> 7;
    // Page count in 128-byte pages, low byte first: 56320 bytes are 440 pages, 0x01B8, stored as
    // 0xB8, 0x01. A kind with a one-byte count sends just the first of the two.
    const std::uint8_t count[2] = {static_cast<std::uint8_t>(pages), static_cast<std::uint8_t>(pages >> 8)};
    BootReport prepare;
    prepare.set(kBootPrepare, base, count, kind.pageCountBytes);
    return BootTransfer(prepare) == 0;
}

// Walks the range in pieces of up to 128 bytes and stops at the first one that fails; 300 bytes go
// as 128, 128 and 44. Write and verify share it, as both requests carry the image data and
// BootTransfer does the comparing for verify.
bool BootLoader::TransferAll(std::uint8_t command, std::uint16_t base, std::uint32_t length)
{
    if (progress)
        progress->ProgressRange(0, static_cast<int>(length), 0);
    std::uint32_t nextMark = kProgressStep;
    for (std::uint32_t offset = 0; offset < length; offset += kBootChunk) {
        const std::uint32_t n = std::min<std::uint32_t>(kBootChunk, length - offset);
        const std::uint32_t address = base + offset;
        BootReport report;
        report.set(command, static_cast<std::uint16_t>(address), image.bytes.data() + address, n);
        const int status = BootTransfer(report);
        if (status != 0) {
            qCDebug(lcBoot) << "boot command" << Qt::hex << command << "at" << address << "returned"
                            << status;
            return false;
        }
        // Progress moves once per 1024 bytes, that is after eight full pieces.
        if (offset + n >= nextMark) {
            if (progress)
                progress->ProgressPos(static_cast<int>(offset + n));
            nextMark += kProgressStep;
        }
    }
    if (progress)
        progress->ProgressDone();
    return true;
}

bool BootLoader::Restart(const BootLoaderKind& kind)
{
    bool sent = false;
    for (int attempt = 0; attempt < kRestartAttempts; ++attempt) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        Pause(kRestartRetryGapMs);
        if (Terminating() || !Open())
            return false;
        BootReport restart;
        restart.set(kBootRestart, 0, nullptr, 0);
        if (BootTransfer(restart) == 0) {
            sent = true;
            break;
        }
    }
    if (!sent)
        return false;

    const std::uint32_t goneMs = restartWaitOverride ? restartWaitOverride : kind.restartWaitMs;
    const std::uint32_t backMs = restartWaitOverride ? restartWaitOverride : kind.returnWaitMs;
    const std::uint64_t before = Open() ? device.hidDevice->enumerationId() : 0;
    const auto gone = [&] { return !Open() || device.hidDevice->enumerationId() != before; };
    if (!WaitFor(goneMs, gone))
        return false;
    // The mouse comes back as a new connection.
    const auto back = [&] { return device.IsOpen() && device.hidDevice->enumerationId() != before; };
    return WaitFor(backMs, back);
}

int BootLoader::DownloadFirmware(int kindNumber)
{
    lastText = 0;
    // Taken anew for each download, so the same object can serve a later connection.
    serial = device.connectionSerial;
    const BootLoaderKind* kind = FindBootLoaderKind(kindNumber);
    if (!kind || !Open() || device.hidDevice->caps().featureReportByteLength < kBootReportSize) {
        Show(kTextDeviceInitialFailed);
        return lastText;
    }
    // Length from the end address in the image's header (checked before the download).
    const std::uint16_t base = FirmwareHeaderBase(kindNumber);
    const std::uint16_t end = FirmwareEndAddress(image, kindNumber);
    if (base == 0 || end <= base) {
        Show(kTextDeviceInitialFailed);
        return lastText;
    }
    // The end address is inclusive, hence the + 1: 0x2000 to 0xFBFF is 0xDC00 bytes.
    const std::uint32_t length = std::uint32_t(end) - base + 1;

    bool entered = false;
    bool erased = false;  // a prepare was accepted: the old firmware is gone
    bool done = false;
    // Boot mode is entered once and kept across passes, while a failed write or verify starts over
    // from prepare. A lost connection ends the loop, as Open then stays false.
    for (int pass = 0; pass < kBootPasses && !done && !Terminating() && Open(); ++pass) {
        if (!entered) {
            Show(kTextDeviceInitial);
            if (!EnterBootMode(*kind)) {
                Show(kTextDeviceInitialFailed);
                continue;
            }
            entered = true;
        }
        Show(kTextDataWriting);
        const bool prepared = Prepare(*kind, base, length);
        erased = erased || prepared;
        if (!prepared || !TransferAll(kBootWrite, base, length)) {
            Show(kTextDataWriteFailed);
            continue;
        }
        Show(kTextDataVerifying);
        if (!TransferAll(kBootVerify, base, length)) {
            Show(kTextDataVerifyFailed);
            continue;
        }
        done = true;
    }
    if (done) {
        Show(kTextDeviceReboot);
        Show(Restart(*kind) ? kTextUpdateSuccessful : kTextDeviceRestartFailed);
    } else if (erased && Open()) {
        // The mouse erased its firmware for the first write and never got a whole image: it
        // stays in its boot loader. Nothing but the boot loader may talk to it now, and it needs
        // a flash to work again.
        device.firmwareMissing = true;
        // TransferAllowed and DispatchInputReport both refuse while this is false. The boot loader
        // uses hidDevice directly and is not held back by it.
        device.versionSupported = false;
    }
    return lastText;
}
