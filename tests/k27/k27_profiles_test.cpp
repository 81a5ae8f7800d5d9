// The K27's profiles as the program uses them: text buffers, import and export, the active
// profile setting, reset, revert, pointer settings and the LED preview hand-over.
#include "k27_rig.h"

#include "device/k27/k27_page_view.h"
#include "device/k27/k27_pointer.h"
#include "formats/menu/function_catalogue.h"
#include "platform/files/ini_file.h"
#include "platform/pointer/pointer_settings.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Kind = FakeHidController::Transfer::Kind;

// Copies the text and ends it with a zero, which a string_view does not bring along. The caller
// must provide room for text.size() + 1 characters: "hello" takes 6, of which memcpy moves 5 * 2 =
// 10 bytes.
void CopyText(char16_t* buffer, std::u16string_view text)
{
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
}

class FakePointer : public PointerSettings {
public:
    bool accel = false;
    int speedValue = 10;
    int doubleClick = 500;
    bool readable = true;  // false: the desktop does not report its values
    std::vector<std::string> calls;
    std::function<void()> onSet;

    QString name() const override { return QStringLiteral("fake"); }
    std::optional<bool> acceleration() const override { return readable ? std::optional<bool>(accel) : std::nullopt; }
    bool setAcceleration(bool on) override { return set("acceleration", [&] { accel = on; }); }
    std::optional<int> speed() const override { return readable ? std::optional<int>(speedValue) : std::nullopt; }
    bool setSpeed(int s) override { return set("speed", [&] { speedValue = s; }); }
    std::optional<int> doubleClickTime() const override { return readable ? std::optional<int>(doubleClick) : std::nullopt; }
    bool setDoubleClickTime(int ms) override { return set("double-click", [&] { doubleClick = ms; }); }

private:
    // Common path of the setters: log, store, then call onSet, which therefore already sees the
    // new value. It reports success each time; a failing setter is not simulated.
    template <typename F>
    bool set(const char* what, F apply)
    {
        calls.push_back(what);
        apply();
        if (onSet)
            onSet();
        return true;
    }
};

// Keeps what is painted; colours and percentage of one paint share the same index. Only page 2
// claims to have LED controls, which is what lets a refresh through.
class FakeView : public K27PageView {
public:
    std::vector<std::array<std::uint8_t, 18>> painted;
    std::vector<int> percents;
    bool HasLedPreview(int page) const override { return page == 2; }
    void PaintLedPreview(const std::array<std::uint8_t, 18>& colours, int percent) override
    {
        painted.push_back(colours);
        percents.push_back(percent);
    }
};

// Has to run before the model is constructed, because the setting is read there. The ASSERT leaves
// only this helper on failure, not the test.
void WriteActiveProfile(const std::filesystem::path& folder, const char* value)
{
    IniFile ini(folder / "Config_QTX-K27.ini");
    ASSERT_TRUE(ini.writeString("Setting", "ActiveProfile", value));
}

}  // namespace

