// The K27's pages inside the main window, on the offscreen platform with the default skin and a
// simulated mouse behind the in-process HID backend: building, the three pages' items and events,
// status reports that change the DPI set, and the language switch.
#include "../shell/shell_fixture.h"

#include "device/k27/class_device_qtxk27.h"
#include "device/k27/k27_backlight.h"
#include "device/k27/k27_pages.h"
#include "device/k27/k27_pointer.h"
#include "formats/colour/colour_choice_record.h"
#include "formats/k27/profile_record.h"
#include "platform/pointer/pointer_settings.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/colour_panel.h"
#include "shell/control_factories.h"
#include "shell/popup_menus.h"

#include <QDir>
#include <QMenu>
#include <QTimer>

namespace {

// A desktop whose pointer settings can be set, or (available false) one where none can.
class DesktopPointer : public PointerSettings {
public:
    bool settable = true;
    QString name() const override { return QStringLiteral("test desktop"); }
    bool available() const override { return settable; }
    std::optional<bool> acceleration() const override { return accel; }
    bool setAcceleration(bool on) override { accel = on; return settable; }
    std::optional<int> speed() const override { return speedValue; }
    bool setSpeed(int s) override { speedValue = s; return settable; }
    std::optional<int> doubleClickTime() const override { return doubleClick; }
    bool setDoubleClickTime(int ms) override { doubleClick = ms; return settable; }
    bool accel = false;
    int speedValue = 10, doubleClick = 500;
};

class K27PagesTest : public ShellFixture {
protected:
    // The program with the K27's pages and one mouse reporting stages and a maximum step.
    void startWithMouse(int stages = 5, int maxStep = 0)
    {
        host.buildPages = BuildModelPages;
        host.pointerSettings = &pointer;
        start();
        qtxsim::SimConfig config;
        config.faults.stageCount = stages;
        config.faults.maxDpiStep = maxStep;
        slot = hid.addMouse(config);
        settle(100);
        ASSERT_TRUE(form->isVisible());
        // The attach's own live settings report has gone out.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model().PreviewPending(); }, 2000));
    }

    TClassDeviceQTXK27& model() { return *static_cast<TClassDeviceQTXK27*>(host.deviceTable.At(0)); }
    K27Pages& pages() { return *static_cast<K27Pages*>(model().PageView()); }
    TSkin* page(int index) { return model().pages[index]; }
    TSkinButton* pageItem(int index, const QString& name) { return page(index)->FindItem(name); }
    SettingsBlock& settings() { return model().Profiles().profile(std::size_t(model().editedProfile)).settings; }
    ProfileRecord& profile() { return model().Profiles().profile(std::size_t(model().editedProfile)); }

    // Moves a track bar or sets an up/down box as a drag would, then lets the page react.
    void moveTrack(int index, const QString& name, int pos)
    {
        page(index)->SetTrackPos(name, pos);
        page(index)->FireItem(name);
    }
    void click(int index, const QString& name)
    {
        TSkinButton* i = pageItem(index, name);
        ASSERT_TRUE(i) << name.toStdString();
        if (i->kind == TSkinItemKind::Toggle)
            page(index)->SetChecked(name, i->group >= 0 ? true : !i->checked);
        page(index)->FireItem(name);
    }
    // A status report from the mouse with the lighting bytes given.
    void sendStatus(std::uint8_t lightOn, std::uint8_t effect, std::array<std::uint8_t, 3> colour)
    {
        std::array<std::uint8_t, 63> d{};
        const std::uint16_t table[5] = {400, 800, 1600, 3200, 6400};
        d[0] = 0x01;
        d[1] = 1;
        d[2] = 5;
        d[4] = 2;
        d[6] = lightOn;
        d[7] = effect;
        d[8] = 2;
        d[9] = 1;
        std::copy(colour.begin(), colour.end(), d.begin() + 10);
        for (int i = 0; i < 5; ++i) {
            d[13 + 2 * i] = std::uint8_t(table[i] & 0xFF);
            d[14 + 2 * i] = std::uint8_t(table[i] >> 8);
        }
        hid.mouse(slot)->sendReport(d);
        settle();
    }

    int slot = -1;
    DesktopPointer pointer;
};

}  // namespace

