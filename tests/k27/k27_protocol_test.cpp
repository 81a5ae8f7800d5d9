// The K27 model against the simulated mouse: attach, Apply, memory chunking, status reports, key
// events and live settings.
#include "k27_rig.h"

#include "device/k27/k27_memory.h"
#include "device/k27/k27_status.h"
#include "formats/macro/macro_library.h"
#include "formats/menu/function_catalogue.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Kind = FakeHidController::Transfer::Kind;

std::uint16_t le16(const std::vector<std::uint8_t>& r, std::size_t at)
{
    return static_cast<std::uint16_t>(r[at] | r[at + 1] << 8);
}

KeyBlock namedBlock(int row0, int row1)
{
    KeyBlock block{};
    block.layer[0] = CatalogueBlock(row0);
    block.layer[1] = CatalogueBlock(row1);
    block.updateChecksum();
    return block;
}

bool storedProfilesValid(const std::filesystem::path& folder)
{
    for (int i = 0; i < 5; ++i) {
        auto record = std::make_unique<ProfileRecord>();
        if (!ReadProfileFile(ProfileFilePath(folder, i), *record))
            return false;
    }
    return true;
}

}  // namespace

TEST(K27Attach, ValidMemoryIsAdoptedAndFunctionsGetTheirNames)
{
    K27Rig rig;
    qtxsim::SimMouse& mouse = rig.plug();
    ASSERT_TRUE(rig.k27->synchronised);

    // The mouse now holds something else: 1000 Hz, key 3 "Right Click" / "Middle Click", and key 5
    // with a catalogue function that has lost its name.
    SettingsBlock& settings = *reinterpret_cast<SettingsBlock*>(mouse.memory().settingsBlock().data());
    settings.reportRateCode = 1;
    settings.updateChecksum();
    const KeyBlock key3 = namedBlock(kRowRightClick, kRowMiddleClick);
    std::memcpy(mouse.memory().keyBlock(3).data(), &key3, sizeof key3);
    KeyBlock key5 = namedBlock(kRowLeftClick, kRowLeftClick);
    key5.layer[0].functionCode = 0;
    key5.updateChecksum();
    std::memcpy(mouse.memory().keyBlock(5).data(), &key5, sizeof key5);

    rig.hid.clearTransfers();
    rig.hid.replug(rig.slot);
    ASSERT_TRUE(rig.k27->synchronised);

    const ProfileRecord& active = rig.k27->Profiles().profile(static_cast<std::size_t>(rig.k27->activeProfile));
    EXPECT_EQ(active.settings.reportRateCode, 1);
    EXPECT_TRUE(SameBytes(active.keyRecord(3, 0).action, key3.layer[0]));
    EXPECT_TRUE(SameBytes(active.keyRecord(3, 1).action, key3.layer[1]));
    EXPECT_EQ(active.keyRecord(5, 0).action.functionCode, kFunctionLeftClick);

    // The stored file holds the adopted profile.
    auto stored = std::make_unique<ProfileRecord>();
    ASSERT_TRUE(ReadProfileFile(ProfileFilePath(rig.folder(), rig.k27->activeProfile), *stored));
    EXPECT_TRUE(SameBytes(stored->keyRecord(3, 0).action, key3.layer[0]));

    // A renamed block makes the memory untrustworthy: the named profile goes back to the mouse.
    KeyBlock now;
    std::memcpy(&now, rig.mouse().memory().keyBlock(5).data(), sizeof now);
    EXPECT_EQ(now.layer[0].functionCode, kFunctionLeftClick);
    EXPECT_TRUE(now.checksumValid());
}

TEST(K27Attach, AllNamedMemoryIsNotWrittenBack)
{
    K27Rig rig;
    rig.plug();
    rig.hid.clearTransfers();
    rig.hid.replug(rig.slot);
    ASSERT_TRUE(rig.k27->synchronised);
    EXPECT_EQ(rig.commands(), std::vector<int>{kK27CommandPrepareRead});
    EXPECT_TRUE(rig.memoryWrites().empty());
}

