// A mouse that leaves in the middle of a long operation: during a flash (after every transfer of
// it), and during an Apply when it comes back at once. The program neither crashes nor hangs,
// ends with a defined state and text, and a mouse whose flash was cut off is found again, left
// alone until it is flashed, and flashed back to working order.
#include "k27_rig.h"
#include "recording_update_ui.h"

#include "device/boot_loader.h"
#include "formats/menu/function_catalogue.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = FakeHidController::Transfer::Kind;

qtxsim::SimConfig OldFirmware()
{
    qtxsim::SimConfig config;
    config.version = 0x0005;
    return config;
}

int FlashBuiltIn(K27Rig& rig, RecordingUi& ui)
{
    return FirmwareUpdate(rig.host, rig.k27, nullptr, false, true, {}, {}, nullptr, ui);
}

// Transfers of any kind that went to the mouse's memory or live-settings reports, or carried a
// command, since the last clear.
bool TouchedMemory(const K27Rig& rig)
{
    for (const auto& t : rig.hid.transfers()) {
        if (t.report.empty() || t.kind == Kind::Input)
            continue;
        const std::uint8_t id = t.report[0];
        if (t.kind == Kind::Output || (id >= 0x40 && id <= 0x43) || id == 0x20 || id == 0x13)
            return true;
    }
    return false;
}

// Ends a wait that would otherwise never end, so that a hang fails the test instead of the run.
struct Watchdog {
    explicit Watchdog(DeviceHost& host, int ms)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&host, this] {
            fired = true;
            host.SetTerminating(true);
        });
        timer.start(ms);
    }
    QTimer timer;
    bool fired = false;
};

}  // namespace

// A mouse pulled as it restarts after a whole flash is not waited for as long as a restart may
// take to begin: once it has left, the failure text comes when its return is overdue.
TEST(K27FlashFaults, MousePulledWhileItRestartsIsNotWaitedForAMinute)
{
    K27Rig rig;
    rig.plug(OldFirmware());
    // The mouse leaves the bus for its restart and, pulled meanwhile, never comes back.
    rig.hid.setReenumerateDelay(600000);
    RecordingUi ui;
    ui.restartWaitMs = 0;  // the boot loader's own waits
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(FlashBuiltIn(rig, ui), kFirmwareUpdateRan);
    EXPECT_EQ(rig.mouse().version(), 0x0012) << "the image went in whole";
    ASSERT_FALSE(ui.texts.empty());
    EXPECT_EQ(ui.texts.back(), kTextDeviceRestartFailed);
    EXPECT_LT(timer.elapsed(), 20000) << "waited " << timer.elapsed() << " ms for a mouse that was pulled";
}