// The program builds the pages not shown first right after the window's first frame, or when one
// is asked for before: they must look exactly as pages built at once.
TEST_F(K27PagesTest, PagesBuiltAfterTheFirstFrameMatchPagesBuiltAtOnce)
{
    startWithMouse();
    const QPoint origin = form->PageOrigin();
    auto looks = [this] {
        std::vector<QImage> shots;
        for (int i : {0, 1, 2, 3}) {
            form->OpenPage(i);
            settle();
            shots.push_back(page(i)->work().copy());
            EXPECT_EQ(page(i)->image()->pos(), form->PageOrigin()) << i;
            // The page shown lies above the others, which are hidden and keep no picture.
            EXPECT_EQ(form->childAt(form->PageOrigin() + QPoint(5, 300)), page(i)->image()) << i;
            for (int other : {0, 1, 2, 3})
                if (other != i)
                    EXPECT_FALSE(page(other)->image()->isVisible() || page(other)->holdsWork()) << i << other;
        }
        return shots;
    };
    ASSERT_EQ(model().BuildPages(host.skinsFolder, form.get(), origin.x(), origin.y()), 0xF);
    const std::vector<QImage> atOnce = looks();

    host.deferHiddenPages = true;
    ASSERT_EQ(model().BuildPages(host.skinsFolder, form.get(), origin.x(), origin.y()), 0xF);
    EXPECT_TRUE(pages().PagesDeferred());
    EXPECT_TRUE(page(kK27AssignmentPage));
    EXPECT_FALSE(page(kK27DpiPage));
    form->OpenPage(kK27AssignmentPage);
    EXPECT_TRUE(pages().PagesDeferred());  // showing the page built first builds nothing more
    ASSERT_TRUE(QTest::qWaitFor([this] { return !pages().PagesDeferred(); }, 3000));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(page(i)) << i;
    EXPECT_EQ(form->childAt(form->PageOrigin() + QPoint(5, 300)), page(kK27AssignmentPage)->image());
    for (int i : {kK27PerformancePage, kK27DpiPage, kK27BacklightPage})
        EXPECT_FALSE(page(i)->image()->isVisible() || page(i)->holdsWork()) << i;
    const std::vector<QImage> afterFrame = looks();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(afterFrame[i] == atOnce[i]) << i;

    // Asked for before the first frame: built on the spot.
    ASSERT_EQ(model().BuildPages(host.skinsFolder, form.get(), origin.x(), origin.y()), 0xF);
    form->OpenPage(kK27BacklightPage);
    EXPECT_FALSE(pages().PagesDeferred());
    ASSERT_TRUE(page(kK27BacklightPage));
    settle();
    EXPECT_TRUE(page(kK27BacklightPage)->work() == atOnce[kK27BacklightPage]);
    EXPECT_EQ(form->childAt(form->PageOrigin() + QPoint(5, 300)), page(kK27BacklightPage)->image());
}

