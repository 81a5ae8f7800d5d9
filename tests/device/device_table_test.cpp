// The device table and the K27 model's identity: what start-up builds, its failures, the page
// table, and which HID devices the K27 accepts.
#include "device/device_host.h"
#include "device/k27/class_device_qtxk27.h"
#include "scripted_hid.h"
#include "test_device.h"

#include "build_config.h"

#include <gtest/gtest.h>

namespace {

// Builds device tables through a fresh DeviceHost and checks what they hold, then probes K27
// objects directly. Each test has its own host, whose showMessage hook appends to messages, so the
// texts a build raises can be compared with an expected list. testModel supplies a factory that
// makes a TestDevice for whichever host it is handed, so a table can be built without the
// registered models. The last three tests skip the table: they create their devices on the stack
// and feed the page accessors, the HID match and the file name parser with rows of cases.
struct TableFixture : ::testing::Test {
    DeviceHost host;
    std::vector<std::u16string> messages;
    TableFixture()
    {
        host.showMessage = [this](const std::u16string& text) { messages.push_back(text); };
    }
    static DeviceTable::ModelFactory testModel()
    {
        return [](DeviceHost& h) -> std::unique_ptr<TClassDevice> {
            return std::make_unique<TestDevice>(&h);
        };
    }
};

TEST_F(TableFixture, RegisteredBuildHoldsOneK27)
{
    DeviceTable& table = host.deviceTable;
    ASSERT_TRUE(table.BuildDeviceTable(host, DeviceTable::RegisteredModels(), false));
    EXPECT_EQ(table.Count(), 1);
    auto* k27 = dynamic_cast<TClassDeviceQTXK27*>(table.At(0));
    ASSERT_NE(k27, nullptr);
    EXPECT_EQ(table.Current(), k27);
    EXPECT_EQ(table.At(1), nullptr);
    EXPECT_EQ(table.At(-1), nullptr);
    EXPECT_EQ(table.IndexOf(k27), 0);
    EXPECT_EQ(k27->vendorId, K27_VENDOR_ID);
    EXPECT_EQ(k27->productId, K27_PRODUCT_ID);
    EXPECT_FALSE(k27->IsVirtual());
    // With one device in the table, index 1 is the first slot past the end. The index is a plain
    // public member that takes the value unchecked, so it is Current that has to answer null here.
    table.currentDeviceIndex = 1;
    EXPECT_EQ(table.Current(), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TableFixture, DemoModeMakesEveryModelVirtual)
{
    // Two factories, so that the demo flag is seen to reach the second model as well as the first.
    ASSERT_TRUE(host.deviceTable.BuildDeviceTable(host, {testModel(), testModel()}, true));
    EXPECT_TRUE(host.deviceTable.At(0)->IsVirtual());
    EXPECT_TRUE(host.deviceTable.At(1)->IsVirtual());
}

TEST_F(TableFixture, FailuresAndTheirTexts)
{
    DeviceTable& table = host.deviceTable;
    EXPECT_FALSE(table.BuildDeviceTable(host, {}, false));
    // Comparing the whole vector checks the text and also that it was shown exactly once.
    EXPECT_EQ(messages, std::vector<std::u16string>{u"deviceMaxCount <= 0"});

    messages.clear();
    int made = 0;
    // The vector holds copies of one lambda, but each copy captures made by reference, so they all
    // count into the same variable.
    std::vector<DeviceTable::ModelFactory> tooMany(
        DEVICE_MAX_COUNT + 1, [&made](DeviceHost& h) -> std::unique_ptr<TClassDevice> {
            ++made;
            return std::make_unique<TestDevice>(&h);
        });
    EXPECT_FALSE(table.BuildDeviceTable(host, tooMany, false));
    EXPECT_EQ(messages, std::vector<std::u16string>{u"deviceMaxCount > DEVICE_MAX_COUNT!!"});
    EXPECT_EQ(made, DEVICE_MAX_COUNT);  // nothing made for the slot that does not exist

    messages.clear();
    auto none = [](DeviceHost&) -> std::unique_ptr<TClassDevice> { return nullptr; };
    // The first factory succeeds and the second returns null: one missing model is enough to fail
    // the whole build.
    EXPECT_FALSE(table.BuildDeviceTable(host, {testModel(), none}, false));
    EXPECT_TRUE(messages.empty());  // a missing model fails without a text of its own

    // A new build empties the table first.
    ASSERT_TRUE(table.BuildDeviceTable(host, {testModel()}, false));
    // Had anything from the earlier builds stayed in the table, the count would be above 1.
    EXPECT_EQ(table.Count(), 1);
    table.ClearDeviceTable();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.At(0), nullptr);
}

TEST_F(TableFixture, PageTableAccessors)
{
    TClassDeviceQTXK27 k27(&host);
    TestDevice base(&host);
    // The expected -1 marks an index outside the device's own page list: the K27 has four pages,
    // so 4 is refused, while the base class has three and already refuses 3. K27 page 3 has tab
    // text 89 but caption text 116, which would expose an accessor that reads the wrong column.
    struct Case {
        TClassDevice* device;
        int index, tab, caption;
    } cases[] = {
        {&k27, 0, 87, 87},  {&k27, 1, 241, 241}, {&k27, 2, 88, 88}, {&k27, 3, 89, 116},
        {&k27, 4, -1, -1},  {&k27, -1, -1, -1},  {&base, 0, 87, 87}, {&base, 2, 89, 89},
        {&base, 3, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.device->GetPageTabTextId(c.index), c.tab) << c.index;
        EXPECT_EQ(c.device->GetPageCaptionTextId(c.index), c.caption) << c.index;
    }
    // A null argument asks for the number of pages alone.
    EXPECT_EQ(k27.GetPageTable(nullptr), 4);
    EXPECT_EQ(base.GetPageTable(nullptr), 3);
}

TEST_F(TableFixture, K27AcceptsOnlyItsVendorCollection)
{
    // Returns a new device by value with everything the K27 looks for, so the changes made for one
    // case cannot leak into the next.
    auto good = [] {
        ScriptedHidDevice d;
        d.attrs = {K27_VENDOR_ID, K27_PRODUCT_ID, 0x0012};
        d.deviceCaps.usagePage = 0xFF19;
        d.deviceCaps.usage = 0xFF19;
        d.deviceCaps.inputReportByteLength = 64;
        d.deviceCaps.outputReportByteLength = 64;
        d.deviceCaps.inputReportIds = {4};
        d.deviceCaps.outputReportIds = {1, 4};
        return d;
    };
    // Each change touches one property of a good device, so a refusal can be put down to that
    // property. The XOR with 1 flips the lowest bit, which gives a different ID whatever the
    // constant is.
    struct Case {
        const char* what;
        std::function<void(ScriptedHidDevice&)> change;
        bool accepted;
    } cases[] = {
        {"the vendor collection", [](ScriptedHidDevice&) {}, true},
        {"unplugged", [](ScriptedHidDevice& d) { d.pluggedIn = false; }, false},
        {"other vendor", [](ScriptedHidDevice& d) { d.attrs.vendorId ^= 1; }, false},
        {"other product", [](ScriptedHidDevice& d) { d.attrs.productId ^= 1; }, false},
        {"mouse interface", [](ScriptedHidDevice& d) { d.deviceCaps.usagePage = 0x0001; }, false},
        {"other usage", [](ScriptedHidDevice& d) { d.deviceCaps.usage = 0x0002; }, false},
        {"short input", [](ScriptedHidDevice& d) { d.deviceCaps.inputReportByteLength = 65; }, false},
        {"short output", [](ScriptedHidDevice& d) { d.deviceCaps.outputReportByteLength = 8; }, false},
        {"no input ID 4", [](ScriptedHidDevice& d) { d.deviceCaps.inputReportIds = {5}; }, false},
        {"no output ID 4", [](ScriptedHidDevice& d) { d.deviceCaps.outputReportIds = {}; }, false},
    };
    TClassDeviceQTXK27 k27(&host);
    for (const Case& c : cases) {
        ScriptedHidDevice d = good();
        c.change(d);
        EXPECT_EQ(k27.MatchHidDevice(&d), c.accepted) << c.what;
    }
    EXPECT_FALSE(k27.MatchHidDevice(nullptr));
}

TEST_F(TableFixture, K27FirmwareFileNames)
{
    TClassDeviceQTXK27 k27(&host);
    // The version field is read as hexadecimal: "0012" gives 0x12, which is 18. The checksum may
    // be left out and then stays -1, and the extension matches in any letter case. A different
    // model name, a different extension or "100" in place of "1.00" refuses the name.
    struct Case {
        const char* name;
        bool ok;
        int version, checksum;
    } cases[] = {
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.hex", true, 0x12, 0xA0EA},
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.HeX", true, 0x12, 0xA0EA},
        {"PX20517-QTX-K27-231026-1.00-0099.hex", true, 0x99, -1},
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.bin", false, -1, -1},
        {"PX20517-QTX-K99-231026-1.00-0012-A0EA.hex", false, -1, -1},
        {"PX20517-QTX-K27-231026-100-0012-A0EA.hex", false, -1, -1},
        {".hex", false, -1, -1},
        {"hex", false, -1, -1},
    };
    for (const Case& c : cases) {
        // Both start at -1 for every name, so a value parsed from one row cannot pass as the
        // result of the next.
        int version = -1, checksum = -1;
        EXPECT_EQ(k27.ParseFirmwareFileName(c.name, &version, &checksum), c.ok) << c.name;
        EXPECT_EQ(version, c.version) << c.name;
        EXPECT_EQ(checksum, c.checksum) << c.name;
    }
}

}  // namespace