TEST(K27Attach, BadChecksumOverwritesTheMouseWithTheStoredProfile)
{
    struct Case {
        const char* what;
        int keyBlock;  // -1: the settings block
    };
    for (const Case c : {Case{"settings", -1}, Case{"key block 0", 0}, Case{"key block 7", 7}}) {
        SCOPED_TRACE(c.what);
        K27Rig rig;
        rig.plug();
        // The stored active profile differs from the mouse: key 2 is "Right Click" in both layers.
        auto stored = std::make_unique<ProfileRecord>(rig.k27->Profiles().profile(0));
        stored->keyRecord(2, 0).action = CatalogueBlock(kRowRightClick);
        stored->keyRecord(2, 1).action = CatalogueBlock(kRowRightClick);
        PrepareProfileForWrite(*stored);
        ASSERT_TRUE(WriteProfileFile(ProfileFilePath(rig.folder(), 0), *stored));

        qtxsim::SimMemory& memory = rig.mouse().memory();
        if (c.keyBlock < 0)
            memory.settingsBlock()[45] ^= 0x11;
        else
            memory.keyBlock(static_cast<std::size_t>(c.keyBlock))[510] ^= 0x11;
        rig.hid.clearTransfers();
        rig.hid.replug(rig.slot);

        EXPECT_TRUE(rig.mouse().memory().checksumsValid());
        EXPECT_EQ(std::memcmp(rig.mouse().memory().keyBlock(2).data(), &stored->keyBlocks[2], 512), 0);
        // Only the blocks that differ from what was read were written, bracketed by 2 and 7.
        const std::vector<int> expected{kK27CommandPrepareRead, kK27CommandBeginWrite, kK27CommandEndWrite};
        EXPECT_EQ(rig.commands(), expected);
    }
}

TEST(K27Attach, AVirtualDeviceDoesNotTalkToAMouse)
{
    K27Rig rig;
    rig.k27->SetVirtual(true);
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("qtx.*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines << text; });
    EXPECT_EQ(rig.k27->PollConnection(), 1);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(rig.k27->IsAvailable(true));
    EXPECT_TRUE(rig.hid.transfers().empty());
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(QStringLiteral("attach:"))) << line.toStdString();
    // The stored profiles were read (and, missing, written) as for a mouse.
    EXPECT_TRUE(storedProfilesValid(rig.folder()));

    // Another HID device plugged in and out: the edits in memory stay.
    ProfileRecord& active = rig.k27->Profiles().profile(static_cast<std::size_t>(rig.k27->activeProfile));
    active.settings.reportRateCode = 8;
    rig.k27->GetKeyRecord(3, -1)->action = CatalogueBlock(kRowDpiUp);
    qtxsim::SimConfig other;
    other.productId = 0x7777;
    const int slot = rig.hid.addMouse(other);
    rig.hid.unplug(slot);
    EXPECT_EQ(active.settings.reportRateCode, 8);
    EXPECT_TRUE(SameBytes(rig.k27->GetKeyRecord(3, -1)->action, CatalogueBlock(kRowDpiUp)));
    EXPECT_TRUE(rig.k27->IsAvailable(true));
}

TEST(K27Apply, NoChangeSendsOnlyTheTwoCommands)
{
    K27Rig rig;
    rig.plug();
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);
    const std::vector<int> expected{kK27CommandBeginWrite, kK27CommandEndWrite};
    EXPECT_EQ(rig.commands(), expected);
    EXPECT_TRUE(rig.memoryWrites().empty());
    EXPECT_TRUE(storedProfilesValid(rig.folder()));
}