// A page put off whose skin cannot be built when its turn comes fails the start, as it does when
// every page is built at once; until the program ends, asking for that page shows nothing new.
TEST_F(K27PagesTest, APutOffPageThatCannotBeBuiltFailsTheStart)
{
    startWithMouse();
    QTemporaryDir copy;
    const QDir skins(QString::fromStdU16String(host.skinsFolder));
    QDir().mkpath(copy.path() + QStringLiteral("/QTX-K27"));
    for (const QString& file : skins.entryList(QDir::Files))
        QFile::copy(skins.filePath(file), copy.path() + QLatin1Char('/') + file);
    for (const QString& file : QDir(skins.filePath(QStringLiteral("QTX-K27"))).entryList(QDir::Files))
        QFile::copy(skins.filePath(QStringLiteral("QTX-K27/") + file), copy.path() + QStringLiteral("/QTX-K27/") + file);
    QFile damaged(copy.path() + QStringLiteral("/QTX-K27/skin_dpi.ini"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("[Skin]\nBitmap=nothing.bmp\n");
    damaged.close();

    int failures = 0;
    host.deferHiddenPages = true;
    host.deferredPagesFailed = [&failures] { ++failures; };
    const QPoint origin = form->PageOrigin();
    ASSERT_EQ(model().BuildPages((copy.path() + QLatin1Char('/')).toStdU16String(), form.get(), origin.x(), origin.y()),
              0xF);
    form->OpenPage(kK27DpiPage);
    EXPECT_FALSE(pages().PagesDeferred());
    EXPECT_FALSE(page(kK27DpiPage));
    EXPECT_TRUE(page(kK27BacklightPage));
    EXPECT_EQ(model().shownPage, kK27AssignmentPage);
    EXPECT_EQ(failures, 0);  // not from inside the build
    EXPECT_TRUE(QTest::qWaitFor([&failures] { return failures > 0; }, 2000));
    settle();
    EXPECT_EQ(failures, 1);
    host.deferredPagesFailed = nullptr;
}

TEST_F(K27PagesTest, BuildsFourPagesAtPagePosAndFailsWithoutOne)
{
    startWithMouse();
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(page(i)) << i;
        EXPECT_EQ(page(i)->image()->pos(), form->PageOrigin()) << i;
        EXPECT_EQ(page(i)->work().size(), QSize(720, 420)) << i;
        ASSERT_TRUE(pageItem(i, QStringLiteral("Page Caption")));
        for (int led = 1; led <= 6; ++led) {
            TSkinButton* sim = pageItem(i, QStringLiteral("Led Sim%1").arg(led));
            ASSERT_TRUE(sim) << i << " " << led;
            EXPECT_EQ(sim->kind, TSkinItemKind::ColorMask);
            EXPECT_FALSE(sim->visible);
        }
    }
    EXPECT_TRUE(pages().HasLedPreview(kK27PerformancePage));
    EXPECT_TRUE(pages().EffectMenu());
    EXPECT_EQ(pages().EffectMenu()->actions().size(), 6);

    // Built again: the same four pages, the assignment page shown first.
    EXPECT_EQ(model().BuildPages(host.skinsFolder, form.get(), 220, 126), 0xF);
    EXPECT_EQ(model().shownPage, kK27AssignmentPage);

    // A skin folder without the DPI page: nothing is built.
    QTemporaryDir partial;
    const QDir skins(QString::fromStdU16String(host.skinsFolder));
    QDir().mkpath(partial.path() + QStringLiteral("/QTX-K27"));
    for (const QString& file : skins.entryList(QDir::Files))
        QFile::copy(skins.filePath(file), partial.path() + QLatin1Char('/') + file);
    for (const QString& file : QDir(skins.filePath(QStringLiteral("QTX-K27"))).entryList(QDir::Files))
        if (file != QLatin1String("skin_dpi.ini"))
            QFile::copy(skins.filePath(QStringLiteral("QTX-K27/") + file), partial.path() + QStringLiteral("/QTX-K27/") + file);
    EXPECT_EQ(model().BuildPages((partial.path() + QLatin1Char('/')).toStdU16String(), form.get(), 220, 126), 0);
    for (TSkin* p : model().pages)
        EXPECT_FALSE(p);
}

TEST_F(K27PagesTest, PerformancePageConvertsAndStoresWithoutLiveSettings)
{
    startWithMouse();
    const QString clickTrack = QStringLiteral("Click TrackBar"), speedTrack = QStringLiteral("Cursor Speed TrackBar");
    struct Shown {
        int doubleClick, speed, clickPos, speedPos;
    };
    for (const Shown s : {Shown{550, 10, 5, 0}, Shown{900, 15, 10, 2}, Shown{100, 1, 0, -5}}) {
        profile().doubleClickTime.set(s.doubleClick);
        profile().cursorSpeed.set(s.speed);
        pages().RefreshPerformancePage();
        EXPECT_EQ(pageItem(0, clickTrack)->trackPos, s.clickPos) << s.doubleClick;
        EXPECT_EQ(pageItem(0, speedTrack)->trackPos, s.speedPos) << s.speed;
    }
    struct Stored {
        int pos, doubleClick, speed;
    };
    for (const Stored s : {Stored{5, 550, 20}, Stored{10, 900, 20}, Stored{0, 200, 10}, Stored{-5, 200, 1}}) {
        if (s.pos >= 0)
            moveTrack(0, clickTrack, s.pos);
        moveTrack(0, speedTrack, s.pos);
        EXPECT_EQ(profile().doubleClickTime.get(), s.doubleClick) << s.pos;
        EXPECT_EQ(profile().cursorSpeed.get(), s.speed) << s.pos;
    }
    click(0, QStringLiteral("Cursor Acceleration"));
    EXPECT_EQ(profile().pointerAcceleration, pageItem(0, QStringLiteral("Cursor Acceleration"))->checked ? 1 : 0);

    // The rate captions and the track follow each other.
    click(0, QStringLiteral("Report Rate 1000 Caption"));
    EXPECT_EQ(settings().reportRateCode, 1);
    EXPECT_EQ(pageItem(0, QStringLiteral("Report Rate TrackBar"))->trackPos, 3);
    moveTrack(0, QStringLiteral("Report Rate TrackBar"), 1);
    EXPECT_EQ(settings().reportRateCode, 4);
    EXPECT_TRUE(pageItem(0, QStringLiteral("Report Rate 250 Caption"))->checked);
    EXPECT_FALSE(pageItem(0, QStringLiteral("Report Rate 1000 Caption"))->checked);
    EXPECT_FALSE(model().PreviewPending());
}

TEST_F(K27PagesTest, FiveStagesWithAMaximumStep)
{
    startWithMouse(5, 25);
    form->OpenPage(kK27DpiPage);
    // The range caption and the ranges of the visible set (the factory's 6400 DPI, past them,
    // brought into them first).
    settings().dpiStage[4].dpiCode = 0x80 | 24;
    pages().RefreshDpiPage(true);
    TSkinButton* range = pageItem(1, QStringLiteral("DPI Range Caption"));
    EXPECT_TRUE(range->visible);
    EXPECT_EQ(range->text, QStringLiteral("DPI = (200 ~ 5000) / 200"));
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI3 TrackBar"))->trackMax, 24);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI3 UDBox"))->udMax, 24);
    EXPECT_FALSE(pageItem(1, QStringLiteral("DPI1-1 Mode"))->visible);

    // A code without bit 7 is the step: shown as 1200 DPI and rewritten with the bit.
    settings().dpiStage[1].dpiCode = 0x05;
    settings().dpiStage[1].enabled = 1;
    pages().RefreshDpiPage(true);
    EXPECT_EQ(settings().dpiStage[1].dpiCode, 0x85);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI2 Edit"))->text, QStringLiteral("1200"));
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI2 TrackBar"))->trackPos, 5);
    ASSERT_TRUE(pages().DpiEdit(1));
    EXPECT_TRUE(pages().DpiEdit(1)->isVisible());
    EXPECT_EQ(pages().DpiEdit(1)->text(), QStringLiteral("1200"));
    EXPECT_FALSE(pageItem(1, QStringLiteral("DPI2 Edit"))->visible);

    // A typed value becomes the step of that value; the box keeps what was typed.
    pages().DpiEdit(1)->setText(QStringLiteral("3000"));
    EXPECT_EQ(settings().dpiStage[1].dpiCode, 0x80 | 14);
    EXPECT_EQ(pages().DpiEdit(1)->text(), QStringLiteral("3000"));
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI2 TrackBar"))->trackPos, 14);

    // Enter shows the value taken; Esc takes back what was typed since.
    pages().DpiEdit(1)->setText(QStringLiteral("3050"));
    QTest::keyClick(pages().DpiEdit(1), Qt::Key_Return);
    EXPECT_EQ(pages().DpiEdit(1)->text(), QStringLiteral("3000"));
    pages().DpiEdit(1)->setText(QStringLiteral("800"));
    EXPECT_EQ(settings().dpiStage[1].dpiCode, 0x80 | 3);
    QTest::keyClick(pages().DpiEdit(1), Qt::Key_Escape);
    EXPECT_EQ(settings().dpiStage[1].dpiCode, 0x80 | 14);
    EXPECT_EQ(pages().DpiEdit(1)->text(), QStringLiteral("3000"));

    // Track and up/down box store the code of their position.
    moveTrack(1, QStringLiteral("DPI2 TrackBar"), 24);
    EXPECT_EQ(settings().dpiStage[1].dpiCode, 0x80 | 24);
    EXPECT_EQ(pages().DpiEdit(1)->text(), QStringLiteral("5000"));
    EXPECT_FALSE(model().PreviewPending());
}

