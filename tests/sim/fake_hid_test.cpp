// The in-process fake backend: check-out, recording, queued input, plug events, re-enumeration.
#include "fake/fake_hid_controller.h"
#include "sim_reports.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using Kind = FakeHidController::Transfer::Kind;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The buffer is a whole command report with zeros behind the code; the mouse takes it at that
// size, which is why writeFile gives 64 for it further down.
Bytes command(std::uint8_t code) {
    Bytes r(qtxsim::kCommandReportSize, 0);
    r[0] = qtxsim::kCommandReport;
    r[1] = code;
    return r;
}

HidCaps pointerCaps() {
    HidCaps caps;
    caps.usagePage = 1;
    caps.usage = 2;
    return caps;
}

qtxsim::SimConfig versioned(std::uint16_t version) {
    qtxsim::SimConfig config;
    config.version = version;
    return config;
}

// Accepts whatever the controller offers. The tests call it when at most one device is free, so
// the result does not depend on the order of the devices.
HidDevice* checkOutAny(FakeHidController& hid) {
    return hid.checkOutByCallback([](HidDevice&) { return true; });
}

}  // namespace

TEST(FakeHid, PresentsTheMouseAndChecksItOutByCallback) {
    FakeHidController hid;
    // The spy has to exist before the devices are added, since each addition emits deviceChange
    // once and both are counted.
    QSignalSpy changes(&hid, &HidController::deviceChange);
    // A second device with a different usage page, so that the filter on 0xFF19 below has
    // something to pass over.
    const int other = hid.addDevice({0x046D, 0xC077, 0x0100}, pointerCaps());
    const int slot = hid.addMouse(versioned(0x0021));
    EXPECT_EQ(changes.count(), 2);
    ASSERT_EQ(hid.devices().size(), 2u);

    HidDevice* dev = hid.device(slot);
    EXPECT_EQ(dev->attributes().vendorId, 0x1209);
    EXPECT_EQ(dev->attributes().versionNumber, 0x0021);
    EXPECT_EQ(dev->caps().usagePage, 0xFF19);
    EXPECT_EQ(dev->caps().inputReportByteLength, 64);
    EXPECT_EQ(dev->productName(), u"QTX-K27 Gaming Mouse");

    std::vector<HidDevice*> offered;
    // Answering false for each device turns the check-out into a plain listing: the callback sees
    // the devices in the order they were added, and none is taken.
    EXPECT_EQ(hid.checkOutByCallback([&](HidDevice& d) { offered.push_back(&d); return false; }), nullptr);
    EXPECT_EQ(offered, (std::vector<HidDevice*>{hid.device(other), dev}));
    HidDevice* got = hid.checkOutByCallback([](HidDevice& d) { return d.caps().usagePage == 0xFF19; });
    EXPECT_EQ(got, dev);
    EXPECT_TRUE(dev->isCheckedOut());
    // A checked-out device is not offered again.
    EXPECT_EQ(hid.checkOutByCallback([&](HidDevice& d) { return &d == dev; }), nullptr);

    // A device with no firmware behind it refuses transfers, like a stalled request.
    HidDevice* foreign = checkOutAny(hid);
    ASSERT_EQ(foreign, hid.device(other));
    std::uint8_t report[2] = {0x40, 0};
    EXPECT_FALSE(foreign->getFeature(report, 2));
}

TEST(FakeHid, RecordsTransfersAndDeliversInputThroughTheEventLoop) {
    FakeHidController hid;
    const int slot = hid.addMouse();
    HidDevice* dev = hid.device(slot);
    QSignalSpy data(&hid, &HidController::deviceData);

    // Not checked out: refused, but recorded.
    Bytes cmd = command(qtxsim::kCommandBeginWrite);
    EXPECT_EQ(dev->writeFile(cmd.data(), cmd.size()), -1);
    ASSERT_EQ(checkOutAny(hid), dev);
    EXPECT_EQ(dev->writeFile(cmd.data(), cmd.size()), 64);
    EXPECT_EQ(data.count(), 0);  // the acknowledgement waits for the event loop
    // This read comes before the event loop runs, so it is recorded ahead of the acknowledgement.
    // An input report enters the record when it is delivered, not when the write causes it.
    std::uint8_t ready[2] = {qtxsim::kReadyReport, 0};
    EXPECT_TRUE(dev->getFeature(ready, 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(data.count(), 1);
    EXPECT_EQ(data[0][0].value<HidDevice*>(), dev);
    // The report id travels apart from the rest: the 64-byte input report arrives as id 4 and 63
    // bytes of payload. Payload index 0 is therefore report byte 1, here the code of the
    // acknowledged command.
    EXPECT_EQ(data[0][1].value<quint8>(), 4);
    const QByteArray payload = data[0][2].toByteArray();
    EXPECT_EQ(payload.size(), 63);
    EXPECT_EQ(payload[0], 2);

    const auto& t = hid.transfers();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].kind, Kind::Output);
    EXPECT_FALSE(t[0].ok);
    EXPECT_EQ(t[1].kind, Kind::Output);
    EXPECT_TRUE(t[1].ok);
    EXPECT_EQ(t[1].report, cmd);
    EXPECT_EQ(t[2].kind, Kind::GetFeature);
    // The record holds the report as it was after the transfer: the second byte went in as 0 and
    // is recorded as the answer 1.
    EXPECT_EQ(t[2].report, (Bytes{0x40, 1}));
    EXPECT_EQ(t[3].kind, Kind::Input);
    EXPECT_EQ(t[3].report.size(), 64u);
    EXPECT_EQ(hid.transfersOf(Kind::Input).size(), 1u);
    hid.clearTransfers();
    EXPECT_TRUE(hid.transfers().empty());
}

