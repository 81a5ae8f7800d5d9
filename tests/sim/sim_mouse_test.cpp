// The simulated mouse's side of the protocol: what a host sees through the three transfers.
#include "sim_mouse.h"
#include "sim_reports.h"

#include "boot_test_support.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

using namespace qtxsim;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Plays the host against a SimMouse without any HID layer between them, and keeps what the mouse
// reports through its events. The callbacks hold `this`, so a Host must stay where it was built
// and not be copied or moved.
struct Host {
    SimMouse mouse;
    std::vector<Bytes> inputs;
    int reenumerations = 0;
    int unplugs = 0;
    std::vector<Bytes> lives;  // live settings reports, as the mouse took them

    explicit Host(SimConfig config = {}) : mouse(std::move(config)) {
        // Set in the constructor body, when the vectors already exist. A span does not own its
        // bytes, so each report is copied before the callback returns.
        mouse.setEvents({[this](std::span<const std::uint8_t> r) { inputs.emplace_back(r.begin(), r.end()); },
                         [this] { ++reenumerations; }, [this] { ++unplugs; },
                         [this](std::span<const std::uint8_t> s) { lives.emplace_back(s.begin(), s.end()); }});
    }

    bool set(Bytes report) { return mouse.setFeature(report); }
    // Sends a zeroed buffer with the id in byte 0 and returns the mouse's result, -1 for a
    // refusal. `out` receives the buffer in either case, so look at the result before using its
    // contents.
    int get(std::uint8_t id, std::size_t size, Bytes* out = nullptr) {
        Bytes report(size, 0);
        report[0] = id;
        const int n = mouse.getFeature(report);
        if (out) *out = report;
        return n;
    }
    int command(std::uint8_t code) {
        Bytes report(kCommandReportSize, 0);
        report[0] = kCommandReport;
        report[1] = code;
        return mouse.writeOutput(report);
    }
    // Address and length go low byte first: address 0xE200 with length 512 gives 00 E2 00 02 after
    // the id.
    bool requestRead(std::uint16_t address, std::uint16_t length) {
        return set({kReadRequestReport, std::uint8_t(address), std::uint8_t(address >> 8),
                    std::uint8_t(length), std::uint8_t(length >> 8)});
    }
    // The id alone picks the report size, so a test can pair either block with any amount of data.
    // The length field is taken from `data` and not from what was copied.
    bool write(std::uint8_t id, std::uint16_t address, const Bytes& data) {
        Bytes report(id == kLongBlockReport ? kLongBlockReportSize : kShortBlockReportSize, 0);
        report[0] = id;
        report[1] = std::uint8_t(address);
        report[2] = std::uint8_t(address >> 8);
        report[3] = std::uint8_t(data.size());
        report[4] = std::uint8_t(data.size() >> 8);
        // The length field may claim more than the report holds (a malformed request).
        const std::size_t n = std::min(data.size(), report.size() - kBlockHeader);
        std::copy_n(data.begin(), n, report.begin() + kBlockHeader);
        return set(report);
    }
    // False both when the transfer fails and when the mouse answers that it is not ready yet; a
    // test that must tell these apart calls get() instead.
    bool ready() {
        Bytes r;
        return get(kReadyReport, kReadyReportSize, &r) == 2 && r[1] != 0;
    }
};

SimConfig withFile(std::uint16_t version, const std::string& path) {
    SimConfig config;
    config.version = version;
    config.memoryFile = path;
    return config;
}

std::uint16_t checksum(const std::uint8_t* p, std::size_t n) {
    return memoryChecksum(std::span(p, n));
}

}  // namespace

