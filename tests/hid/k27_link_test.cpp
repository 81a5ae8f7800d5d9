// The K27's side of the HID link against the simulated mouse behind the in-process fake backend:
// matching, attach and release, and the transfer rules, asserted on the recorded transfers.
#include "device/device_host.h"
#include "device/k27/class_device_qtxk27.h"
#include "fake/fake_hid_controller.h"
#include "sim_reports.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using Kind = FakeHidController::Transfer::Kind;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct LinkFixture : testing::Test {
    QTemporaryDir config;
    DeviceHost host;
    FakeHidController hid;
    std::unique_ptr<TClassDeviceQTXK27> k27;

    LinkFixture() {
        host.hidController = &hid;
        host.configFolder = (QDir(config.path()).absolutePath() + "/").toStdU16String();
        // As the main window does: every input report is offered to the model.
        QObject::connect(&hid, &HidController::deviceData,
                         [this](HidDevice* d, quint8 id, const QByteArray& data) {
                             k27->DispatchInputReport(d, id, std::size_t(data.size()),
                                                      reinterpret_cast<const std::uint8_t*>(data.constData()));
                         });
        k27 = std::make_unique<TClassDeviceQTXK27>(&host);
    }

    static qtxsim::SimConfig version(std::uint16_t v) {
        qtxsim::SimConfig c;
        c.version = v;
        return c;
    }

    // Plugs a mouse in and attaches it; the transfers of the attach are forgotten.
    int attach(qtxsim::SimConfig config = {}) {
        const int slot = hid.addMouse(std::move(config));
        EXPECT_EQ(k27->PollConnection(), 1);
        hid.clearTransfers();
        return slot;
    }

    static void after(int ms, std::function<void()> f) {
        QTimer::singleShot(ms, QCoreApplication::instance(), std::move(f));
    }
};

}  // namespace

TEST_F(LinkFixture, AttachReadsTheMouseMemoryAndReleaseFollowsTheUnplug) {
    const int slot = hid.addMouse();
    ASSERT_EQ(k27->PollConnection(), 1);
    ASSERT_TRUE(k27->IsOpen());
    EXPECT_EQ(k27->hidDevice, hid.device(slot));
    EXPECT_EQ(k27->deviceVersion, 0x0012);
    EXPECT_EQ(k27->productName, u"QTX-K27 Gaming Mouse");
    EXPECT_TRUE(k27->synchronised);

    // Command 1, its acknowledgement (the status report), then the settings block through the short
    // block and the first key block through the long one, each after a ready poll.
    const auto& t = hid.transfers();
    ASSERT_GE(t.size(), 8u);
    EXPECT_EQ(t[0].kind, Kind::Output);
    EXPECT_EQ(t[0].report.size(), 64u);
    EXPECT_EQ(t[0].report[1], qtxsim::kCommandBeginRead);
    EXPECT_EQ(t[1].kind, Kind::Input);
    EXPECT_EQ(t[1].report[1], qtxsim::kInputStatus);
    EXPECT_EQ(t[2].kind, Kind::SetFeature);
    EXPECT_EQ(t[2].report, (Bytes{0x41, 0x00, 0x00, 47, 0}));
    EXPECT_EQ(t[3].kind, Kind::GetFeature);
    EXPECT_EQ(t[3].report[0], qtxsim::kReadyReport);
    EXPECT_EQ(t[4].kind, Kind::GetFeature);
    EXPECT_EQ(t[4].report[0], qtxsim::kShortBlockReport);
    EXPECT_EQ(t[5].report, (Bytes{0x41, 0x00, 0xE0, 0x00, 0x02}));
    EXPECT_EQ(t[7].report[0], qtxsim::kLongBlockReport);
    EXPECT_EQ(t[7].report.size(), qtxsim::kLongBlockReportSize);
    for (const auto& transfer : t) EXPECT_TRUE(transfer.ok);

    EXPECT_EQ(k27->PollConnection(), 0);  // nothing changed
    hid.unplug(slot);
    EXPECT_EQ(k27->PollConnection(), -1);
    EXPECT_EQ(k27->hidDevice, nullptr);
    EXPECT_EQ(k27->deviceVersion, -1);
    EXPECT_FALSE(k27->synchronised);
    EXPECT_TRUE(hid.devices().empty());  // checked in and forgotten
}

