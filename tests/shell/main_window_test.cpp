// The main window: its build from the default skin, device arrival and loss, the status display,
// page buttons, the click table, busy mode and a mouse key's actions.
#include "shell_fixture.h"

#include "test_device.h"

#include "platform/files/ini_file.h"
#include "platform/ui/skin_scroll_bar.h"
#include "shell/popup_menus.h"
#include "shell/status_text.h"
#include "shell/tray_icon_files.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A model of the base page table (three pages) without light sync; it can refuse its pages.
class ThreePageModel : public TestDevice {
public:
    using TestDevice::TestDevice;
    // SupportsLightSync() reads this on each call, so a test can change it after the window is
    // built; the page buttons follow at the next RefreshPageButtons().
    bool lightSync = false;
    // What BuildPages() reports, whatever the base class returned: 1 lets the window's build go
    // on, 0 makes it fail.
    int pagesResult = 1;
    // Counts the calls of ResetProfile(), which replaces the base method and changes no profile
    // data.
    int resets = 0;
    void ResetProfile() override { ++resets; }
    bool SupportsLightSync() override { return lightSync; }
    int BuildPages(const std::u16string& folder, QWidget* form, int left, int top) override
    {
        // The base still does its own work for the pages; only its result is dropped.
        TClassDevice::BuildPages(folder, form, left, top);
        return pagesResult;
    }
};

}  // namespace

using MainWindow = ShellFixture;