TEST(SimMouse, CommandsAreAcknowledgedAndCommandOneWithStatus) {
    Host host;
    EXPECT_EQ(host.command(kCommandBeginRead), 64);
    EXPECT_EQ(host.command(kCommandBeginWrite), 64);
    EXPECT_EQ(host.command(kCommandEndWrite), 64);
    EXPECT_EQ(host.command(0x33), 64);  // unknown: taken, not acknowledged
    // Four commands went out and three reports came back, because the unknown one is accepted as a
    // transfer but gets no answer.
    ASSERT_EQ(host.inputs.size(), 3u);
    for (const Bytes& r : host.inputs) {
        EXPECT_EQ(r.size(), 64u);
        EXPECT_EQ(r[0], kCommandReport);
    }
    // The begin-read command is answered with a status report in place of an echo of its code, so
    // the first input differs in kind from the other two.
    const Bytes& status = host.inputs[0];
    EXPECT_EQ(status[1], kInputStatus);
    EXPECT_EQ(status[2], 1);  // hardware fine
    EXPECT_EQ(status[3], 5);  // stages
    EXPECT_EQ(status[5], host.mouse.liveSettings()[0]);
    // Low byte first, and the shift binds tighter than the or: 0x90 | 0x01 << 8 is 144 + 256 =
    // 400.
    EXPECT_EQ(status[14] | status[15] << 8, 400);
    EXPECT_EQ(host.inputs[1][1], kCommandBeginWrite);
    EXPECT_EQ(host.inputs[2][1], kCommandEndWrite);

    // The id is a valid one, so the length of 10 is the reason for the refusal.
    Bytes shortReport(10, 0);
    shortReport[0] = kCommandReport;
    EXPECT_EQ(host.mouse.writeOutput(shortReport), -1);
}

TEST(SimMouse, MemoryReadFollowsTheBlockSizeRules) {
    Host host;
    Bytes reply;
    // 47 bytes: the short block; the long one is refused for it.
    ASSERT_TRUE(host.requestRead(0x0000, 47));
    EXPECT_TRUE(host.ready());
    EXPECT_EQ(host.get(kLongBlockReport, kLongBlockReportSize), -1);
    ASSERT_EQ(host.get(kShortBlockReport, kShortBlockReportSize, &reply), int(kShortBlockReportSize));
    EXPECT_EQ(reply[3], 47);
    // The settings block ends with its own checksum: 45 bytes of settings, then two bytes, low one
    // first. Data starts at report byte 5, so the sum is in bytes 50 and 51.
    EXPECT_EQ(checksum(&reply[5], 45), reply[5 + 45] | reply[5 + 46] << 8);

    // 512 bytes: the long block.
    ASSERT_TRUE(host.requestRead(0xE200, 512));
    EXPECT_EQ(host.get(kShortBlockReport, kShortBlockReportSize), -1);
    ASSERT_EQ(host.get(kLongBlockReport, kLongBlockReportSize, &reply), int(kLongBlockReportSize));
    EXPECT_EQ(reply[1] | reply[2] << 8, 0xE200);
    EXPECT_EQ(reply[3] | reply[4] << 8, 512);
    EXPECT_EQ(reply[5 + 1], 14);  // key 1: "Right Click"
    // The same layout at the larger size: the sum covers 510 bytes and sits in the last two of the
    // 512.
    EXPECT_EQ(checksum(&reply[5], 510), reply[5 + 510] | reply[5 + 511] << 8);

    // Outside the memory map, across regions, too long, zero: refused.
    for (auto [address, length] : {std::pair{0x0000, 48}, {0x0100, 4}, {0xEF00, 512}, {0xE000, 513},
                                   {0xE000, 0}, {0xDFFF, 2}})
        EXPECT_FALSE(host.requestRead(std::uint16_t(address), std::uint16_t(length)))
            << address << " " << length;
}

