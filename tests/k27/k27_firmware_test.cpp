// The built-in firmware image and the firmware update through the boot loader of the simulated
// mouse: the five phases, their texts and progress, failed passes, the restart wait, and the
// checks and answers of the update procedure.
#include "k27_rig.h"
#include "recording_update_ui.h"

#include "device/boot_loader.h"
#include "device/k27/builtin_firmware.h"
#include "formats/firmware/firmware_image.h"
#include "formats/firmware/firmware_name.h"
#include "update/firmware_update.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

using Kind = FakeHidController::Transfer::Kind;
// Both ends belong to the range, hence the + 1: 0xE000 - 0x2400 = 57344 - 9216 = 48128 bytes. The
// progress range and its last position are compared with this.
constexpr std::uint32_t kImageLength = 0xDFFF - 0x2400 + 1;

qtxsim::SimConfig oldFirmware()
{
    qtxsim::SimConfig config;
    config.version = 0x0010;
    return config;
}

// Flashes without asking: no name box, no confirmation (false) and the built-in image instead of a
// file from the dialog (true).
int FlashBuiltIn(K27Rig& rig, RecordingUi& ui)
{
    return FirmwareUpdate(rig.host, rig.k27, nullptr, false, true, {}, {}, nullptr, ui);
}

// The path is built from QTX_BUILD_DIR, which the environment must supply. Without it the path
// starts at /generated, and the tests that load or copy the file look in the wrong place.
std::u16string BuiltHexFile()
{
    const QString build = qEnvironmentVariable("QTX_BUILD_DIR");
    return (build + "/generated/firmware/" + QString::fromLatin1(kBuiltInFirmwareFileName)).toStdU16String();
}

}  // namespace

TEST(K27Firmware, BuiltInImagePassesEveryCheck)
{
    K27Rig rig;
    TClassDeviceQTXK27& k27 = *rig.k27;
    k27.LoadBuiltInFirmware();
    EXPECT_EQ(k27.firmwareVersion, 0x0012);
    EXPECT_EQ(k27.firmwareFileName, "PX20517-QTX-K27-231026-1.00-0012-A0EA.hex");
    EXPECT_EQ(k27.firmwareLength, 57344u);
    EXPECT_FALSE(k27.firmwareIsHex);

    auto image = std::make_unique<FirmwareImage>();
    // The bytes come from memory here, although the name ends in .hex. Its last field, A0EA, is
    // the same total that the image must add up to below.
    ASSERT_TRUE(LoadFirmwareImage(k27.firmwareFileName, nullptr, k27.firmwareData, k27.firmwareLength, *image));
    EXPECT_EQ(image->imageTotal, 0xA0EA);
    EXPECT_TRUE(ValidateFirmwareHeader(*image, 4, "PX20517-QTX-K27", 0x0012));
    // The flash range starts at 0x2400, so the 9216 bytes below it must stay at 0xFF. ASSERT stops
    // at the first wrong byte instead of reporting thousands.
    for (std::size_t a = 0; a < 0x2400; ++a)
        ASSERT_EQ(image->bytes[a], 0xFF) << a;

    // The HEX form written by fwgen holds the same image.
    auto fromHex = std::make_unique<FirmwareImage>();
    const std::string hexPath = QString::fromStdU16String(BuiltHexFile()).toStdString();
    ASSERT_TRUE(LoadFirmwareImage(hexPath, nullptr, nullptr, 0, *fromHex)) << hexPath;
    EXPECT_EQ(fromHex->bytes, image->bytes);
}