// The tray icons read ahead on a worker are the icons the files make, every size; a file that is
// not there gives what QIcon gives for it.
TEST(TrayIconFiles, ReadAheadMakesTheIconsTheFilesMake)
{
    // The trailing slash is needed because the file names are appended to the folder as they are.
    const QString folder = qEnvironmentVariable("QTX_BUILD_DIR") + QStringLiteral("/bin/");
    ReadTrayIconsAhead(folder);
    for (const char* name : {"Icon.ico", "IconUnplug.ico"}) {
        SCOPED_TRACE(name);
        const QString file = folder + QLatin1String(name);
        // The first icon comes through the read-ahead, the second straight from the file by QIcon,
        // which serves as the reference.
        const QIcon ahead = LoadTrayIconFile(file), read(file);
        // The loop below asks both icons for the sizes of the second one, so the lists must agree
        // before any pixels are compared.
        ASSERT_EQ(ahead.availableSizes(), read.availableSizes());
        // Without a fixed count, two empty icons would be equal and the loop would pass without
        // comparing one picture.
        EXPECT_EQ(ahead.availableSizes().size(), 5);
        for (const QSize size : read.availableSizes())
            EXPECT_EQ(ahead.pixmap(size).toImage(), read.pixmap(size).toImage());
    }
    const QString absent = folder + QStringLiteral("absent.ico");
    // The expected value is asked of QIcon, not written down, so the test holds whatever Qt
    // answers for a missing file.
    EXPECT_EQ(LoadTrayIconFile(absent).availableSizes(), QIcon(absent).availableSizes());
    DropTrayIconsReadAhead();

    // A picture of the file that cannot be read leaves out that picture alone.
    QTemporaryDir scratch;
    QFile original(folder + QStringLiteral("Icon.ico"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    ASSERT_GT(bytes.size(), 22);
    // An ICO file has a 6-byte header and 16-byte directory entries, so the second entry starts at
    // 22 and its picture offset lies 12 bytes further, low byte first. Bytes 0x2A 0x01 give 42 +
    // 256 = 298. Only the low half of the four-byte offset is read, so the picture must start
    // below 65536. The casts keep bytes from 0x80 up from turning negative.
    const int second = static_cast<uchar>(bytes[22 + 12]) | static_cast<uchar>(bytes[22 + 13]) << 8;
    // The four bytes replaced next end at second + 16, so this keeps the replacement inside the
    // file and the file's length unchanged.
    ASSERT_LT(second + 16, bytes.size());
    // A PNG has 8 signature bytes and a 4-byte chunk length before the type of its first chunk,
    // hence 12. Four bytes replace four, so the offsets of the other pictures stay right.
    bytes.replace(second + 12, 4, "XXXX");  // the second picture's PNG header chunk
    const QString damaged = scratch.filePath(QStringLiteral("Icon.ico"));
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    // Closing writes out what QFile still buffers; both readers below open the file by its path.
    out.close();
    ReadTrayIconsAhead(scratch.path() + QLatin1Char('/'));
    const QIcon ahead = LoadTrayIconFile(damaged), read(damaged);
    // One of the five pictures is gone. The fixed count proves that the damage took effect; the
    // next line alone would also pass with two intact icons.
    EXPECT_EQ(read.availableSizes().size(), 4);
    EXPECT_EQ(ahead.availableSizes(), read.availableSizes());
    DropTrayIconsReadAhead();
}

TEST_F(MainWindow, WithoutAMouseOnlyTheUnpluggedTrayStateShows)
{
    start();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->TrayConfigAction()->isEnabled());
    EXPECT_FALSE(form->TrayPresent());
    EXPECT_EQ(form->TrayIconState(), QStringLiteral("unplugged"));
    // A show request without a device does nothing.
    form->ConfigClick();
    EXPECT_FALSE(form->isVisible());
}

// Each step starts from the state the one before left: the window is hidden by hand before the
// second mouse comes, and opened again before the last one goes, so that each change of
// visibility, or its absence, has one cause.
TEST_F(MainWindow, FirstArrivalOpensOnceSecondMouseDoesNotReopenLossFallsBackThenCloses)
{
    start();
    // The number returned names this simulated mouse; unplug() takes it later.
    const int first = hid.addMouse();
    settle();
    ASSERT_TRUE(form->isVisible());
    EXPECT_TRUE(form->TrayConfigAction()->isEnabled());
    EXPECT_EQ(form->TrayIconState(), QStringLiteral("plugged"));
    EXPECT_EQ(caption("Device Caption"), QStringLiteral("QTX-K27"));
    EXPECT_EQ(caption("Device Select Popup"), QStringLiteral("QTX-K27"));
    EXPECT_EQ(caption("HW Version"), QStringLiteral("FW: 0.12"));
    EXPECT_EQ(caption("SW/FW Version"), QStringLiteral("SW: 1.0.0, FW: 0.12"));
    // White is the normal colour of the version; the test with unsupported firmware expects 255 at
    // the same place.
    EXPECT_EQ(item("HW Version")->styles[0].color, 0xFFFFFFu);
    EXPECT_EQ(caption("Not Support Caption"), QString());
    // Four pages: the K27's page table; each button carries its tab text.
    for (const char* page : {"Page1", "Page2", "Page3", "Page4"})
        ASSERT_TRUE(item(page) && item(page)->visible) << page;
    EXPECT_EQ(caption("Page2"), text(241));

    // Closed by the user, it stays closed when a second mouse arrives.
    form->hide();
    qtxsim::SimConfig second;
    // The version shows as hexadecimal digits, high byte before the point and low byte after it:
    // 0x0013 reads "0.13". It differs from the first mouse's 0.12, so the caption tells which of
    // the two is open.
    second.version = 0x0013;
    const int other = hid.addMouse(second);
    settle();
    EXPECT_FALSE(form->isVisible());

    // Losing the current mouse: the model takes the other one.
    hid.unplug(first);
    settle();
    EXPECT_TRUE(form->TrayConfigAction()->isEnabled());
    EXPECT_EQ(caption("HW Version"), QStringLiteral("FW: 0.13"));
    // Taking over another mouse is no first arrival, so the window the user closed stays closed.
    EXPECT_FALSE(form->isVisible());

    // The last one gone: unplugged state, window closed.
    form->ConfigClick();
    // The window must be open here, or the check that the last loss closes it would prove nothing.
    EXPECT_TRUE(form->isVisible());
    hid.unplug(other);
    settle();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->TrayConfigAction()->isEnabled());
    EXPECT_EQ(form->TrayIconState(), QStringLiteral("unplugged"));
}