TEST_F(LinkFixture, MatchingRefusesEveryOtherCollection) {
    struct Case {
        const char* what;
        void (*change)(HidAttributes&, HidCaps&);
    };
    const Case cases[] = {
        {"another vendor", [](HidAttributes& a, HidCaps&) { a.vendorId = 0x046D; }},
        {"another product", [](HidAttributes& a, HidCaps&) { a.productId = 0x0002; }},
        {"pointer usage page", [](HidAttributes&, HidCaps& c) { c.usagePage = 0x0001; }},
        {"another vendor usage", [](HidAttributes&, HidCaps& c) { c.usage = 0x0001; }},
        {"input length 65", [](HidAttributes&, HidCaps& c) { c.inputReportByteLength = 65; }},
        {"output length 32", [](HidAttributes&, HidCaps& c) { c.outputReportByteLength = 32; }},
        {"no input report 4", [](HidAttributes&, HidCaps& c) { c.inputReportIds = {5}; }},
        {"no output report 4", [](HidAttributes&, HidCaps& c) { c.outputReportIds = {}; }},
    };
    for (const Case& c : cases) {
        FakeHidController other;
        host.hidController = &other;
        HidAttributes attributes{0x1209, 0x0001, 0x0012};
        HidCaps caps = FakeHidController::mouseCaps();
        c.change(attributes, caps);
        other.addDevice(attributes, caps);
        EXPECT_EQ(k27->PollConnection(), 0) << c.what;
        EXPECT_FALSE(k27->IsOpen()) << c.what;
        EXPECT_FALSE(other.devices()[0]->isCheckedOut()) << c.what;
        EXPECT_TRUE(other.transfers().empty()) << c.what;
    }
    // The same identity with the mouse's own caps is taken, past a refused interface before it.
    host.hidController = &hid;
    HidCaps pointer;
    pointer.usagePage = 1;
    pointer.usage = 2;
    pointer.inputReportByteLength = 4;
    hid.addDevice({0x1209, 0x0001, 0x0012}, pointer);
    const int slot = hid.addMouse();
    EXPECT_EQ(k27->PollConnection(), 1);
    EXPECT_EQ(k27->hidDevice, hid.device(slot));
}

TEST_F(LinkFixture, RefusalsTouchNothing) {
    const int slot = attach();
    Bytes data(252, 0);
    EXPECT_FALSE(k27->SendCommand(2, 0, data.data(), 252));
    EXPECT_TRUE(hid.transfers().empty());
    EXPECT_FALSE(k27->transferBusy);
    EXPECT_FALSE(k27->GetFeatureReport(0x40, nullptr, 0));
    EXPECT_FALSE(k27->SetFeatureReport(0x20, nullptr, 47));
    EXPECT_TRUE(hid.transfers().empty());

    // 251 data bytes are allowed; only the output report length (64) reaches the mouse.
    data.assign(251, 0xAB);
    EXPECT_TRUE(k27->SendCommand(2, 0x1234, data.data(), 251));
    const auto out = hid.transfersOf(Kind::Output);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].report.size(), 64u);
    EXPECT_EQ(Bytes(out[0].report.begin(), out[0].report.begin() + 6), (Bytes{4, 2, 0x34, 0x12, 251, 0xAB}));

    // While a firmware download runs on it, the model sends nothing.
    host.downloadDevice = k27.get();
    host.downloadRunning = true;
    hid.clearTransfers();
    EXPECT_FALSE(k27->SendCommand(2, 0, nullptr, 0));
    EXPECT_FALSE(k27->GetFeatureReport(0x40, nullptr, 1));
    EXPECT_TRUE(hid.transfers().empty());
    (void)slot;
}