TEST(K27Firmware, BuiltInImageFlashesThroughAllPhases)
{
    K27Rig rig;
    rig.plug(oldFirmware());
    ASSERT_EQ(rig.k27->deviceVersion, 0x0010);
    RecordingUi ui;
    EXPECT_EQ(FlashBuiltIn(rig, ui), kFirmwareUpdateRan);

    // The texts of a run without faults, in order. 224 and 226 belong to the write and verify
    // phases, whose failures show as 225 and 227; 228 announces the restart and 230 success.
    const std::vector<int> expected{222, 224, 226, 228, 230};
    EXPECT_EQ(ui.texts, expected);
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.front().kind, ProgressEvent::Range);
    EXPECT_EQ(ui.progress.front().value, static_cast<int>(kImageLength));
    EXPECT_EQ(ui.progress.back().kind, ProgressEvent::Done);
    int lastPos = 0;
    for (const ProgressEvent& e : ui.progress) {
        if (e.kind == ProgressEvent::Pos) {
            // Positions must rise strictly within a run. Verifying counts from the start again, so
            // 1024 is compared with 0: after a last 48128 of the write run, 1024 passes, while a
            // position repeated within a run, such as 2048 after 2048, fails.
            EXPECT_GT(e.value, e.value == 1024 ? 0 : lastPos);
            lastPos = e.value;
        }
    }
    EXPECT_EQ(lastPos, static_cast<int>(kImageLength));

    // The mouse came back with the new firmware and the model attached it again.
    EXPECT_EQ(rig.mouse().version(), 0x0012);
    EXPECT_TRUE(rig.k27->IsOpen());
    EXPECT_EQ(rig.k27->deviceVersion, 0x0012);
    EXPECT_FALSE(rig.host.downloadRunning);
    EXPECT_FALSE(rig.host.firmwareUpdateRunning);
    EXPECT_EQ(rig.host.downloadDevice, nullptr);
    EXPECT_FALSE(ui.targetSet);
    // Locked once and unlocked once, in this order; a missing unlock would leave the user with a
    // dead main window.
    EXPECT_EQ(ui.mainWindowEnabled, (std::vector<bool>{false, true}));
}

