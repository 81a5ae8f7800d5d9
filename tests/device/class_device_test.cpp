// The model base class: profile and page selection, presence, the attach/release step and the HID
// transfers against a recording fake device.
#include "device/device_host.h"
#include "device/tick_count.h"
#include "scripted_hid.h"
#include "test_device.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

namespace {

// Takes a TestDevice through attach, transfers and release without hardware. A fake mouse is added
// to the controller, PollConnection() checks it out, and the fake records the reports sent to it,
// which the tests compare byte by byte. Page calls end up in two vectors through the host's hooks.
// Replies and unplugging are queued with later(), so they happen while the device code pumps
// events inside one of its waits. The host and the controller outlive the devices, which are
// locals of each test.
struct DeviceFixture : ::testing::Test {
    DeviceHost host;
    ScriptedHidController controller;
    std::vector<TSkin*> shown;
    std::vector<TSkin*> destroyed;
    // Four bytes supply four distinct addresses to stand for pages.
    char pageStorage[4] = {};

    DeviceFixture()
    {
        host.hidController = &controller;
        host.pageOps.show = [this](TSkin* page) { shown.push_back(page); };
        host.pageOps.destroy = [this](TSkin* page) { destroyed.push_back(page); };
    }

    // The result may only be compared, never dereferenced, as no TSkin lives there. Valid for 0 to
    // 3.
    TSkin* fakePage(int i) { return reinterpret_cast<TSkin*>(&pageStorage[i]); }

    // A device that TestDevice accepts: in its version range, vendor report ID 4, 64-byte reports.
    ScriptedHidDevice* plugMouse(std::uint16_t version = 0x0015)
    {
        ScriptedHidDevice* d = controller.add();
        d->attrs = {0x1209, 0x0001, version};
        d->deviceCaps.outputReportByteLength = 64;
        d->deviceCaps.inputReportByteLength = 64;
        return d;
    }

