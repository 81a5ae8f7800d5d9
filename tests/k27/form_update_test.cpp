// The update window over simulated mice: which devices are offered, the two screens, the rows and
// the Update button, the internal update of the current mouse and its confirmation, the firmware
// dialog's filter, and a flash from the list that the window shows to its end. The window runs
// with the default skin; its pictures are saved in <build>/update-window/.
#include "k27_rig.h"

#include "device/firmware_progress.h"
#include "formats/lang/text_tables.h"
#include "platform/ui/center_edit.h"
#include "shell/control_factories.h"
#include "skin/skin.h"
#include "update/form_update.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString BuildDir() { return qEnvironmentVariable("QTX_BUILD_DIR"); }

QString English(int index)
{
    return QString::fromStdU16String(Text(&GetTextTable(TextLanguage::English), index));
}

// Models and mice: `mice` K27 models, each taking the next plugged mouse.
struct UpdateRig {
    QTemporaryDir dir;
    DeviceHost host;
    FakeHidController hid;
    MessageReceiver window;
    QWidget mainWindow;
    ControlFactories controls{&mainWindow};
    TFormUpdate form;
    std::vector<int> counts;       // every SetUpdateCount
    std::vector<QString> messages; // every message window: skin | message
    int answer = 1;                // of the message window
    std::function<void()> onMessage;
    std::vector<std::function<void()>> onShown;

    explicit UpdateRig(int models = 1)
    {
        host.configFolder = dir.path().toStdU16String() + u"/";
        host.skinsFolder = (BuildDir() + QStringLiteral("/bin/skins/")).toStdU16String();
        host.hidController = &hid;
        host.mainWindow = &window;
        host.textLookup = [](int i) { return English(i).toStdU16String(); };
        std::vector<DeviceTable::ModelFactory> factories;
        for (int i = 0; i < models; ++i)
            factories.push_back([](DeviceHost& h) { return std::make_unique<TClassDeviceQTXK27>(&h); });
        host.deviceTable.BuildDeviceTable(host, factories, false);
        QObject::connect(&hid, &HidController::deviceChange, &hid, [this] {
            for (int i = 0; i < host.deviceTable.Count(); ++i)
                host.deviceTable.At(i)->PollConnection();
            form.CheckForUpdates();
        });
        QObject::connect(&hid, &HidController::deviceData, &hid,
                         [this](HidDevice* device, quint8 reportId, const QByteArray& data) {
                             for (int i = 0; i < host.deviceTable.Count(); ++i) {
                                 if (host.deviceTable.At(i)->DispatchInputReport(
                                         device, reportId, static_cast<std::size_t>(data.size()),
                                         reinterpret_cast<const std::uint8_t*>(data.constData())))
                                     break;
                             }
                         });
        mainWindow.setGeometry(100, 100, 960, 640);
        TFormUpdate::Services services;
        services.host = &host;
        services.controls = &controls;
        services.mainWindowRect = [this] { return mainWindow.geometry(); };
        services.setUpdateCount = [this](int count) { counts.push_back(count); };
        services.showMessage = [this](const QString& skin, const QString& message, const QString&) {
            messages.push_back(skin + QStringLiteral(" | ") + message);
            if (onMessage)
                onMessage();
            return answer;
        };
        services.restartWaitMs = 2000;
        form.setServices(std::move(services));
        QObject::connect(&form, &TFormUpdate::windowShown, &form, [this] {
            auto actions = std::move(onShown);
            onShown.clear();
            for (auto& action : actions)
                action();
        });
    }

    int plug(std::uint16_t version)
    {
        qtxsim::SimConfig config;
        config.version = version;
        return hid.addMouse(config);
    }
    TClassDevice* model(int i) { return host.deviceTable.At(i); }

    // Clicks an item of a skin as the mouse does on the active window (the real pointer's clicks
    // are the end-to-end test's part).
    void click(TSkin* skin, const QString& item)
    {
        TSkinButton* button = skin->FindItem(item);
        ASSERT_NE(button, nullptr) << item.toStdString();
        const QPoint p = button->main.toQRect().center();
        skin->HandleMouse(p.x(), p.y(), false, true);
        skin->HandleMouse(p.x(), p.y(), true, true);
        skin->HandleMouse(p.x(), p.y(), false, true);
    }

    void save(const QString& name)
    {
        const QString out = BuildDir() + QStringLiteral("/update-window/");
        QDir().mkpath(out);
        form.grab().save(out + name + QStringLiteral(".png"));
    }
};

}  // namespace