TEST_F(MainWindow, AMouseTakenOverWhileAModalWindowIsOpenLeavesThatWindowInFront)
{
    start();
    const int first = hid.addMouse();
    settle();
    ASSERT_TRUE(form->isVisible());
    // The model needs a second mouse to fall back on; with one alone, the loss below would close
    // the main window instead.
    hid.addMouse();
    settle();

    // A window that blocks the main one (an editor, a message) is open when the current mouse
    // goes and the model takes the other one: the window the user must answer stays in front.
    QWidget modal(nullptr, Qt::Window | Qt::FramelessWindowHint);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.resize(200, 100);
    modal.show();
    modal.activateWindow();
    // Unless the modal window is active before the mouse goes, the last check could not tell
    // whether the main window took the activation away.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&modal));
    hid.unplug(first);
    settle(200);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), &modal);
}

TEST_F(MainWindow, HideKeepsTheWindowClosedAtFirstArrival)
{
    // Set before start() and the first arrival, which is the moment this choice takes effect.
    state.showOnFirstArrival = false;
    start();
    hid.addMouse();
    settle();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->TrayConfigAction()->isEnabled());
    // The tray entry still opens it.
    form->ConfigClick();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindow, UnsupportedFirmwareShowsRedVersionAndWarning)
{
    start();
    qtxsim::SimConfig config;
    // By the same digits as above, 0x0200 reads "2.00".
    config.version = 0x0200;
    hid.addMouse(config);
    settle();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(caption("HW Version"), QStringLiteral("FW: 2.00"));
    // Colours carry red in the low byte, so 255 is pure red, while white is 0xFFFFFF.
    EXPECT_EQ(item("HW Version")->styles[0].color, 255u);
    EXPECT_EQ(item("Device Select Popup")->styles[0].color, 255u);
    EXPECT_EQ(caption("Not Support Caption"), text(265));
}

TEST_F(MainWindow, DemoWithoutAMouseOpensAVirtualDevice)
{
    // Demo mode has to be set before start(); no mouse is added in this test, yet the window
    // opens.
    state.demoMode = true;
    start();
    settle();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(caption("HW Version"), QStringLiteral("FW: (Virtual Device)"));
    EXPECT_TRUE(caption("SW/FW Version").startsWith(QStringLiteral("DEMO-SW: ")));
    EXPECT_TRUE(caption("SW/FW Version").endsWith(QStringLiteral(", FW: (Virtual Device)")));
    // The caption has two lines. Demo mode fills the first, which stays empty when a real mouse is
    // connected.
    EXPECT_EQ(caption("SW Version"), QStringLiteral("DEMO\n1.0.0"));

    // The virtual device shows the model's picture too.
    TSkinButton* image = item("Device Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->kind, TSkinItemKind::Picture);
    const QString file = QString::fromStdU16String(host.skinsFolder) + QStringLiteral("QTX-K27/Device_Image.bmp");
    EXPECT_EQ(image->pictureFile, file);
    const QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    const QRect area = image->main.rect().toQRect();
    // The picture must fill the button's area exactly, since the next check compares that area of
    // the window pixel by pixel.
    EXPECT_EQ(picture.size(), area.size());
    // Both sides are brought to one format first: QImage counts images of different formats as
    // unequal even when their pixels look the same.
    EXPECT_EQ(form->MainSkin()->image()->picture().copy(area).convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));
}

TEST_F(MainWindow, EveryCaptionOfTheMainWindowFitsInEnglishAndGerman)
{
    state.demoMode = true;
    start();
    settle();
    for (const int language : {0, 1}) {
        // The result is not checked, because choosing the language already in use returns false.
        form->SwitchLanguage(language);
        for (const auto& i : form->MainSkin()->items())
            EXPECT_FALSE(i->truncated) << "language " << language << ": \"" << i->name.toStdString()
                                       << "\" cuts \"" << i->text.toStdString() << '"';
    }
    // The longest warning too.
    form->MainSkin()->SetCaption(QStringLiteral("Not Support Caption"), text(284));
    EXPECT_FALSE(item("Not Support Caption")->truncated);
}