TEST(K27Apply, OneKeyChangeWritesExactlyThatBlock)
{
    K27Rig rig;
    rig.plug();
    MacroRecord* record = rig.k27->GetKeyRecord(8 + 6, -1);  // key 6, FN layer
    ASSERT_NE(record, nullptr);
    record->action = CatalogueBlock(kRowMiddleClick);
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);

    const auto& all = rig.hid.transfers();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().kind, Kind::Output);
    EXPECT_EQ(all.front().report[1], kK27CommandBeginWrite);
    const auto writes = rig.memoryWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][0], 0x42);
    EXPECT_EQ(le16(writes[0], 1), 0xE000 + 512 * 6);
    EXPECT_EQ(le16(writes[0], 3), 512);
    EXPECT_EQ(rig.commands().back(), kK27CommandEndWrite);

    KeyBlock inMouse;
    std::memcpy(&inMouse, rig.mouse().memory().keyBlock(6).data(), sizeof inMouse);
    EXPECT_TRUE(SameBytes(inMouse.layer[1], CatalogueBlock(kRowMiddleClick)));
    EXPECT_TRUE(inMouse.checksumValid());

    // The next Apply has nothing left to write.
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);
    EXPECT_TRUE(rig.memoryWrites().empty());
}

TEST(K27Apply, UnacknowledgedBeginWritesNothing)
{
    K27Rig rig;
    rig.plug();
    rig.k27->GetKeyRecord(0, -1)->action = CatalogueBlock(kRowRightClick);
    rig.mouse().faults().dropAcks = -1;
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);
    EXPECT_EQ(rig.commands(), std::vector<int>{kK27CommandBeginWrite});
    EXPECT_TRUE(rig.memoryWrites().empty());
    // The change is still pending: once the mouse answers again, Apply writes it.
    rig.mouse().faults().dropAcks = 0;
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);
    EXPECT_EQ(rig.memoryWrites().size(), 1u);
}

TEST(K27Apply, AfterAFailedAttachReadTheNextApplyWritesEveryBlock)
{
    K27Rig rig;
    qtxsim::SimConfig config;
    config.faults.dropAcks = 1;  // the read command at attach goes unanswered
    qtxsim::SimMouse& mouse = rig.plug(config);
    ASSERT_TRUE(rig.k27->IsOpen());
    // What the mouse holds is unknown: a block that matches the stored profile may differ in the
    // mouse, so nothing may be skipped.
    std::memset(mouse.memory().keyBlock(3).data(), 0, 512);
    rig.k27->GetKeyRecord(8 + 6, -1)->action = CatalogueBlock(kRowMiddleClick);
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);
    EXPECT_EQ(rig.memoryWrites().size(), 1u + 8u);  // the settings block and the 8 key blocks
    EXPECT_TRUE(mouse.memory().checksumsValid());

    // Now the copies are what the mouse holds again.
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);
    EXPECT_TRUE(rig.memoryWrites().empty());
}

TEST(K27Apply, AfterAFailedWriteTheNextApplyWritesEveryBlock)
{
    K27Rig rig;
    qtxsim::SimMouse& mouse = rig.plug();
    MacroRecord& key = *rig.k27->GetKeyRecord(0, -1);
    const ActionBlock before = key.action;
    // The mouse takes the block but never says it is done: the write fails, the block is in it.
    key.action = CatalogueBlock(kRowRightClick);
    mouse.faults().readyDelayPolls = kK27WritePolls;
    rig.k27->ApplyChanges(true);
    mouse.faults().readyDelayPolls = 0;

    // Taken back before the next Apply: the block matches the copy of before the failed write,
    // yet the mouse holds the other one.
    key.action = before;
    rig.hid.clearTransfers();
    rig.k27->ApplyChanges(true);
    const ProfileRecord& active = rig.k27->Profiles().profile(static_cast<std::size_t>(rig.k27->activeProfile));
    EXPECT_EQ(std::memcmp(mouse.memory().keyBlock(0).data(), &active.keyBlocks[0], sizeof(KeyBlock)), 0);
    EXPECT_TRUE(mouse.memory().checksumsValid());
}