TEST(SimMouse, MemoryWriteStoresAndRefusesWrongBlockSizes) {
    Host host;
    Bytes data(600);
    // The values wrap at 256, so byte 511 is 255 and byte 512 is 0 again.
    std::iota(data.begin(), data.end(), 0);
    // 600 bytes go as 512 + 88.
    EXPECT_TRUE(host.write(kLongBlockReport, 0xE000, Bytes(data.begin(), data.begin() + 512)));
    EXPECT_TRUE(host.write(kShortBlockReport, 0xE200, Bytes(data.begin() + 512, data.end())));
    Bytes back(600);
    // Looks into the memory directly instead of using the read protocol, so that only the write
    // path is under test. One read spans both blocks, since 0xE000 + 512 is 0xE200.
    ASSERT_TRUE(host.mouse.memory().read(0xE000, back));
    EXPECT_EQ(back, data);

    EXPECT_FALSE(host.write(kLongBlockReport, 0xE000, Bytes(100, 1)));   // short data, long block
    EXPECT_FALSE(host.write(kShortBlockReport, 0xE000, Bytes(129, 1)));  // too long for short
    // 0x20 + 16 is 48, one byte beyond the 47 of the settings block.
    EXPECT_FALSE(host.write(kShortBlockReport, 0x0020, Bytes(16, 1)));   // runs past the settings
    Bytes truncated(kShortBlockReportSize - 1, 0);
    truncated[0] = kShortBlockReport;
    EXPECT_FALSE(host.set(truncated));
}

TEST(SimMouse, CommandSevenMakesWrittenSettingsLiveAndReportsTheChange) {
    Host host;
    Bytes settings(host.mouse.memory().settingsBlock().begin(), host.mouse.memory().settingsBlock().end());
    settings[0] = 8;  // 125 Hz
    const std::uint8_t before = host.mouse.liveSettings()[0];
    // If the default were already 8, the checks below would hold without any change having taken
    // place.
    ASSERT_NE(before, 8);
    ASSERT_TRUE(host.write(kShortBlockReport, 0x0000, settings));
    // A write reaches the stored block only; the live settings wait for the end-write command.
    EXPECT_EQ(host.mouse.liveSettings()[0], before);
    host.command(kCommandEndWrite);
    EXPECT_EQ(host.mouse.liveSettings()[0], 8);
    // The acknowledgement comes first and the status after it. Status byte 5 repeats live settings
    // byte 0, so it already shows the new value.
    ASSERT_EQ(host.inputs.size(), 2u);
    EXPECT_EQ(host.inputs[0][1], kCommandEndWrite);
    EXPECT_EQ(host.inputs[1][1], kInputStatus);
    EXPECT_EQ(host.inputs[1][5], 8);

    host.command(kCommandEndWrite);  // nothing changed: acknowledgement only
    EXPECT_EQ(host.inputs.size(), 3u);
}

TEST(SimMouse, LiveSettingsDriveTheLedColours) {
    Host host;
    Bytes live(kLiveSettingsReportSize, 0);
    live[0] = kLiveSettingsReport;
    std::copy(host.mouse.liveSettings().begin(), host.mouse.liveSettings().end(), live.begin() + 1);
    const std::uint8_t storedRed = host.mouse.memory().settingsBlock()[38];
    live[1 + 3] = 1;  // single-colour effect
    live[1 + 38] = 0x11;
    live[1 + 39] = 0x22;
    live[1 + 40] = 0x33;
    live[1 + 45] = live[1 + 46] = 0x32;
    ASSERT_TRUE(host.set(live));
    Bytes leds;
    ASSERT_EQ(host.get(kLedColoursReport, kLedColoursReportSize, &leds), 19);
    EXPECT_EQ(leds[4], 0x11);
    EXPECT_EQ(leds[18], 0x33);
    EXPECT_EQ(host.mouse.memory().settingsBlock()[38], storedRed);  // not stored

    live[1 + 2] = 0;  // lighting off
    ASSERT_TRUE(host.set(live));
    host.get(kLedColoursReport, kLedColoursReportSize, &leds);
    EXPECT_EQ(Bytes(leds.begin() + 1, leds.end()), Bytes(18, 0));
    // Each change of the state is reported; the same report again changes nothing and is not.
    ASSERT_EQ(host.inputs.size(), 2u);
    EXPECT_EQ(host.inputs[0][1], kInputStatus);
    EXPECT_EQ(host.inputs[0][11], 0x11);
    EXPECT_EQ(host.inputs[1][7], 0);
    ASSERT_TRUE(host.set(live));
    EXPECT_EQ(host.inputs.size(), 2u);
    host.lives.pop_back();
    // Each report is announced with the 45 settings bytes it carries.
    ASSERT_EQ(host.lives.size(), 2u);
    EXPECT_EQ(host.lives[1], Bytes(live.begin() + 1, live.begin() + 46));
    live.pop_back();
    EXPECT_FALSE(host.set(live));
    EXPECT_EQ(host.lives.size(), 2u);
}