// The tray menu follows the language of the windows.
TEST_F(MainWindow, TrayMenuFollowsTheLanguage)
{
    state.demoMode = true;
    start();
    settle();
    ASSERT_NE(form->TrayAutostartAction(), nullptr);
    EXPECT_EQ(form->TrayAutostartAction()->text(), QStringLiteral("Start with the desktop"));
    form->SwitchLanguage(1);
    EXPECT_EQ(form->TrayAutostartAction()->text(), QStringLiteral("Mit dem Desktop starten"));
    form->SwitchLanguage(0);
    EXPECT_EQ(form->TrayAutostartAction()->text(), QStringLiteral("Start with the desktop"));
}

TEST_F(MainWindow, SwVersionShowsTheProgramVersionUnderAnEmptyLineWithAMouse)
{
    start();
    hid.addMouse();
    settle();
    EXPECT_EQ(caption("SW Version"), QStringLiteral("\n1.0.0"));
}

TEST_F(MainWindow, ThreePagesWithoutLightSyncRenameTheFourthButton)
{
    state.demoMode = true;
    // Borrowed: the factory notes the address while start() runs and then hands the ownership over
    // with the unique_ptr. It stays null if the factory is not called, hence the assertion after
    // start().
    ThreePageModel* model = nullptr;
    start({[&model](DeviceHost& h) -> std::unique_ptr<TClassDevice> {
        auto m = std::make_unique<ThreePageModel>(&h);
        model = m.get();
        return m;
    }});
    ASSERT_TRUE(model);
    EXPECT_EQ(item("Page4"), nullptr);
    // The button is not deleted but hidden under another name that carries its index counted from
    // zero: Page4 becomes 3. That is how it can come back later.
    TSkinButton* renamed = form->MainSkin()->FindItem(QStringLiteral("[Qel-Remove-Page-3]"));
    ASSERT_NE(renamed, nullptr);
    EXPECT_FALSE(renamed->visible);

    // With light sync the fourth button comes back under its own name.
    model->lightSync = true;
    // Changing the model's flag alone leaves the buttons as they are; this call compares them with
    // the model again.
    form->RefreshPageButtons();
    ASSERT_NE(item("Page4"), nullptr);
    EXPECT_TRUE(item("Page4")->visible);

    // Hidden again, its area shows the window's Hide look, not the old button.
    const TSkinButton* page4 = item("Page4");
    // The area is taken while the button still has its name; after the refresh the lookup of
    // "Page4" gives null.
    const QRect area = page4->main.rect().toQRect();
    model->lightSync = false;
    form->RefreshPageButtons();
    ASSERT_EQ(item("Page4"), nullptr);
    const QImage shown = form->MainSkin()->image()->picture();
    const QImage hide(QString::fromStdU16String(host.skinsFolder) + QStringLiteral("Main_Hide.bmp"));
    ASSERT_FALSE(hide.isNull());
    EXPECT_EQ(shown.copy(area).convertToFormat(QImage::Format_RGB32),
              hide.copy(area).convertToFormat(QImage::Format_RGB32));
    model->lightSync = true;
    form->RefreshPageButtons();

    // A page button click opens its page and checks only its own button.
    form->OnMainItemClick(form->MainSkin(), item("Page3"));
    // Pages count from zero in the model, so the button "Page3" asks for page 2.
    EXPECT_EQ(model->requestedPage, 2);
    EXPECT_TRUE(form->MainSkin()->IsChecked(QStringLiteral("Page3")));
    EXPECT_FALSE(form->MainSkin()->IsChecked(QStringLiteral("Page1")));
    EXPECT_EQ(caption("Page Caption"), text(89));
}