TEST(K27Firmware, FailedPassesAreRepeatedUpToFive)
{
    struct Case {
        const char* what;
        bool corrupt;   // false: the boot loader refuses writes
        bool recovers;  // the fault goes away after the first failure
        std::vector<int> texts;
    };
    // 222 comes once, and each pass starts again at 224. Always refused gives 1 + 5 * 2 = 11
    // texts, always corrupted 1 + 5 * 3 = 16, and neither reaches the restart text 228 because no
    // pass verified.
    const Case cases[] = {
        {"refused once", false, true, {222, 224, 225, 224, 226, 228, 230}},
        {"corrupted once", true, true, {222, 224, 226, 227, 224, 226, 228, 230}},
        {"always refused", false, false, {222, 224, 225, 224, 225, 224, 225, 224, 225, 224, 225}},
        {"always corrupted", true, false, {222, 224, 226, 227, 224, 226, 227, 224, 226, 227, 224, 226, 227, 224, 226, 227}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K27Rig rig;
        qtxsim::SimMouse& mouse = rig.plug(oldFirmware());
        (c.corrupt ? mouse.faults().bootCorruptWrites : mouse.faults().bootRefuseWrites) = true;
        RecordingUi ui;
        if (c.recovers) {
            // Runs inside FirmwareUpdate, while it reports the failed pass. Clearing both faults
            // at the first 225 or 227 lets the next pass go through.
            ui.onText = [&](int id) {
                if (id == 225 || id == 227)
                    mouse.faults().bootCorruptWrites = mouse.faults().bootRefuseWrites = false;
            };
        }
        // The result says that the update ran, not that it succeeded: it is the same for five
        // failed passes.
        EXPECT_EQ(FlashBuiltIn(rig, ui), kFirmwareUpdateRan);
        EXPECT_EQ(ui.texts, c.texts);
        // A flash that never completed leaves the mouse without firmware, and the model knows it.
        EXPECT_EQ(rig.mouse().version(), c.recovers ? 0x0012 : qtxsim::kNoFirmwareVersion);
        EXPECT_EQ(rig.k27->firmwareMissing, !c.recovers);
        EXPECT_EQ(rig.k27->versionSupported, c.recovers);
    }
}

TEST(K27Firmware, MouseThatDoesNotComeBackEndsWithRestartFailed)
{
    K27Rig rig;
    rig.plug(oldFirmware());
    rig.hid.setReenumerateDelay(60'000);  // gone for longer than the wait
    RecordingUi ui;
    ui.restartWaitMs = 300;
    // Started by text 228, so that the time of writing and verifying does not count towards the
    // 300 ms the wait must last at least.
    QElapsedTimer sinceReboot;
    ui.onText = [&](int id) {
        if (id == 228)
            sinceReboot.start();
    };
    FlashBuiltIn(rig, ui);
    ASSERT_FALSE(ui.texts.empty());
    EXPECT_EQ(ui.texts.back(), 229);
    EXPECT_GE(sinceReboot.elapsed(), 300);
    EXPECT_FALSE(rig.k27->IsOpen());
}

TEST(K27Firmware, FileFromTheDialogIsCheckedAndFlashed)
{
    K27Rig rig;
    rig.plug(oldFirmware());
    RecordingUi ui;
    ui.chosenFile = BuiltHexFile();
    NameBox box;
    EXPECT_EQ(FirmwareUpdate(rig.host, rig.k27, &box, true, false, {}, {}, nullptr, ui), kFirmwareUpdateRan);
    ASSERT_EQ(ui.messageTexts.size(), 1u);  // the confirmation only
    EXPECT_EQ(ui.messageSkins[0], u"skin_message.ini");
    EXPECT_NE(ui.messageTexts[0].find(u"(FW: 0.12)"), std::u16string::npos);
    EXPECT_EQ(box.text, ui.chosenFile);
    EXPECT_TRUE(box.enabled);
    EXPECT_EQ(rig.mouse().version(), 0x0012);
}

TEST(K27Firmware, UpdateProcedureAnswers)
{
    QTemporaryDir dir;
    // No such file is created, so the refusal cannot depend on its content.
    const std::u16string badName = (dir.path() + "/firmware.txt").toStdU16String();
    // A copy of the good image under a name whose total is one too high, A0EB for A0EA: content
    // and name are each well formed and only disagree with each other.
    const std::u16string badTotal =
        (dir.path() + "/PX20517-QTX-K27-231026-1.00-0012-A0EB.hex").toStdU16String();
    ASSERT_TRUE(QFile::copy(QString::fromStdU16String(BuiltHexFile()), QString::fromStdU16String(badTotal)));

    struct Case {
        const char* what;
        std::u16string file;  // empty: the dialog is cancelled
        int answer;
        int result;
        std::vector<std::u16string> skins;  // message windows shown
        std::u16string boxText;
    };
    // Answer 1 accepts and 2 declines. Cancelling must leave the text that was in the box; once a
    // file is chosen its path stays there even when the update is refused.
    const Case cases[] = {
        {"cancelled", u"", 1, kFirmwareUpdateNoFile, {}, u"previous"},
        {".txt file", badName, 1, kFirmwareUpdateRefused, {u"skin_message_hint.ini"}, badName},
        {"total does not match the name", badTotal, 1, kFirmwareUpdateRefused, {u"skin_message_hint.ini"}, badTotal},
        {"declined", BuiltHexFile(), 2, kFirmwareUpdateRefused, {u"skin_message.ini"}, BuiltHexFile()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K27Rig rig;
        rig.plug(oldFirmware());
        rig.hid.clearTransfers();
        RecordingUi ui;
        ui.chosenFile = c.file;
        ui.answer = c.answer;
        NameBox box;
        EXPECT_EQ(FirmwareUpdate(rig.host, rig.k27, &box, true, false, {}, {}, nullptr, ui), c.result);
        EXPECT_EQ(ui.messageSkins, c.skins);
        EXPECT_TRUE(ui.texts.empty());
        EXPECT_TRUE(ui.mainWindowEnabled.empty());
        EXPECT_EQ(box.text, c.boxText);
        EXPECT_TRUE(box.enabled);
        EXPECT_TRUE(rig.hid.transfers().empty());  // the mouse was not touched
        EXPECT_EQ(rig.host.downloadDevice, nullptr);
    }
}

TEST(K27Firmware, FromTheUpdateListWithAModalWindowOpen)
{
    K27Rig rig;
    rig.plug(oldFirmware());
    rig.host.SetModal(true);
    RecordingUi ui;
    NameBox box;
    EXPECT_EQ(FirmwareUpdate(rig.host, rig.k27, &box, false, true, {}, {}, nullptr, ui), kFirmwareUpdateRan);
    EXPECT_TRUE(ui.messageSkins.empty());       // no confirmation
    EXPECT_TRUE(ui.mainWindowEnabled.empty());  // the open window already locks it
    EXPECT_EQ(box.text, u"PX20517-QTX-K27-231026-1.00-0012-A0EA.hex");
    EXPECT_EQ(rig.mouse().version(), 0x0012);

    // With confirmation the box shows the model and the built-in version.
    K27Rig other;
    other.plug(oldFirmware());
    // Declining ends the run before the flash, so the text set for the question is still in the
    // box.
    RecordingUi declining;
    declining.answer = 2;
    NameBox named;
    EXPECT_EQ(FirmwareUpdate(other.host, other.k27, &named, true, true, {}, {}, nullptr, declining),
              kFirmwareUpdateRefused);
    EXPECT_EQ(named.text, u"QTX-K27(V: 0.12)");
}

TEST(K27Firmware, NoDevice)
{
    DeviceHost host;
    RecordingUi ui;
    NameBox box;
    // Without a device the answer is the same as for a cancelled dialog, even though the built-in
    // image needs no file, and the user is asked nothing.
    EXPECT_EQ(FirmwareUpdate(host, nullptr, &box, true, true, {}, {}, nullptr, ui), kFirmwareUpdateNoFile);
    EXPECT_TRUE(box.enabled);
    EXPECT_TRUE(ui.messageSkins.empty());
}

TEST(K27BootLoader, ShortImageIsSentAsWholeAndPartialPieces)
{
    K27Rig rig;
    rig.plug(oldFirmware());
    auto image = std::make_unique<FirmwareImage>();
    // Last address, inclusive: 0x24C7. It goes into the image at 0x2404 low byte first (C7, then
    // 24), and the pieces expected below end there.
    const std::uint16_t end = 0x2400 + 200 - 1;
    image->bytes[0x2404] = end & 0xFF;
    image->bytes[0x2405] = end >> 8;
    for (std::size_t a = 0x2406; a <= end; ++a)
        image->bytes[a] = static_cast<std::uint8_t>(a * 13);
    image->computeTotal();

    rig.hid.clearTransfers();
    RecordingUi ui;
    ui.targetSet = true;  // the loader alone: no update procedure sets a target
    BootLoader loader(*rig.k27, rig.host, *image, &ui);
    loader.SetRestartWaitMs(300);
    // Set by hand because the loader runs without FirmwareUpdate here; ClearFirmwareUpdateState
    // takes this back afterwards.
    rig.host.downloadDevice = rig.k27;
    rig.host.downloadRunning = true;
    loader.DownloadFirmware(4);
    rig.host.ClearFirmwareUpdateState();
    // The header is not a valid image for the mouse, but every phase ran.
    EXPECT_EQ(ui.texts, (std::vector<int>{222, 224, 226, 228, 230}));

    struct Piece {
        int command, address, length;
    };
    std::vector<Piece> pieces;
    for (const auto& t : rig.hid.transfersOf(Kind::SetFeature))
        if (t.report.size() == kBootReportSize && t.report[0] == 5)
            pieces.push_back({t.report[1], t.report[3] | t.report[4] << 8, t.report[5]});
    // 200 bytes split into 128 + 72, the second piece at 0x2400 + 128 = 0x2480. The write commands
    // (0x82) are all sent before the same pieces are verified (0x83), and length 2 of 0x81 is the
    // two-byte page count.
    const std::vector<std::tuple<int, int, int>> expected{
        {0x80, 0, 0}, {0x81, 0x2400, 2}, {0x82, 0x2400, 128}, {0x82, 0x2480, 72},
        {0x83, 0x2400, 128}, {0x83, 0x2480, 72}, {0x84, 0, 0}};
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].command, std::get<0>(expected[i]));
        EXPECT_EQ(pieces[i].address, std::get<1>(expected[i]));
        EXPECT_EQ(pieces[i].length, std::get<2>(expected[i]));
    }
    // The prepare command carries the page count (200 >> 7 = 1) in two bytes.
    for (const auto& t : rig.hid.transfersOf(Kind::SetFeature))
        if (t.report.size() == kBootReportSize && t.report[1] == 0x81) {
            EXPECT_EQ(t.report[6], 1);
            EXPECT_EQ(t.report[7], 0);
        }
}