TEST_F(K27PagesTest, WithoutAMaximumStepEveryStageShowsItsValueAndKeepsItOnAClick)
{
    // What the simulated mouse reports by default: 5 stages, no maximum step, 400-6400 in its table.
    startWithMouse(5, 0);
    form->OpenPage(kK27DpiPage);
    settings().dpiStage[2].enabled = 1;
    settings().dpiStage[3].enabled = 1;
    settings().dpiStage[2].dpiCode = 0x80 | 7;   // 1600
    settings().dpiStage[3].dpiCode = 0x80 | 40;  // 8200, set elsewhere
    pages().RefreshDpiPage(true);
    for (const char* name : {"DPI3", "DPI4"}) {
        const QString track = QLatin1String(name) + QStringLiteral(" TrackBar");
        EXPECT_EQ(pageItem(1, track)->trackMax, 40) << name;
        EXPECT_EQ(pageItem(1, QLatin1String(name) + QStringLiteral(" UDBox"))->udMax, 40) << name;
    }
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI3 TrackBar"))->trackPos, 7);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI3 Edit"))->text, QStringLiteral("1600"));
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI4 TrackBar"))->trackPos, 40);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI4 Edit"))->text, QStringLiteral("8200"));

    // One step up from 1600 is 1800, and the stage beyond the table's range keeps its value.
    moveTrack(1, QStringLiteral("DPI3 TrackBar"), 8);
    EXPECT_EQ(settings().dpiStage[2].dpiCode, 0x80 | 8);
    moveTrack(1, QStringLiteral("DPI4 TrackBar"), 40);
    EXPECT_EQ(settings().dpiStage[3].dpiCode, 0x80 | 40);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI4 Edit"))->text, QStringLiteral("8200"));
    // Brought back into the table's range, the controls span it again.
    moveTrack(1, QStringLiteral("DPI4 TrackBar"), 15);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI4 TrackBar"))->trackMax, 31);
}