TEST(K27Apply, AStatusReportOfTheProfileLeftIsNotTakenIntoTheNextOne)
{
    // Two profiles applied one right after the other (both bound to the program just started): the
    // status report the mouse sent for the first one is still queued when the second one's write
    // starts.
    K27Rig rig;
    qtxsim::SimMouse& mouse = rig.plug();
    ProfileStore& store = rig.k27->Profiles();
    store.profile(1).settings.reportRateCode = 1;
    store.profile(1).settings.brightness = 0;
    store.profile(3).settings.reportRateCode = 8;
    store.profile(3).settings.brightness = 3;
    rig.k27->SelectProfile(1);
    rig.k27->ApplyChanges(false);
    K27Rig::pump(20);
    const SettingsBlock first = store.profile(1).settings;

    mouse.sendStatus();  // the mouse describes what it holds: the first profile
    rig.k27->SelectProfile(3);
    rig.k27->ApplyChanges(false);
    K27Rig::pump(20);

    const SettingsBlock& second = store.profile(3).settings;
    EXPECT_EQ(second.reportRateCode, 8);
    EXPECT_EQ(second.brightness, 3);
    EXPECT_TRUE(SameBytes(store.profile(1).settings, first));
    // The mouse holds the second profile as it was stored, with a valid checksum.
    auto stored = std::make_unique<ProfileRecord>();
    ASSERT_TRUE(ReadProfileFile(ProfileFilePath(rig.folder(), 3), *stored));
    EXPECT_EQ(std::memcmp(mouse.memory().settingsBlock().data(), &stored->settings, sizeof(SettingsBlock)), 0);
    EXPECT_TRUE(mouse.memory().checksumsValid());

    // A status report once the mouse holds the second profile is taken into it as before.
    mouse.pressDpiButton();
    K27Rig::pump(20);
    EXPECT_NE(store.profile(3).settings.activeDpiStage, stored->settings.activeDpiStage);
}

TEST(K27Status, AStatusReportBelongsToTheProfileLiveInTheMouse)
{
    K27Rig rig;
    qtxsim::SimMouse& mouse = rig.plug();
    ProfileStore& store = rig.k27->Profiles();
    ASSERT_EQ(rig.k27->activeProfile, 0);
    SettingsBlock& second = store.profile(1).settings;
    second.reportRateCode = 1;
    second.brightness = 0;
    second.lightColour = {0x10, 0x20, 0x30};
    const SettingsBlock first = store.profile(0).settings;

    // PROFILE2 chosen: its preview is live in the mouse, whose DPI button then changes the stage.
    rig.k27->SelectProfile(1);
    K27Rig::pump(300);
    ASSERT_EQ(mouse.liveSettings()[0], 1);
    const int stage = second.activeDpiStage;
    mouse.pressDpiButton();
    K27Rig::pump(50);
    EXPECT_TRUE(SameBytes(store.profile(0).settings, first));
    EXPECT_NE(second.activeDpiStage, stage);
    EXPECT_EQ(second.activeDpiStage, mouse.liveSettings()[1]);
    EXPECT_EQ(second.reportRateCode, 1);

    // PROFILE1 again, its report rate changed on the performance page (nothing sent): a status
    // report keeps the change and takes the stage.
    rig.k27->SelectProfile(0);
    K27Rig::pump(300);
    SettingsBlock& edited = store.profile(0).settings;
    edited.reportRateCode = 8;
    mouse.pressDpiButton();
    K27Rig::pump(50);
    EXPECT_EQ(edited.reportRateCode, 8);
    EXPECT_EQ(edited.activeDpiStage, mouse.liveSettings()[1]);
}

TEST(K27Memory, WritesAndReadsAreChunkedInto512And128ByteBlocks)
{
    K27Rig rig;
    rig.plug();
    std::vector<std::uint8_t> data(600);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    rig.hid.clearTransfers();
    ASSERT_TRUE(rig.k27->WriteDeviceMemory(0xE000, 600, data.data()));
    auto writes = rig.memoryWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0][0], 0x42);
    EXPECT_EQ(writes[0].size(), 517u);
    EXPECT_EQ(le16(writes[0], 1), 0xE000);
    EXPECT_EQ(le16(writes[0], 3), 512);
    EXPECT_EQ(writes[1][0], 0x43);
    EXPECT_EQ(writes[1].size(), 133u);
    EXPECT_EQ(le16(writes[1], 1), 0xE000 + 512);
    EXPECT_EQ(le16(writes[1], 3), 88);
    EXPECT_EQ(writes[1][5 + 87], data[599]);
    EXPECT_EQ(writes[1][5 + 88], 0);  // the rest of the short block is zero

    std::vector<std::uint8_t> back(600);
    ASSERT_TRUE(rig.k27->ReadDeviceMemory(0xE000, back.data(), 600));
    EXPECT_EQ(back, data);

    // A device that never raises its ready flag fails the read after its polls.
    rig.mouse().faults().readyStuck = true;
    EXPECT_FALSE(rig.k27->ReadDeviceMemory(0x0000, back.data(), 47));
}

