// The hidraw backend end to end: run inside k27-sim, it finds the simulated mouse through udev,
// talks to it through hidapi, and follows plug events from the control channel.
#include "platform/hid/hidraw_controller.h"

#include "sim_reports.h"

#include "boot_test_support.h"
#include "build_config.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <numeric>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sends a line to k27-sim's control channel.
void control(const std::string& line) {
    // An ASSERT in a helper only leaves the helper, so the calling test would carry on after this
    // failure; the fixture's SetUp makes the same check first and so keeps the test body from
    // running.
    const char* path = std::getenv("K27_SIM_CONTROL");
    ASSERT_NE(path, nullptr) << "not running inside k27-sim";
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // whole line has been handed over before the test starts to wait.
    std::ofstream(path) << line << '\n';
}

// Both interfaces of a mouse are in the controller's list; usage page and usage together pick the
// one that takes commands. Serves as the predicate for checkOutByCallback.
bool isVendorCollection(HidDevice& d) {
    return d.caps().usagePage == qtxsim::kVendorUsagePage && d.caps().usage == qtxsim::kVendorUsage;
}

// Waits until `spy` has at least `count` signals.
bool waitFor(QSignalSpy& spy, int count, int ms = 5000) {
    // qWaitFor runs the event loop between checks, which lets the controller deliver its signals
    // on this thread. It returns at once if enough signals are already recorded, and false after
    // `ms` milliseconds.
    return QTest::qWaitFor([&] { return spy.count() >= count; }, ms);
}

// Sends a command and returns the first data byte of the input report that answers it.
int commandAndAck(HidController& hid, HidDevice& dev, std::uint8_t code) {
    // Created before the write so that the answer cannot slip past, and new for each call so that
    // reports from earlier commands do not count.
    QSignalSpy data(&hid, &HidController::deviceData);
    Bytes report(qtxsim::kCommandReportSize, 0);
    report[0] = qtxsim::kCommandReport;
    report[1] = code;
    // Failures come back as negative numbers, one per stage: -1 the write was short or failed, -2
    // no report came in time, -3 wrong device or report number, -4 wrong payload size. A data byte
    // is 0 to 255, so the two cannot be confused.
    if (dev.writeFile(report.data(), report.size()) != int(report.size())) return -1;
    if (!waitFor(data, 1)) return -2;
    const QList<QVariant> args = data.takeFirst();
    if (args[0].value<HidDevice*>() != &dev || args[1].value<quint8>() != qtxsim::kCommandReport) return -3;
    const QByteArray payload = args[2].toByteArray();
    // The signal carries the report number as its own argument, so a 64-byte report leaves 63
    // bytes here. The cast to unsigned keeps a byte such as 0xFF at 255 instead of -1.
    return payload.size() == 63 ? std::uint8_t(payload[0]) : -4;
}

}  // namespace

class HidrawEndToEnd : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::getenv("K27_SIM_CONTROL"), nullptr) << "run through k27-sim"; }
    // Built anew for each test, before SetUp runs. The tests borrow device pointers from it with
    // checkOutByCallback and hand them back with checkIn.
    HidrawController hid;
};