TEST_F(K27PagesTest, SixAndEightStageMiceShowTheFactoryProfilesFiveStageCodesAsTheirDpi)
{
    startWithMouse(8, 0);
    form->OpenPage(kK27DpiPage);
    // The stored factory profile (5-stage codes), as after a reset.
    settings().dpiStage = DefaultSettingsBlock().dpiStage;
    pages().RefreshDpiPage(true);
    const char* edits[] = {"DPI1-2 Edit", "DPI2-2 Edit", "DPI3-2 Edit", "DPI4-2 Edit", "DPI5-2 Edit"};
    const char* shown[] = {"400", "800", "1600", "3200", "6400"};
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(pageItem(1, QLatin1String(edits[s]))->text, QLatin1String(shown[s])) << s;
    // The mouse's own factory memory holds its table's codes.
    const auto memory = hid.mouse(slot)->memory().settingsBlock();
    EXPECT_EQ(memory[offsetof(SettingsBlock, dpiStage) + 1], 0);
}

TEST_F(K27PagesTest, ActiveStageStaysOnAndModeSchedulesLiveSettings)
{
    startWithMouse();
    form->OpenPage(kK27DpiPage);
    settings().activeDpiStage = 0;
    settings().dpiStage[0].enabled = 0;
    settings().dpiStage[3].enabled = 0;
    pages().RefreshDpiPage(true);
    // The active stage counts as on, and its toggle cannot switch it off.
    TSkinButton* enable = pageItem(1, QStringLiteral("DPI1 Enable"));
    EXPECT_TRUE(enable->checked);
    EXPECT_FALSE(enable->enabled);
    page(1)->SetChecked(enable->name, false);
    page(1)->FireItem(enable->name);
    EXPECT_EQ(settings().dpiStage[0].enabled, 0);
    EXPECT_TRUE(enable->checked);

    // A stage that is off cannot be made active until it is switched on.
    EXPECT_FALSE(pageItem(1, QStringLiteral("DPI4 Mode"))->enabled);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI4 Color"))->color, 0x323232u);
    click(1, QStringLiteral("DPI4 Enable"));
    EXPECT_EQ(settings().dpiStage[3].enabled, 1);
    EXPECT_TRUE(pageItem(1, QStringLiteral("DPI4 Mode"))->enabled);
    EXPECT_FALSE(model().PreviewPending());
    click(1, QStringLiteral("DPI4 Mode"));
    EXPECT_EQ(settings().activeDpiStage, 3);
    EXPECT_TRUE(pageItem(1, QStringLiteral("DPI4 Edit"))->checked);
    EXPECT_TRUE(pageItem(1, QStringLiteral("DPI4 Color"))->checked);
    EXPECT_TRUE(model().PreviewPending());
}

TEST_F(K27PagesTest, StatusReportsSwitchTheStageSet)
{
    startWithMouse(6, 0);
    struct Set {
        int stages, maxStep;
        const char* last;
        const char* hidden;
        int trackMax;
    };
    for (const Set s : {Set{6, 0, "DPI1-6 Mode", "DPI5 Mode", 5}, Set{8, 30, "DPI2-8 Mode", "DPI1-6 Mode", 29},
                        Set{5, 0, "DPI5 Mode", "DPI2-8 Mode", 31}}) {  // steps to the table's 6400
        hid.mouse(slot)->faults().stageCount = s.stages;
        hid.mouse(slot)->faults().maxDpiStep = s.maxStep;
        hid.mouse(slot)->sendStatus();
        settle();
        EXPECT_EQ(pages().VisibleStageCount(), s.stages);
        EXPECT_TRUE(pageItem(1, QLatin1String(s.last))->visible) << s.last;
        EXPECT_FALSE(pageItem(1, QLatin1String(s.hidden))->visible) << s.hidden;
        const DpiStageItems first = K27Pages::StageItems(s.stages, 0);
        EXPECT_EQ(pageItem(1, first.track)->trackMax, s.trackMax) << s.stages;
        EXPECT_EQ(pageItem(1, QStringLiteral("DPI Range Caption"))->visible, s.maxStep > 0);
    }
    // Stages beyond the five records the settings block keeps are shown off.
    hid.mouse(slot)->faults().stageCount = 8;
    hid.mouse(slot)->sendStatus();
    settle();
    EXPECT_FALSE(pageItem(1, QStringLiteral("DPI2-7 Mode"))->enabled);
    EXPECT_FALSE(pageItem(1, QStringLiteral("DPI2-7 Enable"))->enabled);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI7-2 Edit"))->text, QStringLiteral("---"));
    // 6 and 8 stages: codes 0-4 are the mouse's table.
    settings().dpiStage[0].dpiCode = 2;
    pages().RefreshDpiPage(true);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI1-2 Edit"))->text, QStringLiteral("1600"));
}