TEST(UpdateWindow, TwoOfferedDevicesAndTheUpdateButton)
{
    UpdateRig rig(3);
    rig.plug(0x0005);
    rig.plug(0x0012);  // up to date: not offered
    rig.plug(0x0100);  // unsupported, though its number is higher: offered
    ASSERT_TRUE(rig.model(2)->IsOpen());
    EXPECT_TRUE(rig.model(0)->updateOffered);
    EXPECT_FALSE(rig.model(1)->updateOffered);
    EXPECT_TRUE(rig.model(2)->updateOffered);
    EXPECT_EQ(rig.counts.back(), 2);
    EXPECT_EQ(rig.form.DescribeUpdates(), QStringLiteral("\nQTX-K27(QTX-K27 F/W file, V: 0.12)"
                                                         "\nQTX-K27(QTX-K27 F/W file, V: 0.12)"));

    struct Seen {
        bool firmwareScreen = true;
        std::vector<bool> visible, checked;
        std::vector<int> rowDevice;
        bool updateEnabled = true, updateAfterCheck = false, downloadEnabled = true;
        QString row0;
    } first, second;
    auto look = [&](Seen& seen, bool checkFirstRow) {
        TSkin* list = rig.form.listSkin();
        seen.firmwareScreen = rig.form.firmwareScreen();
        for (int row = 0; row < 3; ++row) {
            const QString name = QStringLiteral("DeviceSel%1").arg(row + 1);
            seen.visible.push_back(list->FindItem(name)->visible);
            seen.checked.push_back(list->IsChecked(name));
            seen.rowDevice.push_back(rig.form.rowDevice(row));
        }
        seen.row0 = list->FindItem(QStringLiteral("DeviceSel1"))->text;
        seen.updateEnabled = list->IsEnabled(QStringLiteral("Update"));
        seen.downloadEnabled = list->IsEnabled(QStringLiteral("Download"));
        if (checkFirstRow) {
            rig.save(QStringLiteral("list-two-rows"));
            rig.click(list, QStringLiteral("DeviceSel1"));
            seen.updateAfterCheck = list->IsEnabled(QStringLiteral("Update"));
            rig.save(QStringLiteral("list-row-checked"));
        }
        rig.click(list, QStringLiteral("Cancel"));
    };
    rig.onShown.push_back([&] { look(first, true); });
    EXPECT_EQ(rig.form.ShowUpdateWindow(false, false), TFormUpdate::kResultCancel);
    EXPECT_FALSE(first.firmwareScreen);
    EXPECT_EQ(first.visible, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(first.checked, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(first.rowDevice, (std::vector<int>{1, 3, -1}));
    EXPECT_EQ(first.row0, QStringLiteral("QTX-K27(QTX-K27 F/W file, V: 0.12)"));
    EXPECT_FALSE(first.updateEnabled);
    EXPECT_FALSE(first.downloadEnabled);
    EXPECT_TRUE(first.updateAfterCheck);
    EXPECT_FALSE(rig.model(0)->updateRowUnchecked);
    EXPECT_EQ(rig.host.ModalDepth(), 0);
    EXPECT_EQ(rig.form.listSkin(), nullptr);  // the skins live only while the window is shown

    // Opened again, the row keeps its choice.
    rig.onShown.push_back([&] { look(second, false); });
    rig.form.ShowUpdateWindow(false, false);
    EXPECT_EQ(second.checked, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(second.updateEnabled);

    // Unplugged, the device loses its offer and its row choice.
    rig.hid.unplug(0);
    EXPECT_FALSE(rig.model(0)->updateOffered);
    EXPECT_TRUE(rig.model(0)->updateRowUnchecked);
    EXPECT_EQ(rig.counts.back(), 1);
}

TEST(UpdateWindow, FlashFromTheListShowsEveryStateToTheEnd)
{
    UpdateRig rig(1);
    rig.plug(0x0005);
    ASSERT_TRUE(rig.model(0)->updateOffered);
    QStringList states;
    bool closeDuring = true, browseDuring = true, progressSeen = false, savedDuring = false;
    rig.onShown.push_back([&] {
        TSkin* list = rig.form.listSkin();
        rig.click(list, QStringLiteral("DeviceSel1"));
        // The window shows each state while it is written.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TSkin* fw = rig.form.firmwareSkin();
            if (!fw || !rig.form.updateRunning())
                return;
            const QString state = fw->FindItem(QStringLiteral("Caption State"))->text;
            if (!state.isEmpty() && (states.isEmpty() || states.back() != state))
                states.push_back(state);
            const TSkinButton* bar = fw->FindItem(QStringLiteral("ProgressBar"));
            if (!savedDuring && state == English(kTextDataVerifying) && bar->progPos > bar->progMax / 2) {
                savedDuring = true;
                rig.save(QStringLiteral("firmware-during"));
            }
            closeDuring = closeDuring && fw->IsEnabled(QStringLiteral("Close"));
            browseDuring = browseDuring && fw->IsEnabled(QStringLiteral("Borwse"));
            const int pos = fw->FindItem(QStringLiteral("ProgressBar"))->progPos;
            progressSeen = progressSeen || (pos > 0 && pos < 100000);
        });
        poll.start(0);  // a look at every pass of the event loop: the flash pumps events per transfer
        rig.click(list, QStringLiteral("Update"));  // returns when the flash is done
        poll.stop();
        TSkin* fw = rig.form.firmwareSkin();
        EXPECT_TRUE(rig.form.firmwareScreen());
        EXPECT_EQ(fw->FindItem(QStringLiteral("Caption State"))->text, English(kTextUpdateSuccessful));
        EXPECT_EQ(fw->FindItem(QStringLiteral("Caption Download FileName"))->text,
                  QStringLiteral("QTX-K27(QTX-K27 F/W file, V: 0.12)"));
        EXPECT_EQ(rig.form.fileNameBox()->text(), QStringLiteral("PX20517-QTX-K27-231026-1.00-0012-A0EA.hex"));
        EXPECT_TRUE(fw->IsEnabled(QStringLiteral("Close")));
        EXPECT_FALSE(fw->IsEnabled(QStringLiteral("Borwse")));
        rig.save(QStringLiteral("firmware-after"));
        rig.click(fw, QStringLiteral("Close"));
    });
    rig.form.ShowUpdateWindow(false, false);
    EXPECT_TRUE(rig.messages.empty());  // no confirmation from the list
    // The long phases were on screen while they ran (the short ones may pass between two looks).
    EXPECT_TRUE(states.contains(English(kTextDataWriting))) << states.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(states.contains(English(kTextDataVerifying)));
    EXPECT_LT(states.indexOf(English(kTextDataWriting)), states.indexOf(English(kTextDataVerifying)));
    EXPECT_FALSE(closeDuring);
    EXPECT_FALSE(browseDuring);
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(rig.hid.mouse(0)->version(), 0x0012);
    EXPECT_EQ(rig.model(0)->deviceVersion, 0x0012);
    EXPECT_FALSE(rig.model(0)->updateOffered);  // released by the restart: offered no more
    EXPECT_EQ(rig.counts.back(), 0);
}

TEST(UpdateWindow, CurrentDeviceFromTheUpdateButtonAsksFirst)
{
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer == 1 ? "confirmed" : "declined");
        UpdateRig rig(1);
        rig.plug(0x0005);
        rig.answer = answer;
        // The question waits 100 ms from the opening, and comes only once the window is shown.
        QElapsedTimer sinceOpened;
        qint64 askedAfter = -1;
        bool shownWhenAsked = false;
        bool firmwareScreen = false, browseEnabled = true;
        QString nameBox;
        rig.onMessage = [&] {
            askedAfter = sinceOpened.elapsed();
            shownWhenAsked = rig.form.isVisible();
            nameBox = rig.form.fileNameBox()->text();
        };
        rig.onShown.push_back([&] {
            firmwareScreen = rig.form.firmwareScreen();
            browseEnabled = rig.form.firmwareSkin()->IsEnabled(QStringLiteral("Borwse"));
            if (answer == 1) {
                // After the flash the window stays until closed.
                QTimer* closer = new QTimer(&rig.form);
                QObject::connect(closer, &QTimer::timeout, [&, closer] {
                    TSkin* fw = rig.form.firmwareSkin();
                    if (fw && fw->FindItem(QStringLiteral("Caption State"))->text == English(kTextUpdateSuccessful)
                        && fw->IsEnabled(QStringLiteral("Close"))) {
                        closer->stop();
                        rig.save(QStringLiteral("internal-after"));
                        rig.click(fw, QStringLiteral("Close"));
                    }
                });
                closer->start(20);
            }
        });
        QElapsedTimer total;
        total.start();
        sinceOpened.start();
        rig.form.ShowUpdateWindow(false, true);
        EXPECT_TRUE(firmwareScreen);
        EXPECT_FALSE(browseEnabled);
        EXPECT_GE(askedAfter, 100);
        EXPECT_TRUE(shownWhenAsked);
        ASSERT_EQ(rig.messages.size(), 1u);
        EXPECT_TRUE(rig.messages[0].startsWith(QStringLiteral("skin_message.ini | ") + English(221)));
        EXPECT_TRUE(rig.messages[0].endsWith(QStringLiteral("(FW: 0.12)")));
        EXPECT_EQ(nameBox, QStringLiteral("QTX-K27(V: 0.12)"));
        EXPECT_EQ(rig.hid.mouse(0)->version(), answer == 1 ? 0x0012 : 0x0005);
        EXPECT_LT(total.elapsed(), 15000);
    }
}