TEST_F(HidrawEndToEnd, FindsTheVendorCollectionAndTalksToIt) {
    // The mouse's two interfaces: the pointer and the vendor collection.
    ASSERT_EQ(hid.devices().size(), 2u);
    HidDevice* dev = hid.checkOutByCallback(isVendorCollection);
    ASSERT_NE(dev, nullptr);
    EXPECT_TRUE(dev->isCheckedOut());
    EXPECT_EQ(dev->attributes().vendorId, 0x1209);
    EXPECT_EQ(dev->attributes().productId, 0x0001);
    EXPECT_EQ(dev->attributes().versionNumber, 0x0012);
    EXPECT_EQ(dev->productName(), u"QTX-K27 Gaming Mouse");
    EXPECT_EQ(dev->caps().inputReportByteLength, 64);
    EXPECT_EQ(dev->caps().outputReportByteLength, 64);
    EXPECT_EQ(dev->caps().featureReportByteLength, 517);
    EXPECT_EQ(dev->caps().inputReportIds, Bytes{4});

    // A command acknowledged through an input report; command 1's answer is the status report.
    EXPECT_EQ(commandAndAck(hid, *dev, qtxsim::kCommandBeginWrite), qtxsim::kCommandBeginWrite);
    EXPECT_EQ(commandAndAck(hid, *dev, qtxsim::kCommandBeginRead), qtxsim::kInputStatus);

    // Feature reports round-trip: write a key block half, read it back.
    Bytes write(qtxsim::kShortBlockReportSize, 0);
    // Byte 3 is the data length and the data starts at byte 5. The values 1 to 100 all differ, so
    // a shifted or shortened read would show.
    write[0] = qtxsim::kShortBlockReport;
    write[1] = 0x00;
    write[2] = 0xE0;
    write[3] = 100;
    std::iota(write.begin() + 5, write.begin() + 105, 1);
    ASSERT_TRUE(dev->setFeature(write.data(), write.size())) << dev->lastError();
    // Reading takes three steps: this request repeats bytes 1 to 4 of the write to name the same
    // range, the ready report is then fetched, and only after that the data.
    Bytes request{qtxsim::kReadRequestReport, 0x00, 0xE0, 100, 0};
    ASSERT_TRUE(dev->setFeature(request.data(), request.size())) << dev->lastError();
    // Byte 0 tells getFeature which report to fetch. Byte 1 starts at 0, so the 1 expected below
    // has to come from the mouse.
    Bytes ready{qtxsim::kReadyReport, 0};
    ASSERT_TRUE(dev->getFeature(ready.data(), ready.size()));
    EXPECT_EQ(ready[1], 1);
    Bytes read(qtxsim::kShortBlockReportSize, 0);
    read[0] = qtxsim::kShortBlockReport;
    ASSERT_TRUE(dev->getFeature(read.data(), read.size())) << dev->lastError();
    EXPECT_EQ(Bytes(read.begin() + 5, read.begin() + 105), Bytes(write.begin() + 5, write.begin() + 105));

    // A refused request fails the transfer (the mouse stalls it).
    Bytes badLength{qtxsim::kReadRequestReport, 0x00, 0x01, 4, 0};
    EXPECT_FALSE(dev->setFeature(badLength.data(), badLength.size()));

    // A key press arrives as an input report on this thread.
    QSignalSpy data(&hid, &HidController::deviceData);
    control("key 0 0x81");
    ASSERT_TRUE(waitFor(data, 1));
    const QByteArray key = data[0][2].toByteArray();
    EXPECT_EQ(std::uint8_t(key[0]), qtxsim::kInputKeyEvent);
    EXPECT_EQ(std::uint8_t(key[1]), 0x81);
    hid.checkIn(dev);
}