TEST_F(K27PagesTest, BacklightEffectsEnableTheirControls)
{
    startWithMouse();
    form->OpenPage(kK27BacklightPage);
    const QString speed = QStringLiteral("Light Speed TrackBar"), colour = QStringLiteral("Basic Color1");
    settings().lightOn = 1;
    struct Case {
        std::uint8_t effect;
        int index;
        bool speed, colours;
    };
    for (const Case c : {Case{3, 0, false, false}, Case{1, 0, false, true}, Case{1 | 0x80, 8, true, true},
                         Case{0, 0, true, true}}) {
        settings().lightEffect = c.effect;
        profile().colourIndex.set(c.index);
        pages().RefreshBacklightPage(true);
        EXPECT_EQ(pageItem(2, speed)->enabled, c.speed) << int(c.effect);
        EXPECT_EQ(pageItem(2, colour)->enabled, c.colours) << int(c.effect);
        EXPECT_EQ(pageItem(2, QStringLiteral("Basic ColorMulti"))->enabled, c.colours) << int(c.effect);
        EXPECT_EQ(pages().ColourGroup()->panel->isVisible(), c.colours && !(c.effect & 0x80)) << int(c.effect);
    }
    // Off: everything but the switch is disabled.
    click(2, QStringLiteral("Backlight Effect ON"));
    EXPECT_EQ(settings().lightOn, 0);
    EXPECT_FALSE(pageItem(2, QStringLiteral("Backlight Effect"))->enabled);
    EXPECT_FALSE(pageItem(2, QStringLiteral("Light Bright TrackBar"))->enabled);
    EXPECT_FALSE(pages().ColourGroup()->panel->isVisible());
    EXPECT_TRUE(model().PreviewPending());
}

TEST_F(K27PagesTest, EffectMenuColoursAndComponents)
{
    startWithMouse();
    form->OpenPage(kK27BacklightPage);
    settings().lightOn = 1;
    settings().lightEffect = 0x80 | 1;
    pages().RefreshBacklightPage(true);

    // The effect menu keeps the multi-colour bit.
    QStringList shown;
    form->Popups().setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            shown << a->text();
        return menu.actions().value(4);
    });
    click(2, QStringLiteral("Backlight Effect"));
    EXPECT_EQ(shown.size(), 6);
    EXPECT_EQ(shown.value(3), text(248));
    EXPECT_EQ(settings().lightEffect, 0x80 | 4);
    EXPECT_EQ(pageItem(2, QStringLiteral("Backlight Effect"))->text, text(286));

    // A basic colour: single colour, its value in the light colour and the components.
    profile().basicColours[2].set(0x00336699);
    click(2, QStringLiteral("Basic Color3"));
    EXPECT_EQ(settings().lightEffect, 4);
    EXPECT_EQ(profile().colourIndex.get(), 2);
    EXPECT_EQ(settings().lightColour, (std::array<std::uint8_t, 3>{0x99, 0x66, 0x33}));
    EXPECT_EQ(pageItem(2, QStringLiteral("Color Preview G"))->udValue, 0x66);
    EXPECT_EQ(pages().ColourGroup()->blue->text(), QStringLiteral("51"));

    // Typing a component: the up/down box, the basic colour and the light colour follow.
    pages().ColourGroup()->red->setText(QStringLiteral("300"));  // corrected to 255
    EXPECT_EQ(pages().ColourGroup()->red->text(), QStringLiteral("255"));
    EXPECT_EQ(profile().basicColours[2].get(), 0x003366FFu);
    EXPECT_EQ(pageItem(2, QStringLiteral("Color Preview R"))->udValue, 255);
    EXPECT_EQ(settings().lightColour[0], 0xFF);
    pages().SetColourComponent(1, 0);
    EXPECT_EQ(profile().basicColours[2].get(), 0x003300FFu);
    EXPECT_EQ(pages().ColourGroup()->panel->colour(), 0x003300FFu);

    // Multi-colour: the preview shows the spectrum and the components are off.
    click(2, QStringLiteral("Basic ColorMulti"));
    EXPECT_EQ(settings().lightEffect, 0x80 | 4);
    EXPECT_TRUE(pageItem(2, QStringLiteral("Color Preview"))->spectrum);
    EXPECT_FALSE(pages().ColourGroup()->red->isVisible());
    pages().SetColourComponent(0, 1);  // ignored without a basic colour
    EXPECT_EQ(profile().basicColours[2].get(), 0x003300FFu);
}