TEST(UpdateWindow, NothingOfferedOpensTheFirmwareScreenWithBrowse)
{
    UpdateRig rig(1);
    rig.plug(0x0012);
    ASSERT_FALSE(rig.model(0)->updateOffered);
    bool firmwareScreen = false, browse = false, close = false;
    QString title, hint;
    rig.onShown.push_back([&] {
        TSkin* fw = rig.form.firmwareSkin();
        firmwareScreen = rig.form.firmwareScreen();
        browse = fw->IsEnabled(QStringLiteral("Borwse"));
        close = fw->IsEnabled(QStringLiteral("Close"));
        title = fw->FindItem(QStringLiteral("Caption Title"))->text;
        hint = fw->FindItem(QStringLiteral("Caption Hint"))->text;
        rig.save(QStringLiteral("firmware-before"));
        rig.click(fw, QStringLiteral("Exit"));
    });
    EXPECT_EQ(rig.form.ShowUpdateWindow(false, false), TFormUpdate::kResultCancel);
    EXPECT_TRUE(firmwareScreen);
    EXPECT_TRUE(browse);
    EXPECT_TRUE(close);
    EXPECT_EQ(title, English(209));
    EXPECT_EQ(hint, English(264));
}

// Every caption of both screens fits, in English and German.
TEST(UpdateWindow, EveryCaptionFitsInEnglishAndGerman)
{
    for (const TextLanguage language : {TextLanguage::English, TextLanguage::German}) {
        for (const std::uint16_t version : {std::uint16_t(0x0005), std::uint16_t(0x0012)}) {
            UpdateRig rig(1);
            rig.host.textLookup = [language](int i) { return std::u16string(Text(&GetTextTable(language), i)); };
            rig.plug(version);  // offered: the list screen; up to date: the firmware screen
            QStringList cut;
            rig.onShown.push_back([&] {
                for (TSkin* skin : {rig.form.listSkin(), rig.form.firmwareSkin()})
                    if (skin && skin->image() && skin->image()->isVisible())
                        for (const auto& item : skin->items())
                            if (item->visible && item->truncated)
                                cut << item->name + QStringLiteral(": ") + item->text;
                TSkin* shown = rig.form.firmwareScreen() ? rig.form.firmwareSkin() : rig.form.listSkin();
                rig.click(shown, QStringLiteral("Exit"));
            });
            rig.form.ShowUpdateWindow(false, false);
            EXPECT_TRUE(cut.isEmpty()) << int(language) << " " << version << ": "
                                       << cut.join(QStringLiteral(" | ")).toStdString();
        }
    }
}