TEST(K27Profiles, TextBuffersReachTheFilesAndTravelWithExportAndImport)
{
    K27Rig rig;
    rig.plug();
    TClassDeviceQTXK27& k27 = *rig.k27;
    char16_t* program = nullptr;
    // Profile -1 is the edited one, here profile 0. The call hands out the record's own buffers,
    // so writing to them changes the profile without a setter.
    char16_t* name = k27.GetProfileName(-1, &program);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(std::u16string(name), u"PROFILE1");
    CopyText(name, u"Work");
    CopyText(program, u"/usr/bin/gimp");
    std::uint8_t keyIndex = 0xFF;
    char16_t* launch = k27.GetLaunchRecord(11, &keyIndex, -1);
    ASSERT_NE(launch, nullptr);
    EXPECT_EQ(keyIndex, 11);
    CopyText(launch, u"/usr/bin/xterm");
    CopyText(k27.GetTextRecord(2, &keyIndex, -1), u"hello");
    k27.ApplyChanges(true);

    auto stored = std::make_unique<ProfileRecord>();
    ASSERT_TRUE(ReadProfileFile(ProfileFilePath(rig.folder(), 0), *stored));
    EXPECT_EQ(stored->profileName.text(), u"Work");
    EXPECT_EQ(stored->programPath.text(), u"/usr/bin/gimp");
    EXPECT_EQ(stored->launchPaths[11].text(), u"/usr/bin/xterm");
    EXPECT_EQ(stored->texts[2].text(), u"hello");

    // Export profile 0, import it into profile 3: name and bound program come along.
    const std::u16string exported = rig.host.configFolder + u"export.QTX-K27";
    EXPECT_TRUE(k27.ImportExportProfile(false, 0, exported));
    EXPECT_TRUE(k27.ImportExportProfile(true, 3, exported));
    EXPECT_EQ(std::u16string(k27.GetProfileName(3, &program)), u"Work");
    EXPECT_EQ(std::u16string(program), u"/usr/bin/gimp");
    EXPECT_EQ(std::u16string(k27.GetLaunchRecord(11, nullptr, 3)), u"/usr/bin/xterm");
    // An export that cannot be written (no such folder) says so.
    EXPECT_FALSE(k27.ImportExportProfile(false, 0, rig.host.configFolder + u"missing/export.QTX-K27"));

    // A damaged import changes nothing.
    QFile damaged(QString::fromStdU16String(rig.host.configFolder + u"damaged.QTX-K27"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(43455, '\x01'));
    damaged.close();
    EXPECT_FALSE(k27.ImportExportProfile(true, 3, damaged.fileName().toStdU16String()));
    EXPECT_EQ(std::u16string(k27.GetProfileName(3, nullptr)), u"Work");
}

TEST(K27Profiles, RecordAccessBounds)
{
    K27Rig rig;
    TClassDeviceQTXK27& k27 = *rig.k27;
    // The last valid pair: 2 layers of 8 keys give indices 0 to 15, and profiles run from 0 to 4.
    // The lines below step just outside these bounds. Unlike a profile index, a key index of -1
    // has no special meaning and yields null.
    EXPECT_NE(k27.GetKeyRecord(15, 4), nullptr);
    EXPECT_EQ(k27.GetKeyRecord(16, 0), nullptr);
    EXPECT_EQ(k27.GetKeyRecord(-1, 0), nullptr);
    EXPECT_EQ(k27.GetKeyRecord(0, 5), nullptr);
    EXPECT_EQ(k27.GetLaunchRecord(16, nullptr, 0), nullptr);
    EXPECT_EQ(k27.GetTextRecord(0, nullptr, 5), nullptr);
    // Any non-null address will do; it is never followed. It shows that the call clears the out
    // pointer on failure rather than leaving it as it was.
    char16_t* program = reinterpret_cast<char16_t*>(&rig);
    EXPECT_EQ(k27.GetProfileName(5, &program), nullptr);
    EXPECT_EQ(program, nullptr);
    // Key index 8 l + k addresses key k of layer l.
    EXPECT_EQ(k27.GetKeyRecord(8 + 2, 0), &k27.Profiles().profile(0).keyRecord(2, 1));
}

TEST(K27Profiles, ForeignProfileFiles)
{
    K27Rig rig;
    const std::u16string own = rig.k27->ProfileFilePath(2);
    EXPECT_FALSE(rig.k27->IsForeignProfileFile(own));
    std::u16string otherCase = own;
    // The path differs from the own one only in the case of a single letter, so the comparison has
    // to respect case, as the usual Linux file systems do.
    otherCase.replace(otherCase.find(u"Default"), 7, u"default");
    EXPECT_TRUE(rig.k27->IsForeignProfileFile(otherCase));
    EXPECT_TRUE(rig.k27->IsForeignProfileFile(rig.host.configFolder + u"mine.QTX-K27"));
}

TEST(K27Profiles, ActiveProfileSetting)
{
    struct Case {
        const char* stored;
        int active;
    };
    // Valid are 0 to 4: 3 is taken as it is, while 7, -1 and an empty entry fall back to profile 0
    // for all three indices.
    for (const Case c : {Case{"3", 3}, Case{"7", 0}, Case{"-1", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.stored);
        QTemporaryDir dir;
        WriteActiveProfile(dir.path().toStdString(), c.stored);
        DeviceHost host;
        host.configFolder = dir.path().toStdU16String() + u"/";
        TClassDeviceQTXK27 k27(&host);
        EXPECT_EQ(k27.activeProfile, c.active);
        EXPECT_EQ(k27.editedProfile, c.active);
        EXPECT_EQ(k27.switchedProfile, c.active);
    }

    // Apply makes the edited profile the active one and records it.
    K27Rig rig;
    rig.plug();
    rig.k27->SelectProfile(2);
    rig.k27->ApplyChanges(true);
    EXPECT_EQ(rig.k27->activeProfile, 2);
    EXPECT_EQ(rig.k27->switchedProfile, 2);
    IniFile ini(rig.folder() / "Config_QTX-K27.ini");
    EXPECT_EQ(ini.readInteger("Setting", "ActiveProfile", -1), 2);
}

TEST(K27Profiles, ResetWritesEveryBlock)
{
    K27Rig rig;
    rig.plug();
    rig.k27->GetKeyRecord(0, -1)->action = CatalogueBlock(kRowRightClick);
    rig.hid.clearTransfers();
    rig.k27->ResetProfile();
    // The settings block and the 8 key blocks. An Apply would write only the one block that
    // changed, but a reset sends even those that already match.
    EXPECT_EQ(rig.memoryWrites().size(), 9u);
    EXPECT_TRUE(SameBytes(rig.k27->GetKeyRecord(0, -1)->action, CatalogueBlock(kRowLeftClick)));
    EXPECT_TRUE(rig.mouse().memory().checksumsValid());
}

TEST(K27Profiles, RevertReloadsTheFilesAndRestoresTheMouse)
{
    K27Rig rig;
    rig.plug();
    // Lets the preview that the attach schedules go out first; 300 ms covers its 200 ms delay.
    // Otherwise it could turn up among the transfers checked below.
    K27Rig::pump(300);
    rig.k27->GetKeyRecord(0, -1)->action = CatalogueBlock(kRowRightClick);
    rig.k27->Profiles().profile(0).settings.lightOn = 0;
    rig.hid.clearTransfers();
    rig.k27->RevertChanges(false);

    EXPECT_TRUE(SameBytes(rig.k27->GetKeyRecord(0, -1)->action, CatalogueBlock(kRowLeftClick)));
    EXPECT_EQ(rig.k27->Profiles().profile(0).settings.lightOn, 1);
    EXPECT_EQ(rig.commands(), std::vector<int>{1});
    const auto& all = rig.hid.transfers();
    ASSERT_FALSE(all.empty());
    const auto& live = all.back();
    ASSERT_EQ(live.report[0], 0x20);
    // Zero in both bytes marks a restore; a preview carries 0x32 there.
    EXPECT_EQ(live.report[46], 0);
    EXPECT_EQ(live.report[47], 0);
    EXPECT_FALSE(rig.k27->PreviewPending());

    // Leaving the program only restores the live state.
    rig.hid.clearTransfers();
    rig.k27->RevertChanges(true);
    EXPECT_TRUE(rig.commands().empty());
    ASSERT_EQ(rig.hid.transfers().size(), 1u);
    EXPECT_EQ(rig.hid.transfers()[0].report[0], 0x20);
}

TEST(K27Profiles, DeleteStoredSettings)
{
    K27Rig rig;
    rig.plug();
    rig.k27->ApplyChanges(true);
    ASSERT_TRUE(std::filesystem::exists(rig.folder() / "Config_QTX-K27.ini"));
    rig.k27->DeleteStoredSettings();
    EXPECT_FALSE(std::filesystem::exists(rig.folder() / "Config_QTX-K27.ini"));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(std::filesystem::exists(ProfileFilePath(rig.folder(), i)));
}

TEST(K27Pointer, TrackBarConversions)
{
    struct Case {
        int pos, value;
    };
    // 200 + 70 * position, limited to 0..10: position 5 gives 200 + 350 = 550, and 12 counts as
    // 10, giving 900.
    for (const Case c : {Case{-1, 200}, Case{0, 200}, Case{1, 270}, Case{5, 550}, Case{9, 830}, Case{10, 900}, Case{12, 900}})
        EXPECT_EQ(DoubleClickTimeFromPosition(c.pos), c.value) << c.pos;
    // The way back rounds down and is limited the same way: 269 is 69 above 200, less than one
    // step of 70, and stays at 0; 899 gives 699 / 70 = 9.
    for (const Case c : {Case{0, 150}, Case{0, 200}, Case{0, 269}, Case{1, 270}, Case{5, 550}, Case{9, 899}, Case{10, 900}, Case{10, 2000}})
        EXPECT_EQ(PositionFromDoubleClickTime(c.value), c.pos) << c.value;
    // 10 + 2 * position, except that -5 and below give 1, the slowest speed, instead of 0.
    for (const Case c : {Case{-6, 1}, Case{-5, 1}, Case{-4, 2}, Case{0, 10}, Case{4, 18}, Case{5, 20}})
        EXPECT_EQ(CursorSpeedFromPosition(c.pos), c.value) << c.pos;
    // Half the distance from 10, cut towards zero: 5 gives -5 / 2 = -2 and 15 gives 2. Speed 1 is
    // an exception, since -9 / 2 would give -4: it belongs to -5, which keeps the trip from -5 to
    // 1 and back intact.
    for (const Case c : {Case{-5, 0}, Case{-5, 1}, Case{-4, 2}, Case{-2, 5}, Case{0, 10}, Case{2, 15}, Case{4, 19}, Case{5, 20}})
        EXPECT_EQ(PositionFromCursorSpeed(c.value), c.pos) << c.value;
    for (const Case c : {Case{0, 8}, Case{1, 4}, Case{2, 2}, Case{3, 1}}) {
        EXPECT_EQ(ReportRateCodeFromPosition(c.pos), c.value);
        EXPECT_EQ(PositionFromReportRateCode(c.value), c.pos);
    }
    EXPECT_EQ(PositionFromReportRateCode(3), 0);
}

TEST(K27Pointer, OnlyValuesInRangeAndDifferentAreSet)
{
    struct Case {
        const char* what;
        int speed;
        bool accel;
        int doubleClick;
        std::vector<std::string> calls;
        bool readable = true;
    };
    const Case cases[] = {
        {"all equal", 10, false, 500, {}},
        {"all differ", 20, true, 900, {"acceleration", "speed", "double-click"}},
        {"speed 0", 0, false, 200, {"double-click"}},
        {"speed 21", 21, false, 500, {}},
        {"double-click 199", 1, false, 199, {"speed"}},
        {"double-click 901", 10, false, 901, {}},
        // A desktop that does not report its values still gets the profile's (in range only).
        {"unreadable", 10, false, 500, {"acceleration", "speed", "double-click"}, false},
        {"unreadable, out of range", 21, true, 901, {"acceleration"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePointer pointer;
        pointer.readable = c.readable;
        ApplyPointerValues(pointer, c.speed, c.accel, c.doubleClick);
        EXPECT_EQ(pointer.calls, c.calls);
    }
}

TEST(K27Pointer, AttachAndApplySetTheProfilesPointerSettingsWhileLightSyncIsPaused)
{
    K27Rig rig;
    FakePointer pointer;
    rig.k27->SetPointerSettings(&pointer);
    rig.plug();
    // The stored defaults: speed 10, no acceleration, 550 ms.
    EXPECT_EQ(pointer.doubleClick, 550);

    rig.k27->Profiles().profile(0).cursorSpeed.set(14);
    std::vector<bool> pausedWhileSet;
    // Installed after the attach, so only the Apply is recorded. Only the speed differs by then,
    // hence exactly one entry, and it has to be true.
    pointer.onSet = [&] { pausedWhileSet.push_back(rig.k27->LightSyncPaused()); };
    rig.k27->ApplyChanges(true);
    EXPECT_EQ(pointer.speedValue, 14);
    EXPECT_EQ(pausedWhileSet, std::vector<bool>{true});
    EXPECT_EQ(rig.k27->LightSyncPauseCount(), 0);

    // Without an open device nothing is applied.
    rig.hid.unplug(rig.slot);
    rig.k27->Profiles().profile(0).cursorSpeed.set(4);
    pointer.calls.clear();
    rig.k27->ApplyPointerSettings(0);
    EXPECT_TRUE(pointer.calls.empty());
}

TEST(K27Leds, PreviewColoursGoToThePageView)
{
    K27Rig rig;
    FakeView view;
    rig.k27->SetPageView(&view);
    rig.plug();
    rig.k27->shownPage = 2;
    view.painted.clear();
    view.percents.clear();
    rig.k27->Profiles().profile(0).settings.brightness = 1;
    rig.k27->RefreshLedPreview();
    ASSERT_EQ(view.painted.size(), 1u);
    EXPECT_EQ(view.painted[0], rig.mouse().ledColours());
    EXPECT_EQ(view.percents[0], 80);

    // A page without LED controls reads nothing; a failed read paints pure green.
    rig.k27->shownPage = 1;
    rig.k27->RefreshLedPreview();
    EXPECT_EQ(view.painted.size(), 1u);
    rig.k27->shownPage = 2;
    // The percentage comes from the profile, not from the mouse: with the mouse gone, brightness 7
    // still gives 120, as 1 gave 80 before.
    rig.k27->Profiles().profile(0).settings.brightness = 7;
    rig.hid.unplug(rig.slot);
    rig.k27->RefreshLedPreview();
    ASSERT_EQ(view.painted.size(), 2u);
    std::array<std::uint8_t, 18> green{};
    // Six colours of three bytes each; the indices 1, 4 and so on up to 16 are the green ones.
    for (std::size_t i = 1; i < 18; i += 3)
        green[i] = 0xFF;
    EXPECT_EQ(view.painted[1], green);
    EXPECT_EQ(view.percents[1], 120);
}
