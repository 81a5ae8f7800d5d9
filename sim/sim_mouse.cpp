#include "sim_mouse.h"

#include "sim_reports.h"

#include "build_config.h"
#include "platform/timing/precise_timing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>

namespace qtxsim {
namespace {

constexpr std::size_t kUnlockPieces = sizeof(kBootUnlockPayload) / 7;
// An unlock report carries seven payload bytes, so 56 / 7 = 8 pieces. With a remainder, the
// division would drop the last bytes and unlockStep would never compare them.
static_assert(sizeof(kBootUnlockPayload) == 56 && kUnlockPieces == 8);

// With the exact latency, the part of it spent spinning: longer than most wake-ups take.
constexpr std::chrono::microseconds kExactLatencySpin{150};

// Fixed sensor steps that the status report lists (DPI).
constexpr std::uint16_t kSensorDpi[5] = {400, 800, 1600, 3200, 6400};

// Colours shown by the multi-colour effects on the six zones.
constexpr std::uint8_t kRainbow[18] = {0xFF, 0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x00,
                                       0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF};

std::uint8_t sum8(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

SimMouse::SimMouse(SimConfig config) : config_(std::move(config)), flash_(0x10000, 0xFF) {
    memory_.setVersion(config_.version);
    if (config_.memoryFile.empty() || !memory_.load(config_.memoryFile)) {
        memory_.resetToFactory();
        memory_.setVersion(config_.version);
        // A mouse of 6 or 8 stages leaves the factory with its own codes: its table's entries.
        if (stageCount() != 5) memory_.useTableCodes(kSensorDpi);
    }
    if (config_.faults.corruptChecksums) memory_.corruptChecksums();
    std::copy(memory_.settingsBlock().begin(), memory_.settingsBlock().end(), live_.begin());
}

// On false the caller must return without endTransfer: a transfer refused because the mouse is off
// the bus is neither delayed nor counted.
bool SimMouse::beginTransfer() {
    if (!onBus_) return false;
    // The latency ends at its deadline: the sleep's own overrun (timer slack, wake-up) does not add
    // to it more than the kernel must, or nothing with the exact latency.
    if (config_.faults.latencyMs > 0) {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + milliseconds(config_.faults.latencyMs);
        if (config_.exactLatency) {
            // With a latency of 1 ms the sleep ends at about 850 microseconds and the loop spins
            // through the remaining 150.
            SleepUntil(deadline - kExactLatencySpin);
            while (steady_clock::now() < deadline) {
            }
        } else {
            SleepUntil(deadline);
        }
    }
    ++transfers_;
    return true;
}

void SimMouse::endTransfer() {
    // A reference into the configuration, so the countdown survives between transfers. A value of
    // 3 fires at the end of the third transfer, 0 at the end of the next one; the reset to -1
    // makes it fire once.
    int& left = config_.faults.unplugAfter;
    if (left < 0) return;
    if (left > 0) --left;
    if (left == 0) {
        left = -1;
        onBus_ = false;
        if (events_.unplug) events_.unplug();
    }
}

void SimMouse::sendInput(std::uint8_t first, std::span<const std::uint8_t> rest) {
    std::array<std::uint8_t, kCommandReportSize> report{};
    report[0] = kCommandReport;
    report[1] = first;
    // Two bytes are already taken, so at most 62 more fit in the 64-byte report; a longer tail is
    // cut and a shorter one stays padded with zeros.
    std::copy_n(rest.begin(), std::min(rest.size(), report.size() - 2), report.begin() + 2);
    if (events_.inputReport) events_.inputReport(report);
}

void SimMouse::acknowledge(std::uint8_t command) {
    int& drop = config_.faults.dropAcks;
    if (drop != 0) {
        // Only positive counts go down: 2 swallows two acknowledgements and then stops, while -1
        // never reaches zero. For the begin-read command the status report is what gets swallowed.
        if (drop > 0) --drop;
        return;
    }
    if (command == kCommandBeginRead) {
        sendStatus();
        return;
    }
    const std::uint8_t status = 0;  // success
    sendInput(command, std::span(&status, 1));
}

std::array<std::uint8_t, 63> SimMouse::statusData() const {
    std::array<std::uint8_t, 63> d{};
    const SimFaults& f = config_.faults;
    d[0] = kInputStatus;
    d[1] = f.hardwareError ? 0 : 1;
    // The cast keeps the low byte, so a stage count of 300 is reported as 44.
    d[2] = static_cast<std::uint8_t>(f.stageCount);
    d[3] = static_cast<std::uint8_t>(f.maxDpiStep);
    d[4] = live_[settings::kReportRate];
    d[5] = live_[settings::kActiveStage];
    d[6] = live_[settings::kLightOn];
    d[7] = live_[settings::kLightEffect];
    d[8] = live_[settings::kBrightness];
    d[9] = live_[settings::kLightSpeed];
    std::copy_n(live_.begin() + settings::kLightColour, 3, d.begin() + 10);
    for (std::size_t i = 0; i < 5; ++i) {
        // Steps go low byte first into bytes 13 to 22: 800 is 0x0320, so byte 15 holds 0x20 and
        // byte 16 holds 0x03.
        d[13 + 2 * i] = static_cast<std::uint8_t>(kSensorDpi[i] & 0xFF);
        d[14 + 2 * i] = static_cast<std::uint8_t>(kSensorDpi[i] >> 8);
    }
    return d;
}

// Bypasses acknowledge, so a status report sent from here directly does not use up the
// dropped-acknowledgement count.
void SimMouse::sendStatus() {
    const auto d = statusData();
    sendInput(d[0], std::span(d).subspan(1));
}

void SimMouse::sendReport(std::span<const std::uint8_t> data) {
    if (!data.empty()) sendInput(data[0], data.subspan(1));
}

void SimMouse::pressKey(std::uint8_t code) { sendInput(kInputKeyEvent, std::span(&code, 1)); }

int SimMouse::stageCount() const {
    const int count = config_.faults.stageCount;
    return count == 6 || count == 8 ? count : 5;
}

void SimMouse::pressDpiButton() {
    const int stages = stageCount();
    int stage = live_[settings::kActiveStage];
    for (int i = 1; i <= stages; ++i) {
        const int next = (stage + i) % stages;
        // The settings block has room for five stage records; the firmware keeps the stages
        // beyond them always on.
        if (next >= int(settings::kStageCount) ||
            live_[settings::kStages + next * settings::kStageRecordSize] != 0) {
            stage = next;
            break;
        }
    }
    live_[settings::kActiveStage] = static_cast<std::uint8_t>(stage);
    sendStatus();
}

bool SimMouse::setFault(std::string_view setting, std::string* error) {
    const bool wasCorrupt = config_.faults.corruptChecksums;
    if (!applyFault(config_.faults, setting, error)) return false;
    // Acts only when the fault goes from off to on, because corrupting twice would restore the
    // checksums. Switching it off repairs nothing: the host has to write correct blocks.
    if (config_.faults.corruptChecksums && !wasCorrupt) {
        memory_.corruptChecksums();
        persist();
    }
    return true;
}

std::array<std::uint8_t, 18> SimMouse::ledColours() const {
    std::array<std::uint8_t, 18> zones{};
    if (live_[settings::kLightOn] == 0) return zones;
    if (live_[settings::kLightEffect] & 0x80) {
        std::copy(std::begin(kRainbow), std::end(kRainbow), zones.begin());
        return zones;
    }
    for (std::size_t z = 0; z < 6; ++z)
        std::copy_n(live_.begin() + settings::kLightColour, 3, zones.begin() + 3 * z);
    // Zone 0 shows the colour of the active DPI stage.
    const std::size_t stage = std::min<std::size_t>(live_[settings::kActiveStage], 4);
    // The stage byte can hold whatever the host sent, so the clamp above turns 9 into 4. The
    // colour starts two bytes into the stage record.
    std::copy_n(live_.begin() + settings::kStages + stage * settings::kStageRecordSize + 2, 3,
                zones.begin());
    return zones;
}

void SimMouse::persist() {
    if (!config_.memoryFile.empty()) memory_.save(config_.memoryFile);
}

bool SimMouse::setFeature(std::span<const std::uint8_t> report) {
    if (report.empty() || !beginTransfer()) return false;
    bool ok = false;
    bool statusChanged = false;
    // Without firmware only the boot loader answers.
    const std::uint8_t id = hasFirmware() || report[0] == kUnlockReport || report[0] == kBootReport
                                ? report[0]
                                : 0;
    switch (id) {
        case kLiveSettingsReport:
            if (report.size() == kLiveSettingsReportSize) {
                // Bytes 45-46 carry a marker (preview or restore), not a checksum: the live state
                // keeps its own.
                const auto before = statusData();
                std::copy_n(report.begin() + 1, kSettingsChecksumOffset, live_.begin());
                ok = true;
                if (events_.liveSettings)
                    events_.liveSettings(std::span(live_.data(), kSettingsChecksumOffset));
                // The mouse reports whenever its state changes.
                statusChanged = before != statusData();
            }
            break;
        case kReadRequestReport:
        case kLongBlockReport:
        case kShortBlockReport:
            ok = memoryRequest(report[0], report);
            break;
        case kUnlockReport:
            ok = report.size() == kUnlockReportSize && unlockStep(report);
            break;
        case kBootReport:
            ok = report.size() == kBootReportSize && bootRequest(report);
            break;
        default:
            break;
    }
    endTransfer();
    if (statusChanged && onBus_) sendStatus();
    if (ok && report[0] == kBootReport && report[1] == kBootRestart && events_.reenumerate)
        events_.reenumerate();
    return ok;
}

int SimMouse::getFeature(std::span<std::uint8_t> report) {
    if (report.empty() || !beginTransfer()) return -1;
    const std::uint8_t id = hasFirmware() || report[0] == kBootReport ? report[0] : 0;
    int length = -1;
    // Shared frame for fixed-size replies. A buffer that is too short leaves length at -1 and
    // skips the body, so a failed ready read uses up no delay. Byte 0 keeps the requested ID.
    auto fill = [&](std::size_t size, auto&& body) {
        if (report.size() < size) return;
        std::fill(report.begin() + 1, report.begin() + size, 0);
        body();
        length = static_cast<int>(size);
    };
    switch (id) {
        case kReadyReport:
            fill(kReadyReportSize, [&] {
                // Returning from the body still yields a successful report whose flag is 0. With a
                // delay of 2, successive reads give 0, 0, 1.
                if (config_.faults.readyStuck || !ready_) return;
                if (readyDelay_ > 0) {
                    --readyDelay_;
                    return;
                }
                report[1] = 1;
            });
            break;
        case kLedColoursReport:
            fill(kLedColoursReportSize, [&] {
                const auto zones = ledColours();
                std::copy(zones.begin(), zones.end(), report.begin() + 1);
            });
            break;
        case kLongBlockReport:
        case kShortBlockReport:
            length = memoryReply(id, report);
            break;
        case kBootReport:
            fill(kBootReportSize, [&] { std::copy(bootReply_.begin(), bootReply_.end(), report.begin()); });
            break;
        default:
            break;
    }
    // Changes only replies that succeeded, and not their length: 0x40 comes back as 0xC0.
    if (length > 0 && config_.faults.wrongReportId) report[0] = id ^ 0x80;
    endTransfer();
    return length;
}

int SimMouse::writeOutput(std::span<const std::uint8_t> report) {
    if (report.empty() || !beginTransfer()) return -1;
    int result = -1;
    // Without firmware nothing handles commands: the write goes through, no reply comes.
    if (!hasFirmware() && report.size() == kCommandReportSize) {
        result = static_cast<int>(report.size());
    } else if (report[0] == kCommandReport && report.size() == kCommandReportSize) {
        result = static_cast<int>(report.size());
        const std::uint8_t command = report[1];
        switch (command) {
            // The begin commands only produce a reply; memoryRequest does not require one to have
            // come first.
            case kCommandBeginRead:
            case kCommandBeginWrite:
                acknowledge(command);
                break;
            case kCommandEndWrite: {
                // Compared before the copy, which would make both sides equal. All 47 bytes count,
                // so a preview sent by report 0x20 also shows up as a change when the stored
                // settings replace it.
                const bool changed = !std::equal(live_.begin(), live_.end(),
                                                 memory_.settingsBlock().begin());
                std::copy(memory_.settingsBlock().begin(), memory_.settingsBlock().end(),
                          live_.begin());
                persist();
                acknowledge(command);
                if (changed) sendStatus();
                break;
            }
            default:
                break;  // unknown commands are ignored, without acknowledgement
        }
    }
    endTransfer();
    return result;
}

bool SimMouse::memoryRequest(std::uint8_t id, std::span<const std::uint8_t> report) {
    if (id == kReadRequestReport) {
        if (report.size() != kReadRequestReportSize) return false;
        const std::uint16_t address = le16(&report[1]);
        const std::uint16_t length = le16(&report[3]);
        // A trial read checks the range now, so that memoryReply can rely on it. The data is
        // thrown away and fetched again at reply time, so a write made in between is visible.
        std::vector<std::uint8_t> probe(length);
        if (length == 0 || length > kLongBlockData || !memory_.read(address, probe)) return false;
        readPending_ = true;
        readAddress_ = address;
        readLength_ = length;
    } else {
        const bool isLong = id == kLongBlockReport;
        if (report.size() != (isLong ? kLongBlockReportSize : kShortBlockReportSize)) return false;
        const std::uint16_t address = le16(&report[1]);
        const std::uint16_t length = le16(&report[3]);
        // 1-128 bytes travel in the short block, 129-512 in the long one.
        const bool fitsShort = length >= 1 && length <= kShortBlockData;
        const bool fitsLong = length > kShortBlockData && length <= kLongBlockData;
        // The report type must match the length: 128 bytes in a long report are refused, as are
        // 129 in a short one.
        if (isLong ? !fitsLong : !fitsShort) return false;
        if (!memory_.write(address, report.subspan(kBlockHeader, length))) return false;
        persist();
    }
    // Reached only by accepted requests; a refused one leaves the ready state and any pending read
    // as they were.
    ready_ = true;
    readyDelay_ = config_.faults.readyDelayPolls;
    return true;
}

int SimMouse::memoryReply(std::uint8_t id, std::span<std::uint8_t> report) {
    const bool isLong = id == kLongBlockReport;
    const std::size_t size = isLong ? kLongBlockReportSize : kShortBlockReportSize;
    if (!readPending_ || report.size() < size) return -1;
    // The reply must be fetched with the report that fits the requested length: a 200-byte read is
    // answered only through the long one.
    if (isLong != (readLength_ > kShortBlockData)) return -1;
    std::fill(report.begin() + 1, report.begin() + size, 0);
    report[1] = static_cast<std::uint8_t>(readAddress_ & 0xFF);
    report[2] = static_cast<std::uint8_t>(readAddress_ >> 8);
    report[3] = static_cast<std::uint8_t>(readLength_ & 0xFF);
    report[4] = static_cast<std::uint8_t>(readLength_ >> 8);
    // The request stays pending, so the host can fetch the same range again and gets its current
    // contents.
    memory_.read(readAddress_, report.subspan(kBlockHeader, readLength_));
    return static_cast<int>(size);
}

bool SimMouse::unlockStep(std::span<const std::uint8_t> report) {
    const auto payload = report.subspan(1, 7);
    // A report of seven zero bytes starts the sequence.
    auto isZero = [](auto bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
    };
    // If the next expected piece is itself all zeros, a zero report counts as that piece instead
    // of restarting the sequence.
    const bool pieceIsZero = unlockStep_ >= 0 && unlockStep_ < int(kUnlockPieces) &&
                             isZero(std::span(kBootUnlockPayload + 7 * unlockStep_, 7));
    if (isZero(payload) && !pieceIsZero) {
        unlockStep_ = 0;
        unlocked_ = false;
        return true;
    }
    if (unlockStep_ < 0 || unlockStep_ >= int(kUnlockPieces) ||
        !std::equal(payload.begin(), payload.end(), kBootUnlockPayload + 7 * unlockStep_)) {
        // A wrong piece, or one sent before the zero report, cancels everything, including an
        // earlier unlock; the host must start again.
        unlockStep_ = -1;
        unlocked_ = false;
        return false;
    }
    // Unlocking takes nine reports: the zero report sets the step to 0, and the eighth matching
    // piece raises it from 7 to 8.
    if (++unlockStep_ == int(kUnlockPieces)) {
        unlocked_ = true;
        unlockStep_ = -1;
    }
    return true;
}

// Protocol errors travel in the status byte of the stored reply while the transfer itself
// succeeds, so the host must fetch report 5 to learn the outcome.
bool SimMouse::bootRequest(std::span<const std::uint8_t> report) {
    std::array<std::uint8_t, kBootReportSize> reply{};
    // Starting from a copy of the request echoes command, address and length back to the host.
    std::copy(report.begin(), report.end(), reply.begin());
    const std::uint8_t command = report[1];
    const std::uint16_t address = le16(&report[3]);
    const std::uint8_t length = report[5];
    std::uint8_t status = kBootStatusOk;
    // The limit is exclusive: 128 bytes at 0xEF80 end exactly at 0xF000 and pass, at 0xEF81 they
    // do not.
    const bool inImage = length <= 128 && address >= kBootImageBase &&
                         std::size_t(address) + length <= kBootImageLimit;

    // Checked before anything else, so a damaged request cannot change the boot-loader state.
    if (sum8(report.first(134)) != report[134]) {
        status = kBootStatusBadSum;
    } else if (command == kBootEnter) {
        // Entering again while in boot mode is accepted, but it clears prepared_, so writes need a
        // new prepare.
        if (unlocked_ || bootMode_) {
            bootMode_ = true;
            prepared_ = false;
        } else {
            status = kBootStatusRefused;
        }
    } else if (!bootMode_) {
        status = kBootStatusRefused;
    } else {
        switch (command) {
            case kBootPrepare: {
                // The page count is only checked against the space, (0xF000 - 0x2400) / 128 = 408
                // pages at most; the erase covers the whole image area whatever the count.
                const std::size_t pages = length >= 2 ? le16(&report[6]) : 0;
                if (address != kBootImageBase || length != 2 ||
                    kBootImageBase + pages * 128 > kBootImageLimit) {
                    status = kBootStatusRefused;
                    break;
                }
                std::fill(flash_.begin() + kBootImageBase, flash_.begin() + kBootImageLimit, 0xFF);
                prepared_ = true;
                flashed_ = false;
                // The firmware is erased: until a valid image is flashed and the mouse restarted,
                // it comes back with its boot loader only (version 0x0000).
                memory_.setVersion(kNoFirmwareVersion);
                persist();
                break;
            }
            case kBootWrite:
                if (!prepared_ || !inImage) {
                    status = kBootStatusRefused;
                } else if (config_.faults.bootRefuseWrites) {
                    status = kBootStatusWriteFailed;
                } else {
                    std::copy_n(report.begin() + 6, length, flash_.begin() + address);
                    // The status stays OK, so the host can find the flipped bit only by reading
                    // the data back with verify.
                    if (config_.faults.bootCorruptWrites && length > 0) flash_[address] ^= 0x01;
                    flashed_ = true;
                }
                break;
            case kBootVerify:
                if (!inImage) {
                    status = kBootStatusRefused;
                } else {
                    // Clears the echoed request data first, so bytes beyond the requested length
                    // read as zero.
                    std::fill(reply.begin() + 6, reply.begin() + 134, 0);
                    std::copy_n(flash_.begin() + address, length, reply.begin() + 6);
                }
                break;
            case kBootRestart:
                finishFlash();
                return true;  // no reply is read after a restart
            default:
                status = kBootStatusRefused;
                break;
        }
    }
    reply[2] = status;
    // The sum covers the status byte, so it has to be computed after the status is set.
    reply[134] = sum8(std::span(reply).first(134));
    bootReply_ = reply;
    return true;
}

void SimMouse::finishFlash() {
    std::uint16_t version = 0;
    // Needs both a write since the last prepare and a valid image. Otherwise the version stays as
    // it is, which after a prepare is 0x0000.
    if (flashed_ && bootImageVersion(flash_, &version)) {
        memory_.setVersion(version);
        persist();
    }
    resetBootLoader();
}

void SimMouse::resetBootLoader() {
    bootMode_ = false;
    unlocked_ = false;
    prepared_ = false;
    flashed_ = false;
    unlockStep_ = -1;
    bootReply_.fill(0);
}

void SimMouse::setOnBus(bool on) {
    // Off the bus the mouse loses power: a boot-loader session does not survive.
    if (!on && onBus_) {
        resetBootLoader();
        // A preview is not kept: powered again, the mouse shows what it holds.
        std::copy(memory_.settingsBlock().begin(), memory_.settingsBlock().end(), live_.begin());
        readPending_ = false;
        ready_ = true;
        readyDelay_ = 0;
    }
    onBus_ = on;
}

// Offsets are absolute device addresses, hence the 64 KB minimum. The version is written only when
// every check has passed, so on false the caller's value is untouched.
bool bootImageVersion(std::span<const std::uint8_t> flash, std::uint16_t* version) {
    if (flash.size() < 0x10000) return false;
    const std::size_t base = kBootImageBase;
    // The header stores the address of the last summed byte, inclusive, so it must lie below the
    // exclusive image limit.
    const std::size_t end = le16(&flash[base + 4]);
    if (end <= base || end >= kBootImageLimit) return false;
    if (!std::equal(std::begin(kBootSignature), std::end(kBootSignature), flash.begin() + base + 0x26))
        return false;
    std::size_t p = base + 0x2B;
    while (p < end && flash[p] != 0) ++p;  // image name
    // After the name's NUL come a 0x02 byte and six bytes of text with its own NUL. A name without
    // a NUL stops the scan at end and fails here too.
    if (p + 8 > end || flash[p + 1] != 0x02) return false;
    const std::uint8_t* text = &flash[p + 2];
    if (text[2] != '.' || text[5] != 0) return false;
    std::uint16_t v = 0;
    for (std::size_t i : {0, 1, 3, 4}) {
        if ((text[i] & 0xF0) != 0x30) return false;
        // Each digit shifts in as four bits, skipping the dot at index 2: "12.34" grows through
        // 0x1, 0x12 and 0x123 to 0x1234.
        v = static_cast<std::uint16_t>((v << 4) | (text[i] & 0x0F));
    }
    std::uint32_t sum = 0;
    // Starts after the four bytes that hold the stored sum, since they cannot be part of it, and
    // includes the byte at end.
    for (std::size_t i = base + 4; i <= end; ++i) sum += flash[i];
    std::uint32_t stored = 0;
    std::memcpy(&stored, &flash[base], 4);  // little-endian host
    if (sum != stored) return false;
    *version = v;
    return true;
}

}  // namespace qtxsim