TEST(K27Status, StatusReportRules)
{
    // Data bytes after the report ID: see ApplyStatusReport.
    struct Case {
        const char* what;
        std::uint8_t ok, stages, maxStep, rate, stage;
        bool hardwareError;
        int stageCount, stepTaken;
        std::uint8_t rateKept;  // settings byte 0 afterwards (starts at 2)
        std::uint8_t stageKept; // settings byte 1 afterwards (starts at 1)
    };
    const Case cases[] = {
        {"plain", 1, 5, 0, 1, 3, false, 5, 0, 1, 3},
        {"stage count 7", 1, 7, 0, 8, 0, true, 5, 0, 8, 0},
        {"max step 251", 1, 6, 251, 4, 2, true, 6, 0, 4, 2},
        {"8 stages, step 25", 1, 8, 25, 2, 4, false, 8, 25, 2, 4},
        {"fault flag", 0, 5, 0, 2, 1, true, 5, 0, 2, 1},
        {"report rate 3", 1, 5, 0, 3, 1, false, 5, 0, 2, 1},
        {"stage 5", 1, 5, 0, 2, 5, false, 5, 0, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsBlock settings = DefaultSettingsBlock();
        settings.reportRateCode = 2;
        settings.activeDpiStage = 1;
        settings.dpiStage[c.stage < 5 ? c.stage : 0].enabled = 0;
        std::uint8_t data[63] = {0x01, c.ok, c.stages, c.maxStep, c.rate, c.stage, 1, 0x82, 3, 2, 10, 20, 30,
                                 0x90, 0x01, 0x20, 0x03};
        const K27Status status = ApplyStatusReport(data, settings);
        EXPECT_EQ(status.hardwareError, c.hardwareError);
        EXPECT_EQ(status.stageCount, c.stageCount);
        EXPECT_EQ(status.maxStep, c.stepTaken);
        EXPECT_EQ(settings.reportRateCode, c.rateKept);
        EXPECT_EQ(settings.activeDpiStage, c.stageKept);
        // Lighting is taken whatever the validation said; brightness from byte 8, speed from 9.
        EXPECT_EQ(settings.lightEffect, 0x82);
        EXPECT_EQ(settings.brightness, 3);
        EXPECT_EQ(settings.lightSpeed, 2);
        EXPECT_EQ(settings.lightColour[2], 30);
        EXPECT_EQ(status.dpiTable[0], 400);
        EXPECT_EQ(status.dpiTable[1], 800);
        EXPECT_EQ(settings.dpiStage[settings.activeDpiStage].enabled, 1);
    }
}

TEST(K27Status, StageCountSevenFromTheMouseRaisesHardwareError)
{
    K27Rig rig;
    rig.plug();
    EXPECT_FALSE(rig.k27->hardwareError);
    rig.mouse().faults().stageCount = 7;
    rig.mouse().sendStatus();
    K27Rig::pump(20);
    EXPECT_TRUE(rig.k27->hardwareError);
    EXPECT_EQ(rig.k27->dpiStageCount, 5);
    EXPECT_TRUE(rig.k27->dpiTableValid);
}

TEST(K27Input, OtherReportsAreRefused)
{
    K27Rig rig;
    std::uint8_t data[64] = {0x01, 1, 5};
    EXPECT_FALSE(rig.k27->HandleInputReport(4, data, 62));
    EXPECT_FALSE(rig.k27->HandleInputReport(4, data, 64));
    EXPECT_FALSE(rig.k27->HandleInputReport(5, data, 63));
    data[0] = 0x55;
    EXPECT_TRUE(rig.k27->HandleInputReport(4, data, 63));
}

TEST(K27Input, KeyEventPostsTheButtonActionWithTheModelIndex)
{
    K27Rig rig(/*withIdleModel=*/true);
    rig.plug();
    rig.mouse().pressKey(0xC3);
    K27Rig::pump(20);
    ASSERT_EQ(rig.window.messages.size(), 1u);
    EXPECT_EQ(rig.window.messages[0].message, UM_BUTTON_ACTION);
    EXPECT_EQ(rig.window.messages[0].wParam, 0xC3u + 256u * 1u);
    EXPECT_EQ(rig.window.messages[0].lParam, rig.host.appToken);
}

TEST(K27Live, PreviewGoesOut200msAfterTheLastChangeWithTheMarker)
{
    K27Rig rig;
    rig.plug();
    K27Rig::pump(300);  // the attach's own status preview
    rig.hid.clearTransfers();

    QElapsedTimer sinceLast;
    for (int i = 0; i < 4; ++i) {
        rig.k27->SendLiveSettings(false, false, true);
        sinceLast.start();
        K27Rig::pump(30);
    }
    qint64 sentAt = -1;
    while (sinceLast.elapsed() < 3000 && sentAt < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        for (const auto& t : rig.hid.transfers())
            if (t.kind == Kind::SetFeature && t.report[0] == 0x20)
                sentAt = sinceLast.elapsed();
    }
    // Not before 200 ms have passed since the last change (timers may fire a little early).
    ASSERT_GE(sentAt, 195);
    std::vector<std::vector<std::uint8_t>> live;
    for (const auto& t : rig.hid.transfers())
        if (t.kind == Kind::SetFeature && t.report[0] == 0x20)
            live.push_back(t.report);
    ASSERT_EQ(live.size(), 1u);
    ASSERT_EQ(live[0].size(), 48u);
    EXPECT_EQ(live[0][46], 0x32);
    EXPECT_EQ(live[0][47], 0x32);
    EXPECT_EQ(rig.mouse().liveSettings()[0], rig.k27->Profiles().profile(0).settings.reportRateCode);

    // A restore goes out at once with a zero marker.
    rig.hid.clearTransfers();
    rig.k27->SendLiveSettings(true, false, true);
    const auto& after = rig.hid.transfers();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().report[0], 0x20);
    EXPECT_EQ(after.back().report[46], 0);
    EXPECT_EQ(after.back().report[47], 0);
    EXPECT_EQ(rig.k27->LightSyncPauseCount(), 0);
}