TEST_F(LinkFixture, UnsupportedVersionStaysAttachedAndRefusesAtOnce) {
    hid.addMouse(version(0x0100));
    EXPECT_EQ(k27->PollConnection(), 1);
    EXPECT_TRUE(k27->IsOpen());
    EXPECT_FALSE(k27->versionSupported);
    EXPECT_TRUE(hid.transfers().empty());  // not even the memory read of the attach
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(k27->SendCommand(1, 0, nullptr, 0));
    EXPECT_LT(timer.elapsed(), 1000);  // no acknowledgement wait
    std::uint8_t ready = 0;
    EXPECT_FALSE(k27->GetFeatureReport(0x40, &ready, 1));
    EXPECT_TRUE(hid.transfers().empty());
}

TEST_F(LinkFixture, FeatureReplyWithAnotherIdFails) {
    const int slot = attach();
    std::uint8_t colours[18] = {};
    EXPECT_TRUE(k27->GetFeatureReport(0x13, colours, 18));
    hid.mouse(slot)->setFault("wrong-report-id");
    std::fill(std::begin(colours), std::end(colours), 0xEE);
    EXPECT_FALSE(k27->GetFeatureReport(0x13, colours, 18));
    EXPECT_EQ(colours[0], 0xEE);  // the buffer is left alone
    const auto gets = hid.transfersOf(Kind::GetFeature);
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[1].report.size(), 19u);
    EXPECT_NE(gets[1].report[0], 0x13);
}

TEST_F(LinkFixture, OnlyTheAwaitedAcknowledgementEndsTheWait) {
    const int slot = attach();
    qtxsim::SimMouse* mouse = hid.mouse(slot);
    mouse->setFault("drop-acks=1");
    // While command 2 waits: a key event, a status report and the acknowledgement of command 7,
    // then at last the one of command 2.
    after(20, [mouse] { mouse->pressKey(0x81); });
    after(40, [mouse] { mouse->sendStatus(); });
    after(60, [mouse] { mouse->sendReport(Bytes{qtxsim::kCommandEndWrite, 0}); });
    after(300, [mouse] { mouse->sendReport(Bytes{qtxsim::kCommandBeginWrite, 0}); });
    EXPECT_TRUE(k27->SendCommand(qtxsim::kCommandBeginWrite, 0, nullptr, 0));

    std::vector<int> seen;
    for (const auto& t : hid.transfersOf(Kind::Input)) seen.push_back(t.report[1]);
    EXPECT_EQ(seen, (std::vector<int>{0x11, 0x01, 0x07, 0x02}));
}

TEST_F(LinkFixture, UnplugDuringTheWaitEndsItWithFalse) {
    const int slot = attach();
    hid.mouse(slot)->setFault("drop-acks");
    after(50, [this, slot] { hid.unplug(slot); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(k27->SendCommand(qtxsim::kCommandBeginWrite, 0, nullptr, 0));
    EXPECT_LT(timer.elapsed(), 2000);  // not the 5-second acknowledgement timeout
    EXPECT_FALSE(k27->transferBusy);
}

TEST_F(LinkFixture, ReattachChangesTheSerialAndFailsTheRunningTransfer) {
    const int slot = attach();
    // As the main window does: every device change polls the model.
    QObject::connect(&hid, &HidController::deviceChange, [this] { k27->PollConnection(); });
    const int serial = k27->connectionSerial;
    HidDevice* first = k27->hidDevice;

    hid.mouse(slot)->setFault("drop-acks=1");
    after(50, [this, slot] { hid.replug(slot); });
    EXPECT_FALSE(k27->SendCommand(qtxsim::kCommandBeginWrite, 0, nullptr, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(k27->IsOpen());
    EXPECT_NE(k27->hidDevice, first);
    EXPECT_GT(k27->connectionSerial, serial);

    // The new connection works.
    EXPECT_TRUE(k27->SendCommand(qtxsim::kCommandBeginWrite, 0, nullptr, 0));
}