TEST_F(MainWindow, AModelThatCannotBuildItsPagesFailsTheBuild)
{
    state.demoMode = true;
    ASSERT_TRUE(host.deviceTable.BuildDeviceTable(
        host, {[](DeviceHost& h) -> std::unique_ptr<TClassDevice> {
            auto m = std::make_unique<ThreePageModel>(&h);
            // This must be set in the factory, because the window's constructor builds the pages
            // and leaves no later chance.
            m->pagesResult = 0;
            return m;
        }},
        true));
    form = std::make_unique<TForm1>(host, state, &lifecycle);
    // The constructor throws nothing on failure: the flag in the state stays false and the window
    // has no skin, so a caller has to look at these.
    EXPECT_FALSE(state.mainInitialised);
    EXPECT_EQ(form->MainSkin(), nullptr);
}

TEST_F(MainWindow, ExitAndCancelItemsHideIntoTheTrayWithoutEndingTheProgram)
{
    start();
    hid.addMouse();
    settle();
    for (const char* name : {"Exit", "Cancel"}) {
        // Each round needs an open window, as the click of the round before has hidden it.
        form->ConfigClick();
        ASSERT_TRUE(form->isVisible());
        form->OnMainItemClick(form->MainSkin(), item(name));
        EXPECT_FALSE(form->isVisible()) << name;
        EXPECT_FALSE(host.IsTerminating()) << name;
    }
}

TEST_F(MainWindow, UpdateCountSwitchesTheToolButton)
{
    start();
    form->SetUpdateCount(2);
    EXPECT_EQ(caption("Update Tool"), QStringLiteral("2"));
    // No mouse was added, so the count alone enables the button.
    EXPECT_TRUE(item("Update Tool")->enabled);
    form->SetUpdateCount(0);
    EXPECT_EQ(caption("Update Tool"), QString());
    EXPECT_FALSE(item("Update Tool")->enabled);  // no device connected either
    EXPECT_EQ(caption("Update Button"), text(209));
    EXPECT_FALSE(item("Update Button")->enabled);
}

TEST_F(MainWindow, WebPageComesFromTheSettingAndOpensOnlyWebAddresses)
{
    start();
    QList<QUrl> opened;
    // Stands in for the real opener: it notes the address and reports success, so no browser
    // starts.
    form->actions.openUrl = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    EXPECT_EQ(form->WebPage(), QLatin1String(kDefaultWebPage));
    IniFile ini((config.path() + QStringLiteral("/config_main.ini")).toStdString());
    // The setting is written after start() and still counts at the click, so the address is read
    // each time. One that is no web address opens nothing, not even the default page.
    ASSERT_TRUE(ini.writeString("Setting", "WebPage", "file:///etc/passwd"));
    form->OnMainItemClick(form->MainSkin(), item("Web"));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(ini.writeString("Setting", "WebPage", "https://vendor.example/k27"));
    form->OnMainItemClick(form->MainSkin(), item("Help"));
    // "Web" and "Help" lead to the same setting. The count of one also covers the earlier click,
    // which must not have added an entry.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://vendor.example/k27")));
}

TEST_F(MainWindow, NestedBusyLocksNeedAsManyUnlocks)
{
    start();
    hid.addMouse();
    settle();
    auto* plain = new QWidget(form.get());
    auto* disabled = new QWidget(form.get());
    // Disabled before the lock, to show that the last unlock restores each widget's own state and
    // does not simply enable them all.
    disabled->setEnabled(false);

    form->SetBusy(true);
    form->SetBusy(true);
    form->SetBusy(false);
    // Two locks and one unlock leave a depth of 1, so the widgets are still blocked.
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_EQ(form->BusyDepth(), 1);
    form->SetBusy(false);
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_FALSE(disabled->isEnabled());
    // An unlock too many does nothing.
    form->SetBusy(false);
    // The depth stops at 0. If it went to -1, the next SetBusy(true) would only bring it back to 0
    // and lock nothing.
    EXPECT_EQ(form->BusyDepth(), 0);
    EXPECT_TRUE(plain->isEnabled());
}