TEST_F(HidrawEndToEnd, UnplugAndReplugReleaseAndReattach) {
    HidDevice* dev = hid.checkOutByCallback(isVendorCollection);
    ASSERT_NE(dev, nullptr);
    // Kept as a number, because the device drops out of the list once it is unplugged and
    // returned.
    const std::uint64_t firstId = dev->enumerationId();
    QSignalSpy changes(&hid, &HidController::deviceChange);

    control("unplug 0");
    ASSERT_TRUE(waitFor(changes, 1));
    EXPECT_FALSE(dev->isPluggedIn());
    Bytes ready{qtxsim::kReadyReport, 0};
    EXPECT_FALSE(dev->getFeature(ready.data(), ready.size()));
    // Still listed while checked out, gone once returned.
    EXPECT_EQ(hid.devices().size(), 1u);
    hid.checkIn(dev);
    EXPECT_TRUE(hid.devices().empty());
    EXPECT_EQ(hid.checkOutByCallback(isVendorCollection), nullptr);

    control("plug 0");
    // The two interfaces arrive one after the other.
    HidDevice* again = nullptr;
    // The assignment is the condition: a null result means not there yet and the checkout is tried
    // again. Waiting stops at the first success, so just one device is taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (again = hid.checkOutByCallback(isVendorCollection)); }, 5000));
    EXPECT_GE(changes.count(), 2);
    EXPECT_NE(again->enumerationId(), firstId);
    EXPECT_EQ(commandAndAck(hid, *again, qtxsim::kCommandEndWrite), qtxsim::kCommandEndWrite);

    // replug: one removal and one arrival, a new identity again.
    const std::uint64_t secondId = again->enumerationId();
    control("replug 0");
    // The removal has to be seen before the device is returned; otherwise the checkout below could
    // hand out the old entry again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->isPluggedIn(); }, 5000));
    hid.checkIn(again);
    HidDevice* third = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (third = hid.checkOutByCallback(isVendorCollection)); }, 5000));
    EXPECT_NE(third->enumerationId(), secondId);
    EXPECT_EQ(commandAndAck(hid, *third, qtxsim::kCommandBeginWrite), qtxsim::kCommandBeginWrite);
    hid.checkIn(third);
}

TEST_F(HidrawEndToEnd, ReportsSentBackToBackArriveOneByOne) {
    HidDevice* dev = hid.checkOutByCallback(isVendorCollection);
    ASSERT_NE(dev, nullptr);
    // Change the stored report rate, then command 7: its acknowledgement and a status report
    // leave the mouse together.
    Bytes write(qtxsim::kShortBlockReportSize, 0);
    write[0] = qtxsim::kShortBlockReport;
    write[3] = 1;
    write[5] = 8;  // 125 Hz
    ASSERT_TRUE(dev->setFeature(write.data(), write.size()));
    QSignalSpy data(&hid, &HidController::deviceData);
    Bytes command(qtxsim::kCommandReportSize, 0);
    command[0] = qtxsim::kCommandReport;
    command[1] = qtxsim::kCommandEndWrite;
    ASSERT_EQ(dev->writeFile(command.data(), command.size()), 64);
    // Two signals of 63 bytes each, checked below, show that reports arriving together were
    // neither merged nor dropped.
    ASSERT_TRUE(waitFor(data, 2));
    EXPECT_EQ(data[0][2].toByteArray().size(), 63);
    EXPECT_EQ(std::uint8_t(data[0][2].toByteArray()[0]), qtxsim::kCommandEndWrite);
    EXPECT_EQ(data[1][2].toByteArray().size(), 63);
    EXPECT_EQ(std::uint8_t(data[1][2].toByteArray()[0]), qtxsim::kInputStatus);
    // Index 4 of the payload is the report rate; it must be the 8 stored above through the feature
    // report.
    EXPECT_EQ(std::uint8_t(data[1][2].toByteArray()[4]), 8);
    hid.checkIn(dev);
}