TEST(UpdateWindow, MissingSkinShowsNothing)
{
    UpdateRig rig(1);
    rig.host.skinsFolder = rig.dir.path().toStdU16String() + u"/";
    bool shown = false;
    rig.onShown.push_back([&] { shown = true; });
    EXPECT_EQ(rig.form.ShowUpdateWindow(false, false), TFormUpdate::kResultCancel);
    EXPECT_FALSE(shown);
    EXPECT_EQ(rig.host.ModalDepth(), 0);
}

TEST(UpdateWindow, FirmwareDialogFilterMatchesFirmwareNamesEndingInHexOfAnyCase)
{
    const QString filter = QString::fromStdU16String(
        FirmwareFileFilter(u"QTX-K27 F/W file", u"PX20517-QTX-K27-??????-*.??-????-????"));
    // The dialog reads "description (pattern)"; the pattern is a wildcard.
    const QRegularExpression parts(QStringLiteral("^(.*) \\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = parts.match(filter);
    ASSERT_TRUE(m.hasMatch()) << filter.toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("QTX-K27 F/W file"));
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(m.captured(2)));
    struct Case {
        const char* name;
        bool matches;
    } cases[] = {
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.hex", true},
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.HEX", true},
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.Hex", true},
        {"PX20517-QTX-K27-231026-12.00-0012-A0EA.hex", true},
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA", false},
        {"PX20517-QTX-K27-231026-1.00-0012-A0EA.txt", false},
        {"PX20517-QTX-K28-231026-1.00-0012-A0EA.hex", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pattern.match(QString::fromLatin1(c.name)).hasMatch(), c.matches) << c.name;
}