TEST(SimMouse, FaultsChangeWhatTheHostSees) {
    Host host;
    ASSERT_TRUE(host.mouse.setFault("drop-acks=1"));
    host.command(kCommandBeginWrite);
    host.command(kCommandBeginWrite);
    // The fault used up its count of one on the first acknowledgement, so the second gets through.
    EXPECT_EQ(host.inputs.size(), 1u);

    // The delay counts polls: two answers of not ready follow the request, and the third is ready.
    ASSERT_TRUE(host.mouse.setFault("ready-delay=2"));
    ASSERT_TRUE(host.requestRead(0, 47));
    EXPECT_FALSE(host.ready());
    EXPECT_FALSE(host.ready());
    EXPECT_TRUE(host.ready());
    // Takes effect even on a read that was already reported ready. A "no-" in front of the name
    // switches such a fault off again.
    ASSERT_TRUE(host.mouse.setFault("ready-stuck"));
    EXPECT_FALSE(host.ready());
    ASSERT_TRUE(host.mouse.setFault("no-ready-stuck"));

    ASSERT_TRUE(host.mouse.setFault("wrong-report-id"));
    Bytes r;
    host.get(kLedColoursReport, kLedColoursReportSize, &r);
    EXPECT_NE(r[0], kLedColoursReport);
    ASSERT_TRUE(host.mouse.setFault("no-wrong-report-id"));

    EXPECT_TRUE(host.mouse.memory().checksumsValid());
    ASSERT_TRUE(host.mouse.setFault("corrupt-checksums"));
    EXPECT_FALSE(host.mouse.memory().checksumsValid());

    ASSERT_TRUE(host.mouse.setFault("stages=7"));
    ASSERT_TRUE(host.mouse.setFault("hardware-error"));
    // Sends a status without a command to cause it, so the two faults can be read from bytes 2 and
    // 3 of the newest input.
    host.mouse.sendStatus();
    EXPECT_EQ(host.inputs.back()[2], 0);
    EXPECT_EQ(host.inputs.back()[3], 7);

    // The second transfer is still answered and the mouse leaves right after it. The checks that
    // need an answer have to come before this one, since every later transfer here gives -1.
    ASSERT_TRUE(host.mouse.setFault("unplug-after=2"));
    EXPECT_TRUE(host.ready());
    EXPECT_EQ(host.unplugs, 0);
    EXPECT_TRUE(host.ready());
    EXPECT_EQ(host.unplugs, 1);
    EXPECT_FALSE(host.mouse.onBus());
    EXPECT_EQ(host.get(kReadyReport, kReadyReportSize), -1);

    std::string error;
    EXPECT_FALSE(host.mouse.setFault("latency", &error));
    EXPECT_FALSE(host.mouse.setFault("nonsense", &error));
    // The name is accepted with a number further up, so here it is the value that is refused.
    EXPECT_FALSE(host.mouse.setFault("stages=x", &error));
    EXPECT_FALSE(error.empty());
}