TEST(FakeHid, ReplugGivesANewDeviceAndDropsInputForTheOldOne) {
    FakeHidController hid;
    const int slot = hid.addMouse();
    HidDevice* before = checkOutAny(hid);
    // Copied now, because `before` leaves the controller's list when it is checked in below and is
    // not looked into after that.
    const auto firstId = before->enumerationId();
    QSignalSpy changes(&hid, &HidController::deviceChange);
    QSignalSpy data(&hid, &HidController::deviceData);

    // No events are processed between this key press and the unplug, so the report is still
    // waiting when its device goes. It must not turn up later on the new device in the same slot.
    hid.mouse(slot)->pressKey(0x81);  // queued for the old device
    hid.unplug(slot);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(before->isPluggedIn());
    Bytes cmd = command(1);
    EXPECT_EQ(before->writeFile(cmd.data(), cmd.size()), -1);
    // Still listed while checked out; forgotten once checked in.
    EXPECT_EQ(hid.devices().size(), 1u);
    hid.checkIn(before);
    EXPECT_TRUE(hid.devices().empty());

    hid.plug(slot);
    // One change for the unplug and one for the plug; checking the old device in emits none.
    EXPECT_EQ(changes.count(), 2);
    HidDevice* after = checkOutAny(hid);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_NE(after->enumerationId(), firstId);
    QCoreApplication::processEvents();
    EXPECT_EQ(data.count(), 0);

    hid.mouse(slot)->pressKey(0x82);
    QCoreApplication::processEvents();
    ASSERT_EQ(data.count(), 1);
    // Payload index 1 is report byte 2, the key code. QByteArray holds char, which is signed on
    // many platforms, so the expected value is cast to char as well; a plain 0x82 would compare as
    // 130 against -126.
    EXPECT_EQ(data[0][2].toByteArray()[1], char(0x82));
}

TEST(FakeHid, MouseRestartAndUnplugFaultReachTheBus) {
    FakeHidController hid;
    hid.setReenumerateDelay(5);
    const int slot = hid.addMouse();
    HidDevice* dev = checkOutAny(hid);
    const auto firstId = dev->enumerationId();
    QSignalSpy changes(&hid, &HidController::deviceChange);

    // A restart request (boot report, command 0x84) takes the mouse off the bus and back.
    Bytes restart(qtxsim::kBootReportSize, 0);
    restart[0] = qtxsim::kBootReport;
    restart[1] = qtxsim::kBootRestart;
    restart[2] = 0x32;
    // Byte 134 carries the low 8 bits of the sum of bytes 0 to 133. All the others are zero, so
    // three terms are enough.
    restart[134] = std::uint8_t(restart[0] + restart[1] + restart[2]);
    ASSERT_TRUE(dev->setFeature(restart.data(), restart.size()));
    EXPECT_TRUE(dev->isPluggedIn());  // nothing happens inside the transfer
    // The first change is the mouse leaving the bus and the second its return. Waiting for both
    // makes sure the slot is filled again before it is looked at.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() == 2; }, 2000));
    // `dev` is still checked out, so the pointer stays usable, but it stands for the old
    // enumeration; the slot now holds another device with a new id.
    EXPECT_FALSE(dev->isPluggedIn());
    ASSERT_TRUE(hid.isPlugged(slot));
    EXPECT_NE(hid.device(slot)->enumerationId(), firstId);

    // Handing the old device back takes it off the list, which leaves the re-enumerated one to
    // check out.
    hid.checkIn(dev);
    dev = checkOutAny(hid);
    // The count is in transfers: the first one still succeeds, then the mouse leaves, so the
    // second fails even before any event is processed.
    hid.mouse(slot)->setFault("unplug-after=1");
    std::uint8_t ready[2] = {qtxsim::kReadyReport, 0};
    EXPECT_TRUE(dev->getFeature(ready, 2));
    EXPECT_FALSE(dev->getFeature(ready, 2));  // off the bus at once
    QCoreApplication::processEvents();
    EXPECT_FALSE(hid.isPlugged(slot));
    // Two changes came from the restart and the third from the fault.
    EXPECT_EQ(changes.count(), 3);
}

TEST(FakeHid, MouseUnpluggedWhileItRestartsStaysOut) {
    FakeHidController hid;
    hid.setReenumerateDelay(20);
    const int slot = hid.addMouse();
    HidDevice* dev = checkOutAny(hid);
    Bytes restart(qtxsim::kBootReportSize, 0);
    restart[0] = qtxsim::kBootReport;
    restart[1] = qtxsim::kBootRestart;
    restart[2] = 0x32;
    restart[134] = std::uint8_t(restart[0] + restart[1] + restart[2]);
    ASSERT_TRUE(dev->setFeature(restart.data(), restart.size()));
    // Stops in the gap between leaving the bus and coming back, the moment at which the rest of
    // the test has to act.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hid.isPlugged(slot); }, 2000));

    // The cable is pulled while the mouse is off the bus: it does not come back by itself.
    hid.unplug(slot);
    QTest::qWait(100);
    EXPECT_FALSE(hid.isPlugged(slot));

    // Plugged in by hand during another restart, it comes back once, not twice.
    hid.plug(slot);
    hid.checkIn(dev);
    dev = checkOutAny(hid);
    ASSERT_TRUE(dev->setFeature(restart.data(), restart.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hid.isPlugged(slot); }, 2000));
    hid.plug(slot);
    // Taken straight after the manual plug. A return still pending from the restart would
    // enumerate the mouse anew and change the id, so an equal id after the wait shows that it came
    // back only once.
    const auto id = hid.device(slot)->enumerationId();
    QTest::qWait(100);
    ASSERT_TRUE(hid.isPlugged(slot));
    EXPECT_EQ(hid.device(slot)->enumerationId(), id);
}