TEST_F(K27PagesTest, AStatusColourOutsideTheBasicColoursTakesTheFirst)
{
    startWithMouse();
    profile().basicColours[4].set(0x00112233);
    sendStatus(1, 0, {0x33, 0x22, 0x11});
    EXPECT_EQ(profile().colourIndex.get(), 4);  // one of the basic colours: selected
    sendStatus(1, 0, {0x01, 0x02, 0x03});
    EXPECT_EQ(profile().basicColours[0].get(), 0x00030201u);
    EXPECT_EQ(profile().colourIndex.get(), 0);
    EXPECT_TRUE(pageItem(2, QStringLiteral("Basic Color1"))->checked);
    EXPECT_EQ(pageItem(2, QStringLiteral("Basic Color1"))->color, 0x00030201u);
}

TEST_F(K27PagesTest, CaptionsFollowALanguageSwitch)
{
    startWithMouse();
    const auto german = [](int index) {
        return QString::fromStdU16String(Text(&GetTextTable(TextLanguage::German), index));
    };
    EXPECT_EQ(pageItem(0, QStringLiteral("Double Click Caption"))->text, text(243));
    ASSERT_TRUE(form->SwitchLanguage(1));
    EXPECT_EQ(pageItem(0, QStringLiteral("Page Caption"))->text, german(87));
    EXPECT_EQ(pageItem(0, QStringLiteral("Double Click Caption"))->text, german(243));
    EXPECT_EQ(pageItem(0, QStringLiteral("Cursor Acceleration"))->text, german(245));
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI3 Mode"))->text, german(241) + QStringLiteral(" 3"));
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI2-8 Mode"))->text, german(241) + QStringLiteral(" 8"));
    EXPECT_EQ(pageItem(2, QStringLiteral("Brightness Light Caption"))->text, german(113));
    EXPECT_EQ(pageItem(2, QStringLiteral("Backlight Effect"))->text,
              german(LightEffectTextId(settings().lightEffect & 0x7F)));
    EXPECT_EQ(pages().EffectMenu()->actions().value(5)->text(), german(287));
    EXPECT_EQ(pageItem(3, QStringLiteral("Device ComboKey Caption"))->text, german(289));
}

TEST_F(K27PagesTest, WhereNoPointerSettingCanBeSetThePageSaysSoInEitherLanguage)
{
    pointer.settable = false;
    startWithMouse();
    const QStringList controls{QStringLiteral("Click TrackBar"), QStringLiteral("Cursor Speed TrackBar"),
                               QStringLiteral("Cursor Acceleration")};
    const auto says = [&](TextLanguage language) {
        for (const QString& name : controls)
            EXPECT_FALSE(page(0)->IsEnabled(name)) << name.toStdString();
        EXPECT_EQ(pageItem(0, QStringLiteral("Cursor Acceleration"))->text,
                  QString::fromStdU16String(Text(&GetTextTable(language), kTextPointerNotSettable)));
    };
    says(TextLanguage::English);
    EXPECT_EQ(pageItem(0, QStringLiteral("Cursor Acceleration"))->text, QStringLiteral("Pointer settings cannot be set here"));
    ASSERT_TRUE(form->SwitchLanguage(1));
    says(TextLanguage::German);
    // Switching profiles keeps the controls off.
    model().SelectProfile(2);
    settle();
    says(TextLanguage::German);

    // Where they can be set, the controls are on and the toggle is the acceleration again.
    pointer.settable = true;
    pages().RefreshPerformancePage();
    for (const QString& name : controls)
        EXPECT_TRUE(page(0)->IsEnabled(name)) << name.toStdString();
    EXPECT_EQ(pageItem(0, QStringLiteral("Cursor Acceleration"))->text,
              QString::fromStdU16String(Text(&GetTextTable(TextLanguage::German), 245)));
}