TEST(SimMouse, KeyPressAndDpiButtonSendInputReports) {
    Host host;
    // Read before the button is pressed, because the press moves the live stage on.
    const int stage = host.mouse.liveSettings()[1];
    host.mouse.pressKey(0xC2);
    host.mouse.pressDpiButton();
    ASSERT_EQ(host.inputs.size(), 2u);
    EXPECT_EQ(host.inputs[0][1], kInputKeyEvent);
    EXPECT_EQ(host.inputs[0][2], 0xC2);
    EXPECT_EQ(host.inputs[1][1], kInputStatus);
    // The stage wraps around after the fifth: from stage 4 the button leads to 0.
    EXPECT_EQ(host.inputs[1][6], (stage + 1) % 5);
}

TEST(SimMouse, TheDpiButtonAndTheFactoryCodesFollowTheStageCount) {
    struct Case {
        int stages;
        std::vector<int> cycle;  // active stages after each press, from stage 0
        std::vector<int> codes;  // factory codes of the five stage records
    };
    const Case cases[] = {
        {5, {1, 2, 3, 4, 0}, {0x81, 0x83, 0x87, 0x8F, 0x9F}},
        {7, {1, 2, 3, 4, 0}, {0x81, 0x83, 0x87, 0x8F, 0x9F}},  // not a count: five
        {6, {1, 2, 3, 4, 5, 0}, {0, 1, 2, 3, 4}},  // the entries of its DPI table
        {8, {1, 2, 3, 4, 5, 6, 7, 0}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stages);
        SimConfig config;
        config.faults.stageCount = c.stages;
        Host host(config);
        const auto stored = host.mouse.memory().settingsBlock();
        for (std::size_t s = 0; s < 5; ++s)
            EXPECT_EQ(stored[settings::kStages + 5 * s + 1], c.codes[s]) << s;
        EXPECT_TRUE(host.mouse.memory().checksumsValid());

        Bytes live(kLiveSettingsReportSize, 0);
        live[0] = kLiveSettingsReport;
        std::copy(stored.begin(), stored.end(), live.begin() + 1);
        live[1 + settings::kActiveStage] = 0;
        ASSERT_TRUE(host.set(live));
        host.inputs.clear();
        for (int expected : c.cycle) {
            host.mouse.pressDpiButton();
            ASSERT_FALSE(host.inputs.empty());
            EXPECT_EQ(host.inputs.back()[6], expected);
        }
    }
}

// ---- boot loader ----

namespace {

using boottest::bootReport;
using boottest::makeImage;

// Adds the boot loader's dialogue to Host. The order is unlock, enter, prepare, write, verify,
// restart; a step taken too early is answered with a refusal.
struct BootHost : Host {
    using Host::Host;
    // A request is a set followed by a get of the same report id. The result is the status in
    // reply byte 2, or -1 when a transfer fails or the reply does not belong to the request: bytes
    // 1 and 3 to 5 must repeat what was sent.
    int transfer(const Bytes& request, Bytes* reply = nullptr) {
        if (!set(request)) return -1;
        Bytes r;
        if (get(kBootReport, kBootReportSize, &r) != int(kBootReportSize)) return -1;
        if (r[1] != request[1] || r[3] != request[3] || r[4] != request[4] || r[5] != request[5])
            return -1;
        // Summed as unsigned and then cut to 8 bits, so a sum of 0x1234 has to match 0x34.
        if (std::uint8_t(std::accumulate(r.begin(), r.begin() + 134, 0u)) != r[134]) return -1;
        if (reply) *reply = r;
        return r[2];
    }
    // `payload` must hold 56 bytes. They go out as eight pieces of 7, each behind the report id,
    // after a zero report that starts the sequence; the first refusal ends it.
    bool unlock(const std::uint8_t* payload) {
        if (!set({kUnlockReport, 0, 0, 0, 0, 0, 0, 0})) return false;
        for (int i = 0; i < 8; ++i) {
            Bytes r{kUnlockReport};
            r.insert(r.end(), payload + 7 * i, payload + 7 * i + 7);
            if (!set(r)) return false;
        }
        return true;
    }
    // prepare, write and verify `image`; the status of the first failing step, else 0.
    int flashImage(const Bytes& image) {
        // The count is in whole 128-byte pages, low byte first: 256 bytes give 2, 0, and 200 bytes
        // give 1, 0. Any result but 0 ends the flash, the -1 of a failed transfer included.
        if (int s = transfer(bootReport(kBootPrepare, kBootImageBase,
                                        {std::uint8_t(image.size() >> 7), std::uint8_t(image.size() >> 15)})))
            return s;
        // The whole image is written before the first block is verified.
        for (int command : {kBootWrite, kBootVerify})
            for (std::size_t off = 0; off < image.size(); off += 128) {
                // The last block may be shorter: 200 bytes go as 128 at offset 0 and 72 at offset
                // 128.
                const std::size_t n = std::min<std::size_t>(128, image.size() - off);
                Bytes chunk(image.begin() + off, image.begin() + off + n);
                Bytes reply;
                // The verify request carries zeros in place of the image, so the bytes compared
                // below can only come from the mouse. They start at reply byte 6.
                const int s = transfer(bootReport(std::uint8_t(command), std::uint16_t(kBootImageBase + off),
                                                  command == kBootWrite ? chunk : Bytes(n, 0)),
                                       &reply);
                if (s != 0) return s;
                if (command == kBootVerify && !std::equal(chunk.begin(), chunk.end(), reply.begin() + 6))
                    return 3;
            }
        return 0;
    }
};

}  // namespace