TEST_F(MainWindow, MouseKeysTypeTheTextOrLaunchTheProgramOfTheActiveProfile)
{
    start();
    const int slot = hid.addMouse();
    settle();
    TClassDevice* model = host.deviceTable.At(0);
    ASSERT_TRUE(model && model->IsOpen());
    // Writes the text and a closing zero, so the buffer needs room for one unit more than the text
    // has. A failed assertion leaves only this lambda, not the test.
    auto fill = [](char16_t* buffer, const std::u16string& value) {
        ASSERT_NE(buffer, nullptr);
        std::copy(value.begin(), value.end(), buffer);
        buffer[value.size()] = 0;
    };
    fill(model->GetTextRecord(3, nullptr, model->activeProfile), u"Grüße ✓");
    fill(model->GetLaunchRecord(5, nullptr, model->activeProfile), u"/opt/tools/run me");

    // Four codes go in, but the lists below allow exactly one typed text and one launch, so a key
    // that acted twice would show.
    for (std::uint8_t code : {0xC3, 0x85, 0xF1, 0x45})
        hid.mouse(slot)->pressKey(code);
    settle(100);
    EXPECT_EQ(typed, QStringList{QStringLiteral("Grüße ✓")});
    EXPECT_EQ(launched, QStringList{QStringLiteral("/opt/tools/run me")});
}

TEST_F(MainWindow, ChoosingALanguageRewritesTheCaptionsAndSavesTheSetting)
{
    start();
    // Reads the German table directly, so the expected texts do not depend on the language the
    // window is using.
    const auto german = [](int index) {
        return QString::fromStdU16String(Text(&GetTextTable(TextLanguage::German), index));
    };
    // If both languages had the same word here, the caption check below would pass without any
    // switch.
    ASSERT_NE(german(83), text(83));
    EXPECT_TRUE(form->SwitchLanguage(1));
    EXPECT_EQ(caption("Apply"), german(83));
    EXPECT_EQ(caption("Update Button"), german(209));
    EXPECT_EQ(form->TrayExitAction()->text(), german(6));
    EXPECT_EQ(form->ProfileMenu()->actions().value(0)->text(), german(86) + QStringLiteral("1"));
    // Opened after the switch, so it sees what was saved. The empty default makes a missing entry
    // fail the comparison.
    const IniFile ini((config.path() + QStringLiteral("/config_main.ini")).toStdString());
    EXPECT_EQ(ini.readString("Setting", "Language", ""), "1");
    // The same language again is no change and is reported as false.
    EXPECT_FALSE(form->SwitchLanguage(1));
}

TEST_F(MainWindow, DevicePopupListsPresentDevicesAndSelectsTheChoice)
{
    // Two models of the K27, each with a mouse of its own.
    const auto k27 = DeviceTable::RegisteredModels().front();
    start({k27, k27});
    hid.addMouse();
    qtxsim::SimConfig second;
    // Both entries carry the same name in the menu, so only the firmware version shows which
    // device was chosen.
    second.version = 0x0013;
    hid.addMouse(second);
    settle();
    ASSERT_EQ(host.deviceTable.currentDeviceIndex, 0);
    ASSERT_EQ(caption("HW Version"), QStringLiteral("FW: 0.12"));
    QStringList shown;
    int pick = 1;
    // Takes the place of the real popup, which would wait for a user: it notes the entries and
    // answers with the one at pick. The variable is captured by reference, so changing it steers
    // the next click.
    form->Popups().setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        shown.clear();
        for (QAction* a : menu.actions())
            shown << a->text();
        return menu.actions().value(pick);
    });
    form->OnMainItemClick(form->MainSkin(), item("Device Select Popup"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("QTX-K27"), QStringLiteral("QTX-K27")}));
    EXPECT_EQ(host.deviceTable.currentDeviceIndex, 1);
    EXPECT_EQ(caption("HW Version"), QStringLiteral("FW: 0.13"));
    pick = 0;
    form->OnMainItemClick(form->MainSkin(), item("Device Select Popup"));
    EXPECT_EQ(host.deviceTable.currentDeviceIndex, 0);
    EXPECT_EQ(caption("HW Version"), QStringLiteral("FW: 0.12"));
}