    // Runs `f` on the next turn of the event loop, as an input report would arrive.
    static void later(std::function<void()> f)
    {
        // Nothing runs until someone pumps events, so whatever `f` captures by reference has to
        // live until then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    }
};

TEST_F(DeviceFixture, SelectProfileTakesOnlyProfilesZeroToFour)
{
    struct Case {
        int index;
        bool selected;
    } cases[] = {{-1, false}, {0, true}, {4, true}, {5, false}, {-7, false}};
    for (const Case& c : cases) {
        // A new device for each case, so that `activated` starts empty. For index 5 the call still
        // returns 5, but the edited profile stays 2 and no activation is recorded.
        TestDevice device(&host);
        device.editedProfile = 2;
        EXPECT_EQ(device.SelectProfile(c.index), c.index);
        EXPECT_EQ(device.editedProfile, c.selected ? c.index : 2) << c.index;
        EXPECT_EQ(device.activated, c.selected ? std::vector<int>{c.index} : std::vector<int>{})
            << c.index;
    }
}

TEST_F(DeviceFixture, ShowPageRecordsTheRequestAndShowsOnlyExistingPages)
{
    TestDevice device(&host);
    EXPECT_EQ(device.shownPage, 0);
    // -1 stands for no request yet, while the shown page already starts at 0.
    EXPECT_EQ(device.requestedPage, -1);
    device.pages[0] = fakePage(0);
    device.pages[2] = fakePage(2);

    device.ShowPage(2);
    EXPECT_EQ(device.requestedPage, 2);
    EXPECT_EQ(device.shownPage, 2);
    EXPECT_EQ(shown, std::vector<TSkin*>{fakePage(2)});
    EXPECT_EQ(device.pagesShown, std::vector<int>{2});

    device.ShowPage(4);  // outside the four pages
    EXPECT_EQ(device.requestedPage, 4);
    device.ShowPage(1);  // a page the model has not built
    EXPECT_EQ(device.requestedPage, 1);
    // Both requests were recorded, yet page 2 stays on screen and the show hook was not called
    // again.
    EXPECT_EQ(device.shownPage, 2);
    EXPECT_EQ(shown.size(), 1u);

    // Page 0 exists, so only the model's answer can stop it. The cancel takes effect before the
    // request is recorded: requestedPage stays 1.
    device.beforeShowResult = -1;  // the model cancels
    device.ShowPage(0);
    EXPECT_EQ(device.requestedPage, 1);
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(DeviceFixture, PagesAreDestroyedOnceByBuildPagesAndAtDestruction)
{
    {
        TestDevice device(&host);
        device.pages[1] = fakePage(1);
        // A value other than 0, so that the reset by BuildPages() shows.
        device.shownPage = 3;
        EXPECT_EQ(device.BuildPages(u"skins/", nullptr, 0, 0), 1);
        EXPECT_EQ(device.shownPage, 0);
        EXPECT_EQ(destroyed, std::vector<TSkin*>{fakePage(1)});
        // Left for the destructor at the end of this block. Page 1 must not turn up a second time
        // there, so BuildPages() has to forget the pages it destroys.
        device.pages[3] = fakePage(3);
    }
    EXPECT_EQ(destroyed, (std::vector<TSkin*>{fakePage(1), fakePage(3)}));
}

// Without an update, a device is available if it is virtual or open, and IsAvailable(true) also
// asks for synchronisation. A running update lifts that demand: the open, unsynchronised device
// passes both questions, and an absent one passes them if it is the update's target.
TEST_F(DeviceFixture, IsAvailableFollowsPresenceSyncAndFirmwareUpdate)
{
    struct Case {
        const char* what;
        bool isVirtual, open, synced, updateRunning, updateTarget;
        bool available, availableSynced;
    } cases[] = {
        {"absent", false, false, false, false, false, false, false},
        {"virtual, not synced", true, false, false, false, false, true, false},
        {"virtual, synced", true, false, true, false, false, true, true},
        {"open, not synced", false, true, false, false, false, true, false},
        {"open, synced", false, true, true, false, false, true, true},
        {"absent, update on this one", false, false, false, true, true, true, true},
        {"absent, update on another", false, false, false, true, false, false, false},
        {"open, not synced, update on another", false, true, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        TestDevice device(&host);
        TestDevice other(&host);
        device.isVirtualFlag = c.isVirtual;
        if (c.open) {
            plugMouse();
            ASSERT_EQ(device.PollConnection(), 1);
        }
        // Set after the poll, so that the table's value replaces whatever the attach left.
        device.synchronised = c.synced;
        host.firmwareUpdateRunning = c.updateRunning;
        host.downloadDevice = c.updateTarget ? &device : &other;
        EXPECT_EQ(device.IsAvailable(false), c.available) << c.what;
        EXPECT_EQ(device.IsAvailable(true), c.availableSynced) << c.what;
        // Host and controller are shared by all cases, and downloadDevice points at a local that
        // ends with this round.
        host.ClearFirmwareUpdateState();
        controller.owned.clear();
        // The fake went with the list, so the device must drop its pointer before its destructor
        // runs.
        device.hidDevice = nullptr;
    }
}

TEST_F(DeviceFixture, VirtualObjectWithoutDeviceIsAttachedOnceAndPresentAtEveryPoll)
{
    TestDevice device(&host);
    device.SetVirtual(true);
    device.versionSupported = false;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(device.PollConnection(), 1);
        EXPECT_EQ(device.syncCalls, 1);
    }
    EXPECT_TRUE(device.versionSupported);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.connectionSerial, 0);
    // Negative identity counts as virtual too.
    EXPECT_TRUE(TestDevice(&host, -1, 1).IsVirtual());
}

TEST_F(DeviceFixture, PollConnectionAttachesMatchingDeviceAndReleasesItWhenUnplugged)
{
    TestDevice device(&host);
    // Added ahead of the mouse, so the search has to pass over a device that does not match.
    ScriptedHidDevice* foreign = controller.add();
    foreign->attrs = {0x1234, 0x0001, 0x15};
    ScriptedHidDevice* mouse = plugMouse(0x0015);
    mouse->product = u"QTX mouse";

    EXPECT_EQ(device.PollConnection(), 1);
    EXPECT_EQ(device.hidDevice, mouse);
    EXPECT_TRUE(mouse->checkedOut);
    EXPECT_FALSE(foreign->checkedOut);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_EQ(device.connectionSerial, 1);
    EXPECT_EQ(device.deviceVersion, 0x15);
    EXPECT_EQ(device.productName, u"QTX mouse");
    EXPECT_TRUE(device.versionSupported);
    EXPECT_EQ(device.syncCalls, 1);

    // The return value reports a change: 1 for attached, -1 for released, 0 for neither. A poll
    // without a change must not synchronise again.
    EXPECT_EQ(device.PollConnection(), 0);  // nothing changed
    EXPECT_EQ(device.syncCalls, 1);

    // These fields get values unlike their reset state, so the checks after the release show that
    // each one was really put back.
    device.updateOffered = true;
    device.updateRowUnchecked = false;
    device.firmwareIsHex = true;
    device.firmwareHexLines = {":00000001FF"};
    mouse->pluggedIn = false;
    EXPECT_EQ(device.PollConnection(), -1);
    EXPECT_EQ(device.hidDevice, nullptr);
    EXPECT_EQ(controller.checkIns, 1);
    EXPECT_EQ(device.deviceVersion, -1);
    EXPECT_TRUE(device.productName.empty());
    EXPECT_FALSE(device.synchronised);
    EXPECT_FALSE(device.updateOffered);
    EXPECT_TRUE(device.updateRowUnchecked);
    EXPECT_FALSE(device.firmwareIsHex);
    EXPECT_TRUE(device.firmwareHexLines.empty());
    EXPECT_EQ(device.resetStateCalls, 1);
    // The release is reported once; further polls without a mouse return 0.
    EXPECT_EQ(device.PollConnection(), 0);

    // A new arrival counts as a new connection.
    plugMouse(0x0015);
    EXPECT_EQ(device.PollConnection(), 1);
    // The serial goes on from 1 to 2 because a release does not reset it. Waiting transfers rely
    // on this to notice a replaced mouse.
    EXPECT_EQ(device.connectionSerial, 2);
}

TEST_F(DeviceFixture, UnsupportedVersionStaysAttachedButRefusesEveryTransfer)
{
    TestDevice device(&host);
    // Version 0x0021 is outside the range TestDevice supports, whereas 0x0015 is inside.
    ScriptedHidDevice* mouse = plugMouse(0x0021);
    EXPECT_EQ(device.PollConnection(), 1);
    EXPECT_TRUE(device.IsOpen());
    EXPECT_FALSE(device.versionSupported);

    const std::uint8_t data[2] = {1, 2};
    std::uint8_t buffer[8];
    EXPECT_FALSE(device.SendCommand(1, 0, data, 2));
    EXPECT_FALSE(device.GetFeatureReport(5, buffer, 8));
    EXPECT_FALSE(device.SetFeatureReport(5, data, 2));
    EXPECT_FALSE(device.DispatchInputReport(mouse, 4, 2, data));
    // The refusals come before any traffic: nothing reached the mouse, not even a report that then
    // failed.
    EXPECT_TRUE(mouse->transfers.empty());
}

TEST_F(DeviceFixture, HeartbeatIsSentAfterAttachWhenTheModelHasOne)
{
    TestDevice device(&host);
    device.heartbeatId = 9;
    ScriptedHidDevice* mouse = plugMouse();
    EXPECT_EQ(device.PollConnection(), 1);
    ASSERT_EQ(mouse->transfers.size(), 1u);
    EXPECT_EQ(mouse->transfers[0].kind, Transfer::SetFeature);
    // One byte for the report ID and four of content.
    EXPECT_EQ(mouse->transfers[0].bytes.size(), 5u);
    EXPECT_EQ(mouse->transfers[0].bytes[0], 9);
}

TEST_F(DeviceFixture, SendCommandWritesTheReportAndWaitsForItsOwnAcknowledgement)
{
    TestDevice device(&host);
    ScriptedHidDevice* mouse = plugMouse();
    ASSERT_EQ(device.PollConnection(), 1);
    const std::uint8_t ackOther[] = {0x07, 0};
    const std::uint8_t ackOwn[] = {0x02, 0};
    // The replies are queued and not delivered inside the write, so they arrive once the command
    // is waiting, as real input reports would.
    mouse->onWrite = [&](const std::uint8_t*, std::size_t) {
        // A reply to another command first: it must not end the wait.
        later([&] { device.DispatchInputReport(mouse, 4, 2, ackOther); });
        later([&] {
            // Still busy after the foreign reply 0x07, so only the reply that repeats the command
            // byte 0x02 ends the wait.
            EXPECT_TRUE(device.transferBusy);
            device.DispatchInputReport(mouse, 4, 2, ackOwn);
        });
    };
    const std::uint8_t payload[] = {0xAA, 0xBB, 0xCC};
    EXPECT_TRUE(device.SendCommand(0x02, 0x1234, payload, sizeof payload));
    EXPECT_FALSE(device.transferBusy);

    ASSERT_EQ(mouse->transfers.size(), 1u);
    const Transfer& t = mouse->transfers[0];
    EXPECT_EQ(t.kind, Transfer::Write);
    ASSERT_EQ(t.bytes.size(), 64u);  // exactly the output report length
    const std::vector<std::uint8_t> head(t.bytes.begin(), t.bytes.begin() + 9);
    // Report ID 4, command 0x02, then 0x1234 with its low byte first as 34 12, the payload length
    // 3 and the payload. Zeros fill the rest up to 64 bytes.
    EXPECT_EQ(head, (std::vector<std::uint8_t>{4, 0x02, 0x34, 0x12, 3, 0xAA, 0xBB, 0xCC, 0}));
}

TEST_F(DeviceFixture, SendCommandRefusalsAndFailures)
{
    TestDevice device(&host);
    const std::uint8_t big[252] = {};
    EXPECT_FALSE(device.SendCommand(1, 0, big, 10));  // no device

    ScriptedHidDevice* mouse = plugMouse();
    ASSERT_EQ(device.PollConnection(), 1);
    // Five header bytes leave 59 of the 64 for payload, so 252 could not fit in one report.
    EXPECT_FALSE(device.SendCommand(1, 0, big, 252));
    host.downloadDevice = &device;
    // While this device is the target of a running download, even a command of one byte is
    // refused.
    host.downloadRunning = true;
    EXPECT_FALSE(device.SendCommand(1, 0, big, 1));
    host.ClearFirmwareUpdateState();
    EXPECT_TRUE(mouse->transfers.empty());

    // 10 of 64 bytes count as a failure, and the busy flag has to be cleared on this path too, or
    // later transfers would find it set.
    mouse->writeResult = 10;  // short write
    EXPECT_FALSE(device.SendCommand(1, 0, nullptr, 0));
    EXPECT_FALSE(device.transferBusy);
    mouse->writeResult = -2;

    // The device goes away while the command waits: the wait ends without the 5 s timeout.
    mouse->onWrite = [&](const std::uint8_t*, std::size_t) { later([&] { mouse->pluggedIn = false; }); };
    EXPECT_FALSE(device.SendCommand(1, 0, nullptr, 0));
    // The short write and the command that lost its mouse; the refused calls before them left no
    // trace.
    EXPECT_EQ(mouse->transfers.size(), 2u);
}

TEST_F(DeviceFixture, CommandOfAnOldConnectionNeverReachesAMousePluggedInAgain)
{
    TestDevice device(&host);
    ScriptedHidDevice* first = plugMouse();
    ASSERT_EQ(device.PollConnection(), 1);
    // The gap wait pumps events; meanwhile the mouse is unplugged and plugged in again (a new
    // device and a new connection).
    ScriptedHidDevice* second = nullptr;
    // Marking a transfer makes the next one wait for the gap, and that wait is where the queued
    // replug runs.
    device.MarkTransfer();
    later([&] {
        first->pluggedIn = false;
        EXPECT_EQ(device.PollConnection(), -1);
        second = plugMouse();
        EXPECT_EQ(device.PollConnection(), 1);
    });
    // The command began under serial 1 and resumes under serial 2. An open device is therefore not
    // enough to go on; the connection must be the same one.
    EXPECT_FALSE(device.SendCommand(0x07, 0, nullptr, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->transfers.empty());
    EXPECT_FALSE(device.transferBusy);
}

TEST_F(DeviceFixture, TransfersOfAnOldConnectionNeverReachAMouseReadAtItsAttach)
{
    // As above, but the new mouse's attach talks to it (as a real model reads its memory) before
    // the waiting transfer of the old connection resumes.
    enum class Op { Command, GetFeature, SetFeature };
    for (Op op : {Op::Command, Op::GetFeature, Op::SetFeature}) {
        SCOPED_TRACE(static_cast<int>(op));
        TestDevice device(&host);
        ScriptedHidDevice* first = plugMouse();
        ASSERT_EQ(device.PollConnection(), 1);
        ScriptedHidDevice* second = nullptr;
        // Forces the gap wait for each of the three kinds of transfer, so that each is overtaken
        // by the replug.
        device.MarkTransfer();
        later([&] {
            first->pluggedIn = false;
            EXPECT_EQ(device.PollConnection(), -1);
            second = plugMouse();
            EXPECT_EQ(device.PollConnection(), 1);
            std::uint8_t reply[8] = {};
            // This nested transfer completes while the outer one is still suspended, so state
            // shared between them may have changed when the outer one resumes.
            device.GetFeatureReport(0x20, reply, sizeof reply);
        });
        const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        switch (op) {
            case Op::Command: EXPECT_FALSE(device.SendCommand(0x07, 0, nullptr, 0)); break;
            case Op::GetFeature: EXPECT_FALSE(device.GetFeatureReport(0x21, nullptr, 8)); break;
            case Op::SetFeature: EXPECT_FALSE(device.SetFeatureReport(0x22, data, sizeof data)); break;
        }
        ASSERT_NE(second, nullptr);
        // Only the attach's own read reached the new mouse.
        ASSERT_EQ(second->transfers.size(), 1u);
        EXPECT_EQ(second->transfers[0].bytes.at(0), 0x20);
        EXPECT_FALSE(device.transferBusy);
        // Unplugs and releases the mouse, as the next round uses the same controller with a new
        // device.
        second->pluggedIn = false;
        device.PollConnection();
    }
}

TEST_F(DeviceFixture, TransfersAreAtLeastTwoMillisecondsApart)
{
    using Clock = std::chrono::steady_clock;
    TestDevice device(&host);
    plugMouse();
    ASSERT_EQ(device.PollConnection(), 1);
    // Marked just before the millisecond tick turns over, the worst case of a tick-based wait.
    for (int i = 0; i < 20; ++i) {
        // Spins to the start of a tick and then 900 µs further, which puts the mark about 0.1 ms
        // before the next tick. A wait that merely counted two ticks would end after some 1.1 ms.
        const std::uint32_t tick = GetTickCount();
        while (GetTickCount() == tick) {
        }
        const Clock::time_point turned = Clock::now();
        while (Clock::now() - turned < std::chrono::microseconds(900)) {
        }
        const Clock::time_point marked = Clock::now();
        device.MarkTransfer();
        // Takes the serial of the connection the caller began with and returns true if the
        // transfer may go ahead.
        EXPECT_TRUE(device.WaitTransferGap(device.connectionSerial));
        EXPECT_GE(Clock::now() - marked, std::chrono::milliseconds(2)) << "round " << i;
    }
}

TEST_F(DeviceFixture, FeatureReportsCarryTheIdAndCheckTheReply)
{
    TestDevice device(&host);
    ScriptedHidDevice* mouse = plugMouse();
    ASSERT_EQ(device.PollConnection(), 1);

    // Fills the bytes behind the ID and leaves b[0] as the device code set it.
    mouse->onGetFeature = [](std::uint8_t* b, std::size_t n) {
        for (std::size_t i = 1; i < n; ++i)
            b[i] = static_cast<std::uint8_t>(i);
        return true;
    };
    std::uint8_t buffer[4] = {};
    EXPECT_TRUE(device.GetFeatureReport(0x22, buffer, 4));
    // The caller gets the content without the ID: five bytes travel, four are copied out.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(mouse->transfers.back().bytes.size(), 5u);
    EXPECT_EQ(mouse->transfers.back().bytes[0], 0x22);

    mouse->onGetFeature = [](std::uint8_t* b, std::size_t) {
        b[0] = 0x23;  // answered with another report
        return true;
    };
    EXPECT_FALSE(device.GetFeatureReport(0x22, buffer, 4));
    mouse->onGetFeature = [](std::uint8_t*, std::size_t) { return false; };
    // A null buffer is allowed for a read, but a failed read still returns false.
    EXPECT_FALSE(device.GetFeatureReport(0x22, nullptr, 4));
    EXPECT_FALSE(device.GetFeatureReport(0x22, buffer, 0));

    // Longer than the local buffer.
    mouse->onGetFeature = nullptr;
    // 2000 bytes plus the ID make 2001, so index 2000 is the last content byte; finding 0x5A there
    // shows that the end was not cut off.
    std::vector<std::uint8_t> large(2000, 0x5A);
    EXPECT_TRUE(device.SetFeatureReport(0x30, large.data(), 2000));
    EXPECT_EQ(mouse->transfers.back().bytes.size(), 2001u);
    EXPECT_EQ(mouse->transfers.back().bytes[2000], 0x5A);
    // Unlike a read, a write needs its data: null with a length of 4 is refused.
    EXPECT_FALSE(device.SetFeatureReport(0x30, nullptr, 4));
    mouse->setFeatureResult = false;
    EXPECT_FALSE(device.SetFeatureReport(0x30, large.data(), 4));
}

TEST_F(DeviceFixture, InputReportsReachOnlyTheOwnerOfTheDevice)
{
    TestDevice device(&host);
    ScriptedHidDevice* mouse = plugMouse();
    ScriptedHidDevice* stranger = controller.add();
    ASSERT_EQ(device.PollConnection(), 1);
    const std::uint8_t data[] = {0x42, 1};
    EXPECT_FALSE(device.DispatchInputReport(stranger, 4, 2, data));
    EXPECT_FALSE(device.DispatchInputReport(mouse, 3, 2, data));  // the model refuses it
    EXPECT_TRUE(device.DispatchInputReport(mouse, 4, 2, data));
    // The model takes the first data byte, 0x42, as the command being answered.
    EXPECT_EQ(device.lastReplyCommand, 0x42);
    // From here on reports are refused, and a poll returns 0 although the mouse is still attached.
    host.SetTerminating(true);
    EXPECT_FALSE(device.DispatchInputReport(mouse, 4, 2, data));
    EXPECT_EQ(device.PollConnection(), 0);
}

TEST(DeviceHostTest, ModalDepthNeverGoesBelowZero)
{
    DeviceHost host;
    // Closing with nothing open must leave the depth at 0.
    host.SetModal(false);
    EXPECT_FALSE(host.IsModalOpen());
    host.SetModal(true);
    host.SetModal(true);
    // Two opened and one closed leaves a depth of 1, so the host still counts as modal.
    host.SetModal(false);
    EXPECT_TRUE(host.IsModalOpen());
    host.SetModal(false);
    // One close too many. If the depth fell to -1 here, the next open would only bring it back to
    // 0 and the check after it would fail.
    host.SetModal(false);
    host.SetModal(true);
    EXPECT_TRUE(host.IsModalOpen());
    host.SetModal(false);
    EXPECT_FALSE(host.IsModalOpen());
}

}  // namespace