TEST_F(HidrawEndToEnd, FlashRestartsUnderANewNodeWithTheNewVersion) {
    HidDevice* dev = hid.checkOutByCallback(isVendorCollection);
    ASSERT_NE(dev, nullptr);
    ASSERT_GE(dev->caps().featureReportByteLength, qtxsim::kBootReportSize);
    // Sends a boot request and fetches its reply, giving the status byte (0 is expected
    // throughout) or -1 on failure. The reply's command byte is preset to the complement, for
    // example 0xFA for command 0x05, so the comparison succeeds only if the mouse really filled in
    // the buffer.
    auto transfer = [&](const Bytes& request) -> int {
        if (!dev->setFeature(request.data(), request.size())) return -1;
        Bytes reply(qtxsim::kBootReportSize, 0);
        reply[0] = qtxsim::kBootReport;
        reply[1] = std::uint8_t(~request[1]);
        if (!dev->getFeature(reply.data(), reply.size()) || reply[1] != request[1]) return -1;
        return reply[2];
    };
    // Unlock: a zero report, then the payload in seven-byte pieces.
    Bytes unlock(qtxsim::kUnlockReportSize, 0);
    unlock[0] = qtxsim::kUnlockReport;
    ASSERT_TRUE(dev->setFeature(unlock.data(), unlock.size()));
    for (int i = 0; i < 8; ++i) {
        // Byte 0 keeps the report number, so each piece goes in from byte 1. Eight pieces of seven
        // cover payload bytes 0 to 55.
        std::copy_n(kBootUnlockPayload + 7 * i, 7, unlock.begin() + 1);
        ASSERT_TRUE(dev->setFeature(unlock.data(), unlock.size()));
    }
    ASSERT_EQ(transfer(boottest::bootReport(qtxsim::kBootEnter, 0, {})), 0);
    const Bytes image = boottest::makeImage(256, 0x0013);
    ASSERT_EQ(transfer(boottest::bootReport(qtxsim::kBootPrepare, qtxsim::kBootImageBase, {2, 0})), 0);
    // The 256-byte image goes out in two writes, at offsets 0 and 128. Each chunk is cut at a full
    // 128 bytes, so the image size must be a multiple of that.
    for (std::size_t off = 0; off < image.size(); off += 128) {
        const Bytes chunk(image.begin() + off, image.begin() + off + 128);
        ASSERT_EQ(transfer(boottest::bootReport(qtxsim::kBootWrite, std::uint16_t(qtxsim::kBootImageBase + off), chunk)), 0);
    }

    QSignalSpy changes(&hid, &HidController::deviceChange);
    const std::uint64_t before = dev->enumerationId();
    const Bytes restart = boottest::bootReport(qtxsim::kBootRestart, 0, {}, 0x32);
    // Sent without `transfer`, as the mouse leaves the bus on this command and no reply is read.
    ASSERT_TRUE(dev->setFeature(restart.data(), restart.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dev->isPluggedIn(); }, 5000));
    hid.checkIn(dev);
    HidDevice* again = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (again = hid.checkOutByCallback(isVendorCollection)); }, 5000));
    EXPECT_NE(again->enumerationId(), before);
    EXPECT_EQ(again->attributes().versionNumber, 0x0013);
    EXPECT_GE(changes.count(), 2);
    hid.checkIn(again);
}

TEST_F(HidrawEndToEnd, AddedMouseAppearsBesideTheFirst) {
    QSignalSpy changes(&hid, &HidController::deviceChange);
    control("add stages=8");
    ASSERT_TRUE(waitFor(changes, 1));
    // Two mice with two interfaces each make four entries. The first change signal may come before
    // all of them are listed, so the count is awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hid.devices().size() == 4; }, 5000));
    HidDevice* first = hid.checkOutByCallback(isVendorCollection);
    // A device that is checked out is not handed out again, so the same predicate now yields the
    // other mouse. The checks below rely on the added one coming second.
    HidDevice* second = hid.checkOutByCallback(isVendorCollection);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->enumerationId(), second->enumerationId());
    // The added mouse carries its own faults: its status report claims 8 stages.
    QSignalSpy data(&hid, &HidController::deviceData);
    Bytes command(qtxsim::kCommandReportSize, 0);
    command[0] = qtxsim::kCommandReport;
    command[1] = qtxsim::kCommandBeginRead;
    ASSERT_EQ(second->writeFile(command.data(), command.size()), 64);
    ASSERT_TRUE(waitFor(data, 1));
    EXPECT_EQ(data[0][0].value<HidDevice*>(), second);
    EXPECT_EQ(std::uint8_t(data[0][2].toByteArray()[2]), 8);
    hid.checkIn(first);
    hid.checkIn(second);
}