TEST(SimBootLoader, FlashesAnImageAndTakesOverItsVersion) {
    BootHost host;
    EXPECT_EQ(host.transfer(bootReport(kBootEnter, 0, {})), kBootStatusRefused);  // still locked
    ASSERT_TRUE(host.unlock(kBootUnlockPayload));
    ASSERT_EQ(host.transfer(bootReport(kBootEnter, 0, {})), 0);
    EXPECT_TRUE(host.mouse.inBootMode());
    // Entering again while in boot mode succeeds without unlocking.
    ASSERT_EQ(host.transfer(bootReport(kBootEnter, 0, {})), 0);

    const Bytes image = makeImage(200, 0x0107);  // 128 + 72 bytes, page count 1
    ASSERT_EQ(host.flashImage(image), 0);
    // Uses set() and not transfer(), since the restart ends boot mode and no reply is fetched.
    EXPECT_TRUE(host.set(bootReport(kBootRestart, 0, {}, 0x32)));
    EXPECT_EQ(host.reenumerations, 1);
    EXPECT_EQ(host.mouse.version(), 0x0107);
    EXPECT_FALSE(host.mouse.inBootMode());
}

TEST(SimBootLoader, RefusalsAndFaults) {
    BootHost host;
    Bytes wrong(kBootUnlockPayload, kBootUnlockPayload + 56);
    // One wrong bit, in the last byte of the third piece, is enough to keep the loader locked.
    wrong[20] ^= 1;
    EXPECT_FALSE(host.unlock(wrong.data()));
    EXPECT_EQ(host.transfer(bootReport(kBootEnter, 0, {})), kBootStatusRefused);
    // A piece without the starting zero report is refused too.
    Bytes piece{kUnlockReport};
    piece.insert(piece.end(), kBootUnlockPayload, kBootUnlockPayload + 7);
    EXPECT_FALSE(host.set(piece));

    ASSERT_TRUE(host.unlock(kBootUnlockPayload));
    ASSERT_EQ(host.transfer(bootReport(kBootEnter, 0, {})), 0);
    // Write before prepare, and outside the image area.
    EXPECT_EQ(host.transfer(bootReport(kBootWrite, kBootImageBase, Bytes(16, 1))), kBootStatusRefused);
    ASSERT_EQ(host.transfer(bootReport(kBootPrepare, kBootImageBase, {1, 0})), 0);
    EXPECT_EQ(host.transfer(bootReport(kBootWrite, 0x2300, Bytes(16, 1))), kBootStatusRefused);
    EXPECT_EQ(host.transfer(bootReport(kBootWrite, 0xEFF0, Bytes(32, 1))), kBootStatusRefused);
    Bytes bad = bootReport(kBootWrite, kBootImageBase, Bytes(16, 1));
    // Inverting the sum makes it wrong whatever the data was.
    bad[134] ^= 0xFF;
    EXPECT_EQ(host.transfer(bad), kBootStatusBadSum);

    const Bytes image = makeImage(256, 0x0200);
    host.mouse.setFault("boot-corrupt-writes");
    // Each write reports success under this fault, so the damage shows only in the verify pass.
    EXPECT_EQ(host.flashImage(image), 3);  // read back differs
    host.mouse.setFault("no-boot-corrupt-writes");
    host.mouse.setFault("boot-refuse-writes");
    // Here the first write already fails, and the mouse's own status comes through.
    EXPECT_EQ(host.flashImage(image), kBootStatusWriteFailed);
    host.mouse.setFault("no-boot-refuse-writes");

    // A damaged image is flashed but not taken: the erase took the old firmware, so the mouse
    // comes back without any and answers nothing but its boot loader.
    Bytes damaged = image;
    damaged[100] ^= 0xFF;
    // The verify pass compares with `damaged` itself and so succeeds; the image is turned down
    // only at the restart.
    ASSERT_EQ(host.flashImage(damaged), 0);
    host.set(bootReport(kBootRestart, 0, {}, 0x32));
    EXPECT_EQ(host.mouse.version(), kNoFirmwareVersion);
    EXPECT_FALSE(host.mouse.hasFirmware());
    // The same request is accepted in the memory read test; without firmware it is refused.
    EXPECT_FALSE(host.set({kReadRequestReport, 0, 0, 47, 0}));
    EXPECT_FALSE(host.mouse.inBootMode());

    // Off the bus the boot-loader session ends; the boot loader still takes a whole flash.
    ASSERT_TRUE(host.unlock(kBootUnlockPayload));
    ASSERT_EQ(host.transfer(bootReport(kBootEnter, 0, {})), 0);
    host.mouse.setOnBus(false);
    host.mouse.setOnBus(true);
    EXPECT_FALSE(host.mouse.inBootMode());
    // The earlier unlock is gone along with the session, so the sequence starts from the
    // beginning.
    ASSERT_TRUE(host.unlock(kBootUnlockPayload));
    ASSERT_EQ(host.transfer(bootReport(kBootEnter, 0, {})), 0);
    ASSERT_EQ(host.flashImage(image), 0);
    host.set(bootReport(kBootRestart, 0, {}, 0x32));
    EXPECT_EQ(host.mouse.version(), 0x0200);
    EXPECT_TRUE(host.mouse.hasFirmware());
}