TEST_F(K27PagesTest, CancelAfterAPreviewRestoresTheStoredLighting)
{
    startWithMouse();
    const std::uint8_t stored = settings().lightOn;
    ASSERT_EQ(stored, 1);
    form->OpenPage(kK27BacklightPage);
    click(2, QStringLiteral("Backlight Effect ON"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return hid.mouse(slot)->liveSettings()[2] == 0; }, 2000));

    // The read command's status acknowledgement must not carry the preview into the profile.
    form->OnMainItemClick(form->MainSkin(), item("Cancel"));
    settle(300);
    EXPECT_EQ(settings().lightOn, stored);
    EXPECT_EQ(hid.mouse(slot)->liveSettings()[2], stored);
    EXPECT_TRUE(pageItem(2, QStringLiteral("Backlight Effect ON"))->checked);
}

TEST_F(K27PagesTest, AStageColourFromTheChooserIsKeptAndPreviewed)
{
    startWithMouse();
    form->OpenPage(kK27DpiPage);
    int tag = -1;
    std::uint32_t offered = 0;
    int answer = 2;
    form->Controls().setColourChooser(
        [&](const QString&, ColorChoiceRecord& record, const QString&) {
            tag = record.callerTag.get();
            offered = record.color.get();
            record.color.set(0x00102030);
            return answer;
        },
        QString::fromStdU16String(host.configFolder));
    const DpiStageRecord before = settings().dpiStage[1];

    // Cancelled: nothing changes, nothing is sent.
    click(1, QStringLiteral("DPI2 Color"));
    EXPECT_EQ(tag, 1);
    EXPECT_EQ(offered, before.red | before.green << 8 | before.blue << 16);
    EXPECT_EQ(settings().dpiStage[1].red, before.red);
    EXPECT_FALSE(model().PreviewPending());

    // Ok: the stage keeps the colour as red, green, blue and shows it; the mouse previews it.
    answer = 1;
    click(1, QStringLiteral("DPI2 Color"));
    EXPECT_EQ(settings().dpiStage[1].red, 0x30);
    EXPECT_EQ(settings().dpiStage[1].green, 0x20);
    EXPECT_EQ(settings().dpiStage[1].blue, 0x10);
    EXPECT_EQ(pageItem(1, QStringLiteral("DPI2 Color"))->color, 0x00102030u);
    EXPECT_TRUE(model().PreviewPending());
}

TEST_F(K27PagesTest, TheEffectMenuClosesWithTheWindowWhenTheMouseGoes)
{
    startWithMouse();
    form->OpenPage(kK27BacklightPage);
    settings().lightOn = 1;
    settings().lightEffect = 1;
    pages().RefreshBacklightPage(true);

    // The menu is open when the only mouse is unplugged: the window closes to the tray and takes
    // the menu with it; keys pressed afterwards choose nothing.
    QMenu* menu = pages().EffectMenu();
    bool openWhenUnplugged = false, openAfterwards = true;
    std::uint8_t stored = 0;
    QTimer::singleShot(100, [&] {
        openWhenUnplugged = menu->isVisible();
        hid.unplug(slot);
        settle(100);
        stored = settings().lightEffect;
        openAfterwards = menu->isVisible();
        if (openAfterwards) {
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    click(2, QStringLiteral("Backlight Effect"));
    settle(200);
    EXPECT_TRUE(openWhenUnplugged);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(openAfterwards);
    EXPECT_EQ(settings().lightEffect, stored);
}

// The LED colours are read at the poll's pace only from a mouse that answers: after a read that
// failed the next waits a second; without a mouse (Demo) no poll runs.
TEST_F(K27PagesTest, TheLedPollAsksOnlyAMouseThatCanAnswer)
{
    startWithMouse();
    form->OpenPage(kK27PerformancePage);
    settle(200);
    ASSERT_EQ(model().LedPollInterval(), 70);
    hid.mouse(slot)->faults().wrongReportId = true;
    settle(200);
    EXPECT_EQ(model().LedPollInterval(), 1000);
    hid.mouse(slot)->faults().wrongReportId = false;
    form->OpenPage(kK27DpiPage);
    settle(200);
    EXPECT_EQ(model().LedPollInterval(), 70) << "showing a page polls at its pace again";
}

TEST_F(K27PagesTest, InDemoNoLedPollRuns)
{
    state.demoMode = true;
    host.buildPages = BuildModelPages;
    start();
    settle(100);
    form->ConfigClick();
    settle(200);
    ASSERT_TRUE(form->isVisible());
    form->OpenPage(kK27PerformancePage);
    settle(300);
    EXPECT_EQ(model().LedPollInterval(), 0);
}
