// The K27 model through the real hidraw backend, run inside k27-sim (a simulated mouse with
// firmware 0.10): attach, an Apply of one changed key, and a flash of the built-in image.
#include "device/class_device.h"
#include "device/device_host.h"
#include "device/k27/class_device_qtxk27.h"
#include "formats/menu/function_catalogue.h"
#include "platform/hid/hidraw_controller.h"
#include "update/firmware_update.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class TextUi : public FirmwareUpdateUi {
public:
    std::vector<int> texts;
    int progressMax = -1;
    bool done = false;
    void ProgressRange(int, int max, int) override { progressMax = max; done = false; }
    void ProgressPos(int) override {}
    void ProgressDone() override { done = true; }
    void ShowStateText(const std::u16string&) override {}
    void ShowStateTextId(int id) override { texts.push_back(id); }
    std::u16string ChooseFirmwareFile(const std::u16string&) override { return {}; }
    int ShowMessage(const std::u16string&, const std::u16string&, const std::u16string&) override { return 1; }
    void SetMainWindowEnabled(bool) override {}
    void SetProgressTarget(TSkin*, const std::u16string&, const std::u16string&) override {}
    void ClearProgressTarget() override {}
};

}  // namespace

TEST(K27EndToEnd, AttachApplyAndFlashThroughHidraw)
{
    ASSERT_NE(std::getenv("K27_SIM_CONTROL"), nullptr) << "run through k27-sim";
    QTemporaryDir dir;
    DeviceHost host;
    HidrawController hid;
    host.configFolder = dir.path().toStdU16String() + u"/";
    host.hidController = &hid;
    ASSERT_TRUE(host.deviceTable.BuildDeviceTable(
        host, {[](DeviceHost& h) { return std::make_unique<TClassDeviceQTXK27>(&h); }}, false));
    auto* k27 = static_cast<TClassDeviceQTXK27*>(host.deviceTable.At(0));
    QObject::connect(&hid, &HidController::deviceChange, &hid, [k27] { k27->PollConnection(); });
    QObject::connect(&hid, &HidController::deviceData, &hid,
                     [k27](HidDevice* device, quint8 id, const QByteArray& data) {
                         k27->DispatchInputReport(device, id, static_cast<std::size_t>(data.size()),
                                                  reinterpret_cast<const std::uint8_t*>(data.constData()));
                     });

    // Attach: the mouse's factory memory is valid and named, so it is adopted as it is.
    ASSERT_EQ(k27->PollConnection(), 1);
    ASSERT_TRUE(k27->IsOpen());
    EXPECT_TRUE(k27->synchronised);
    EXPECT_EQ(k27->deviceVersion, 0x0010);

    // Apply one changed key; the mouse then holds exactly that block.
    k27->GetKeyRecord(4, -1)->action = CatalogueBlock(kRowMiddleClick);
    k27->ApplyChanges(true);
    KeyBlock inMouse;
    ASSERT_TRUE(k27->ReadDeviceMemory(KeyBlockAddress(4), BytesOf(inMouse).data(), sizeof inMouse));
    EXPECT_TRUE(SameBytes(inMouse, k27->Profiles().profile(0).keyBlocks[4]));
    EXPECT_TRUE(SameBytes(inMouse.layer[0], CatalogueBlock(kRowMiddleClick)));

    // Flash the built-in image; the mouse comes back under a new node with version 0.12.
    TextUi ui;
    EXPECT_EQ(FirmwareUpdate(host, k27, nullptr, false, true, {}, {}, nullptr, ui), kFirmwareUpdateRan);
    EXPECT_EQ(ui.texts, (std::vector<int>{222, 224, 226, 228, 230}));
    EXPECT_TRUE(ui.done);
    EXPECT_EQ(ui.progressMax, 0xDFFF - 0x2400 + 1);
    EXPECT_TRUE(k27->IsOpen());
    EXPECT_EQ(k27->deviceVersion, 0x0012);
    EXPECT_TRUE(k27->synchronised);
    // The key change survived the flash in the mouse's memory.
    ASSERT_TRUE(k27->ReadDeviceMemory(KeyBlockAddress(4), BytesOf(inMouse).data(), sizeof inMouse));
    EXPECT_TRUE(SameBytes(inMouse.layer[0], CatalogueBlock(kRowMiddleClick)));
}