TEST(SimMemory, PersistsToItsFileAndIgnoresAForeignOne) {
    // The process id keeps test runs that overlap from sharing a file.
    const auto dir = std::filesystem::temp_directory_path() / ("qtx-sim-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "mouse.bin").string();
    {
        // Each Host lives in a block of its own, so one is gone before the next opens the file.
        Host host(withFile(0x0011, path));
        Bytes settings(47, 0);
        settings[0] = 4;
        ASSERT_TRUE(host.write(kShortBlockReport, 0, settings));
    }
    {
        Host host(withFile(0x0099, path));
        EXPECT_EQ(host.mouse.memory().settingsBlock()[0], 4);
        EXPECT_EQ(host.mouse.version(), 0x0011);  // the file's
        // The first host never sent the end-write command, so this value was only stored; a mouse
        // that starts up takes its live settings from memory.
        EXPECT_EQ(host.mouse.liveSettings()[0], 4);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("not a memory image", f);
    std::fclose(f);
    {
        Host host(withFile(0x0013, path));
        // The text is not taken as an image, so the mouse starts with the configured version and a
        // memory whose checksums hold.
        EXPECT_EQ(host.mouse.version(), 0x0013);
        EXPECT_TRUE(host.mouse.memory().checksumsValid());
    }
    std::filesystem::remove_all(dir);
}