TEST(K27FlashFaults, UnplugAfterEveryTransferOfAFlash)
{
    // The transfers of one whole flash.
    unsigned total = 0;
    {
        K27Rig rig;
        rig.plug(OldFirmware());
        const unsigned before = rig.mouse().transferCount();
        RecordingUi ui;
        ui.restartWaitMs = 300;
        ASSERT_EQ(FlashBuiltIn(rig, ui), kFirmwareUpdateRan);
        ASSERT_EQ(ui.texts.back(), kTextUpdateSuccessful);
        total = rig.mouse().transferCount() - before;
    }
    ASSERT_GT(total, 1000u);

    // Every transfer around the phase changes (unlock, enter, prepare, the first writes, the turn
    // to verify, restart) and a sample of the long write and verify runs in between.
    std::vector<unsigned> cuts;
    for (unsigned n = 1; n <= total; ++n) {
        const bool nearStart = n <= 24;
        const bool nearTurn = n + 12 >= total / 2 && n <= total / 2 + 12;
        const bool nearEnd = n + 12 >= total;
        if (nearStart || nearTurn || nearEnd || n % 23 == 0)
            cuts.push_back(n);
    }

    for (unsigned n : cuts) {
        SCOPED_TRACE(testing::Message() << "unplugged after " << n << " of " << total << " transfers");
        K27Rig rig;
        rig.plug(OldFirmware());
        rig.mouse().faults().unplugAfter = static_cast<int>(n);
        RecordingUi ui;
        ui.restartWaitMs = 300;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(FlashBuiltIn(rig, ui), kFirmwareUpdateRan);
        EXPECT_LT(timer.elapsed(), 3000);
        K27Rig::pump(5);

        // A defined end: the update state is cleared and the last text says how it ended.
        EXPECT_FALSE(rig.host.downloadRunning);
        EXPECT_FALSE(rig.host.firmwareUpdateRunning);
        EXPECT_EQ(rig.host.downloadDevice, nullptr);
        ASSERT_FALSE(ui.texts.empty());
        const int last = ui.texts.back();
        const std::vector<int> ends{kTextDeviceInitialFailed, kTextDataWriteFailed, kTextDataVerifyFailed,
                                    kTextDeviceRestartFailed, kTextUpdateSuccessful};
        EXPECT_NE(std::find(ends.begin(), ends.end(), last), ends.end()) << last;
        // Success is reported only for a mouse that took the image; one that took it but was
        // pulled while it came back ends with the restart text.
        const bool flashed = rig.mouse().version() == 0x0012;
        if (last == kTextUpdateSuccessful)
            EXPECT_TRUE(flashed);
        if (flashed)
            EXPECT_TRUE(last == kTextUpdateSuccessful || last == kTextDeviceRestartFailed) << last;

        // Plugged in again: a mouse whose firmware is gone is attached without a word to its
        // memory, needs repair, and is offered the update; one flash brings it back.
        const bool erased = rig.mouse().version() == qtxsim::kNoFirmwareVersion;
        rig.hid.clearTransfers();
        if (!rig.hid.isPlugged(rig.slot))
            rig.hid.plug(rig.slot);
        else
            rig.hid.replug(rig.slot);
        ASSERT_TRUE(rig.k27->IsOpen());
        EXPECT_EQ(rig.k27->firmwareMissing, erased);
        if (!erased)
            continue;
        EXPECT_FALSE(TouchedMemory(rig));
        EXPECT_FALSE(rig.k27->versionSupported);
        // The repair flash runs for a sample only: it is the same flash every time.
        if (n % 5 != 0)
            continue;
        RecordingUi repair;
        repair.restartWaitMs = 300;
        EXPECT_EQ(FlashBuiltIn(rig, repair), kFirmwareUpdateRan);
        EXPECT_EQ(repair.texts.back(), kTextUpdateSuccessful);
        EXPECT_EQ(rig.mouse().version(), 0x0012);
        EXPECT_EQ(rig.k27->deviceVersion, 0x0012);
        EXPECT_FALSE(rig.k27->firmwareMissing);
        EXPECT_TRUE(rig.k27->versionSupported);
    }
}

TEST(K27FlashFaults, MouseWithoutFirmwareIsLeftAloneUntilFlashed)
{
    K27Rig rig;
    qtxsim::SimConfig config;
    config.version = qtxsim::kNoFirmwareVersion;
    QElapsedTimer timer;
    timer.start();
    rig.plug(config);
    // Nothing waits for acknowledgements the mouse cannot give.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(rig.k27->IsOpen());
    EXPECT_TRUE(rig.k27->firmwareMissing);
    EXPECT_FALSE(TouchedMemory(rig));

    // Apply and Reset do not reach it either.
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);
    rig.k27->RevertChanges(false);
    EXPECT_FALSE(TouchedMemory(rig));
}

TEST(K27FlashFaults, MouseBackAtOnceDuringAnApplyEndsBothOperations)
{
    K27Rig rig;
    rig.plug();
    ProfileRecord& edited = rig.k27->Profiles().profile(static_cast<std::size_t>(rig.k27->editedProfile));
    edited.settings.reportRateCode = 2;
    rig.k27->GetKeyRecord(1, -1)->action = CatalogueBlock(kRowMiddleClick);
    rig.mouse().faults().readyDelayPolls = 3;

    // As soon as the first memory write waits for its ready flag, the mouse is unplugged and
    // plugged in again: its attach runs inside the Apply's wait.
    QTimer replug;
    QObject::connect(&replug, &QTimer::timeout, [&] {
        if (!rig.memoryWrites().empty()) {
            replug.stop();
            rig.hid.replug(rig.slot);
        }
    });
    rig.hid.clearTransfers();
    replug.start(0);
    Watchdog watchdog(rig.host, 4000);
    rig.k27->ApplyChanges(true);
    EXPECT_FALSE(watchdog.fired) << "a nested memory request waited for ever";
    rig.host.SetTerminating(false);
    EXPECT_FALSE(replug.isActive());
    EXPECT_TRUE(rig.k27->IsOpen());
    EXPECT_FALSE(rig.k27->ProtocolBusy());

    // Nothing of the old Apply went to the new connection: no end-write command after the replug.
    const std::uint64_t latest = rig.hid.device(rig.slot)->enumerationId();
    for (const auto& t : rig.hid.transfers()) {
        if (t.enumerationId == latest && t.kind == Kind::Output && t.report.size() > 1)
            EXPECT_NE(t.report[1], kK27CommandEndWrite);
    }
}