TEST(K27Attach, MacroFoundInTheMouseJoinsTheMacroLibrary)
{
    K27Rig rig;
    MacroLibrary library(rig.folder() / "macro.qel");
    rig.host.mergeDeviceMacro = [&library](MacroRecord& record) { library.MergeDeviceMacro(record); };
    qtxsim::SimMouse& mouse = rig.plug();

    KeyBlock key2 = namedBlock(kRowLeftClick, kRowLeftClick);
    key2.layer[0] = DefaultMacroBlock();
    key2.layer[0].eventCount = 2;
    key2.layer[0].setEvent(0, kEventPress | 0x04);  // a down
    key2.layer[0].setEvent(1, kEventRelease | 0x04);  // a up
    key2.updateChecksum();
    std::memcpy(mouse.memory().keyBlock(2).data(), &key2, sizeof key2);
    rig.hid.replug(rig.slot);
    ASSERT_TRUE(rig.k27->synchronised);

    const ProfileRecord& active = rig.k27->Profiles().profile(static_cast<std::size_t>(rig.k27->activeProfile));
    EXPECT_EQ(active.keyRecord(2, 0).displayName(), u"[00000]");
    MacroLibrary reread(rig.folder() / "macro.qel");
    reread.LoadMacroLibrary();
    ASSERT_EQ(reread.count(), 1);
    EXPECT_EQ(reread.record(0).displayName(), u"[00000]");
}