TEST_F(MainWindow, ResetDefaultOnlyOnTheConfirmingAnswer)
{
    state.demoMode = true;
    ThreePageModel* model = nullptr;
    start({[&model](DeviceHost& h) -> std::unique_ptr<TClassDevice> {
        auto m = std::make_unique<ThreePageModel>(&h);
        model = m.get();
        return m;
    }});
    // Captured by reference, so one callback gives both answers: 2 must leave the profile alone, 1
    // resets it.
    int answer = 2;
    form->actions.confirmResetDefault = [&] { return answer; };
    form->OnMainItemClick(form->MainSkin(), item("RESET DEFAULT"));
    EXPECT_EQ(model->resets, 0);
    answer = 1;
    form->OnMainItemClick(form->MainSkin(), item("RESET DEFAULT"));
    EXPECT_EQ(model->resets, 1);
}

TEST_F(MainWindow, TickTimerRunsOnlyWhileAPresentModelHasAHeartbeat)
{
    TestDevice* model = nullptr;
    start({[&model](DeviceHost& h) -> std::unique_ptr<TClassDevice> {
        auto m = std::make_unique<TestDevice>(&h);
        // Set in the factory, before any mouse arrives, so the window finds the heartbeat report
        // when the model becomes present.
        m->heartbeatId = 0x0A;
        model = m.get();
        return m;
    }});
    ASSERT_TRUE(model);
    EXPECT_EQ(form->TickTimerInterval(), 0);  // nothing present
    auto heartbeats = [this] {
        int n = 0;
        // A heartbeat is a feature report of five bytes, the id 0x0A and four more. The test for
        // an empty report comes first, as it guards the access to byte 0.
        for (const auto& t : hid.transfersOf(FakeHidController::Transfer::Kind::SetFeature))
            n += !t.report.empty() && t.report[0] == 0x0A && t.report.size() == 5;
        return n;
    };
    const int slot = hid.addMouse();
    settle();
    ASSERT_TRUE(model->IsOpen());
    EXPECT_EQ(form->TickTimerInterval(), 10000);
    // The arrival already sends at least one, so the counts below are taken relative to this
    // number.
    const int sent = heartbeats();
    EXPECT_GE(sent, 1);

    // A tick sends the tick count; while the window is busy it tries again a second later.
    form->TimerLightSyncSetTickCountTimer();
    EXPECT_EQ(heartbeats(), sent + 1);
    form->SetBusy(true);
    form->TimerLightSyncSetTickCountTimer();
    // The tick during the lock sends nothing and shortens the interval from 10000 to 1000 ms; the
    // first tick that gets through sends one report and restores 10000.
    EXPECT_EQ(heartbeats(), sent + 1);
    EXPECT_EQ(form->TickTimerInterval(), 1000);
    form->SetBusy(false);
    form->TimerLightSyncSetTickCountTimer();
    EXPECT_EQ(heartbeats(), sent + 2);
    EXPECT_EQ(form->TickTimerInterval(), 10000);

    // Without a model that has a heartbeat report the timer stops at its next tick.
    hid.unplug(slot);
    settle();
    form->TimerLightSyncSetTickCountTimer();
    EXPECT_EQ(form->TickTimerInterval(), 0);
}

TEST_F(MainWindow, NoTickTimerForTheK27)
{
    start();
    hid.addMouse();
    settle();
    ASSERT_TRUE(form->isVisible());
    // The mouse is present and the window open, so 0 here comes from the model, not from a missing
    // device.
    EXPECT_EQ(form->TickTimerInterval(), 0);
}

// The main window names the skin's scroll-bar bitmap, so the list boxes of later windows get bars
// drawn from it.
TEST_F(MainWindow, ListBoxesTakeTheScrollBarBitmapOfTheSkinsFolder)
{
    // Clears a bitmap that an earlier test may have set, so that the bars below can only come from
    // the one start() names.
    SetScrollBarBitmap(QString());
    start();
    QListWidget list;
    EXPECT_TRUE(AttachSkinScrollBars(&list));
    DetachSkinScrollBars(&list);
}
