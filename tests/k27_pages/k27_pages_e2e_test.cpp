// The K27's pages end to end: qtx-k27, unchanged, inside k27-sim on a private X display, driven by
// real pointer clicks and key presses (xdotool) on its rendered window. What the mouse ends up
// with is read back through the simulator: the memory file it keeps, and the live settings reports
// it traces with their time. Screenshots of every page go to <build>/e2e-pages/.
#include "../e2e_shell/program_run.h"

#include "platform/pointer/pointer_settings.h"
#include "sim_memory.h"

#include <functional>
#include <memory>
#include <optional>

namespace {

// Settings bytes (the first block of the memory file).
constexpr int kReportRate = 0, kActiveStage = 1, kLightOn = 2, kLightEffect = 3, kFirstStageCode = 8,
              kLightColour = 38;

// Points of the main window (960 x 700; the pages lie at 220, 126).
struct Point {
    int x, y;
};
constexpr Point kTab[] = {{308, 74}, {488, 74}, {668, 74}, {848, 74}};
constexpr Point kApply{734, 669}, kCancel{876, 669};
constexpr Point kRate1000{880, 300};         // "Report Rate 1000 Caption"
constexpr Point kAcceleration{454, 410};     // "Cursor Acceleration"
constexpr Point kFastestCursor{639, 354};    // the fast end of "Cursor Speed TrackBar"
constexpr Point kStage4Mode{312, 424};       // "DPI4 Mode" (5 stages)
constexpr Point kStage1EditOf8{827, 232};    // "DPI1-2 Edit" (8 stages)
constexpr Point kEffectButton{400, 284};     // "Backlight Effect"
constexpr Point kLightSwitch{400, 246};      // "Backlight Effect ON"
constexpr Point kBasicColour2{637, 246};     // "Basic Color2"

// The program with one mouse whose memory lives in a file (factory contents at first), which
// traces the live settings reports it receives; the program logs with the monotonic clock.
class PagesRun : public ProgramRun {
public:
    explicit PagesRun(const QString& name) : ProgramRun(name)
    {
        memoryFile = dir.path() + QStringLiteral("/mouse.bin");
        qtxsim::SimMemory().save(memoryFile.toStdString());
        logRules = QStringLiteral("qtx.shell.debug=true\nqtx.k27.pages.debug=true");
        environment << QStringLiteral("QT_MESSAGE_PATTERN=[%{time boot}] %{category}: %{message}");
        screenshotFolder = QStringLiteral("e2e-pages");
    }

    void setLanguage(int language)
    {
        QFile ini(configFolder() + QStringLiteral("config_main.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Setting]\nLanguage=%1\n").arg(language).toUtf8());
    }

    void startWithMouse(const QStringList& simOptions = {})
    {
        start(1, QStringList{QStringLiteral("--trace-live"), QStringLiteral("--memory-file"), memoryFile} + simOptions);
        ASSERT_TRUE(waitForLog(QStringLiteral("main window opened, in front: true"))) << log.toStdString();
        window = visibleWindow();
        ASSERT_FALSE(window.isEmpty());
        QTest::qWait(600);  // the attach's own live settings report goes out
    }

    void click(Point p, int settleMs = 250)
    {
        clickWindow(*this, p.x, p.y);
        // Away from the items, so that no hover look stays in a screenshot.
        xtool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("950"),
               QStringLiteral("630")});
        QTest::qWait(settleMs);
    }
    void keys(const QStringList& names)
    {
        for (const QString& key : names) {
            xtool({QStringLiteral("key"), key});
            QTest::qWait(80);
        }
        QTest::qWait(250);
    }
    void typeText(const QString& text)
    {
        xtool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
        QTest::qWait(250);
    }

    // The settings block the mouse keeps (read from its memory file).
    QByteArray memory() const
    {
        QFile file(memoryFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().left(47) : QByteArray();
    }
    bool memoryBecomes(const std::function<bool(const QByteArray&)>& check)
    {
        return QTest::qWaitFor([&] {
            const QByteArray m = memory();
            return m.size() == 47 && check(m);
        }, 5000);
    }

    // The live settings reports the mouse received: time in ms and the settings bytes.
    struct Live {
        qint64 ms;
        QByteArray settings;
    };
    std::vector<Live> liveReports()
    {
        logSize();
        std::vector<Live> out;
        static const QRegularExpression re(QStringLiteral("live settings at (\\d+) ms: ([0-9a-f]+)"));
        for (auto it = re.globalMatch(log); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out.push_back({m.captured(1).toLongLong(), QByteArray::fromHex(m.captured(2).toLatin1())});
        }
        return out;
    }
    // The time (ms of the monotonic clock) of the program's last log line matching pattern.
    std::optional<qint64> logTime(const QString& pattern)
    {
        logSize();
        const QRegularExpression re(QStringLiteral("\\[\\s*(\\d+)\\.(\\d{3})\\] [^\\n]*") + pattern);
        std::optional<qint64> found;
        for (auto it = re.globalMatch(log); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            found = m.captured(1).toLongLong() * 1000 + m.captured(2).toLongLong();
        }
        return found;
    }

    // The main window only, for the page screenshots.
    void windowShot(const QString& state)
    {
        QTest::qWait(200);
        const QString out = buildDir() + QStringLiteral("/e2e-pages/");
        QDir().mkpath(out);
        int x = 0, y = 0, width = 0, height = 0;
        for (const QString& line : xtool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                                       .split(QLatin1Char('\n'))) {
            const int value = line.section(QLatin1Char('='), 1).toInt();
            if (line.startsWith(QLatin1String("X=")))
                x = value;
            else if (line.startsWith(QLatin1String("Y=")))
                y = value;
            else if (line.startsWith(QLatin1String("WIDTH=")))
                width = value;
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                height = value;
        }
        QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height).save(out + name + QLatin1Char('-') + state +
                                                                               QStringLiteral(".png"));
    }

    QString memoryFile;
    QString window;
};

}  // namespace

TEST(K27PagesEndToEnd, ClickedChoicesReachTheMouseOnApply)
{
    PagesRun run(QStringLiteral("en-5-stages"));
    run.startWithMouse();
    const QByteArray before = run.memory();
    ASSERT_EQ(before.size(), 47);
    ASSERT_NE(before[kReportRate], 1);
    ASSERT_NE(before[kActiveStage], 3);
    ASSERT_EQ(before[kLightOn], 1);

    // Performance page: 1000 Hz, the fastest pointer and acceleration (the profile has neither).
    const std::unique_ptr<PointerSettings> pointer = CreateX11PointerSettings();
    ASSERT_EQ(pointer->acceleration(), false);
    ASSERT_EQ(pointer->speed(), 10);
    run.click(kTab[0]);
    run.click(kRate1000);
    run.click(kFastestCursor);
    run.click(kAcceleration);
    run.windowShot(QStringLiteral("1-performance"));

    // DPI page: stage 4 active. The mouse sees it as a live settings report, 200 ms after the click.
    run.click(kTab[1]);
    const std::size_t earlier = run.liveReports().size();
    run.click(kStage4Mode, 600);
    const std::optional<qint64> clicked = run.logTime(QStringLiteral("DPI page: stage 4 active"));
    ASSERT_TRUE(clicked) << run.log.toStdString();
    const std::vector<PagesRun::Live> reports = run.liveReports();
    ASSERT_GT(reports.size(), earlier) << run.log.toStdString();
    const PagesRun::Live& preview = reports[earlier];
    EXPECT_EQ(preview.settings[kActiveStage], 3);
    EXPECT_GE(preview.ms - *clicked, 200);
    EXPECT_LT(preview.ms - *clicked, 400);
    run.windowShot(QStringLiteral("2-dpi"));

    // Backlight page: "All light" chosen from the effect menu with the keyboard (Esc leaves it),
    // the second basic colour, then the lighting switched off.
    run.click(kTab[2]);
    run.windowShot(QStringLiteral("3-backlight"));
    run.click(kEffectButton, 400);
    run.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    run.click(kEffectButton, 400);
    run.keys({QStringLiteral("Down"), QStringLiteral("Escape")});
    run.click(kBasicColour2, 400);
    run.windowShot(QStringLiteral("3-backlight-all-light"));
    run.click(kLightSwitch, 500);
    EXPECT_EQ(run.liveReports().back().settings[kLightEffect] & 0x7F, 1);
    EXPECT_EQ(run.liveReports().back().settings[kLightOn], 0);
    run.windowShot(QStringLiteral("4-backlight-off"));
    run.click(kTab[3]);
    run.windowShot(QStringLiteral("5-assignment"));

    // Nothing is kept before Apply; afterwards exactly these values are.
    EXPECT_EQ(run.memory(), before);
    EXPECT_EQ(pointer->speed(), 10);
    run.click(kApply);
    ASSERT_TRUE(run.memoryBecomes([](const QByteArray& m) { return m[kLightOn] == 0; })) << run.log.toStdString();
    // The desktop pointer (this X display) follows the profile on Apply.
    EXPECT_EQ(pointer->speed(), 20);
    EXPECT_EQ(pointer->acceleration(), true);
    const QByteArray after = run.memory();
    EXPECT_EQ(after[kReportRate], 1);
    EXPECT_EQ(after[kActiveStage], 3);
    EXPECT_EQ(after[kLightOn], 0);
    EXPECT_EQ(after[kLightEffect], 1);  // single colour
    for (int i = 0; i < 45; ++i) {
        const bool lightColour = i >= kLightColour && i < kLightColour + 3;
        if (i != kReportRate && i != kActiveStage && i != kLightOn && i != kLightEffect && !lightColour) {
            EXPECT_EQ(after[i], before[i]) << "settings byte " << i;
        }
    }
}

TEST(K27PagesEndToEnd, CancelLeavesTheMouseAsItWas)
{
    PagesRun run(QStringLiteral("cancel"));
    run.startWithMouse();
    const QByteArray before = run.memory();
    run.click(kTab[0]);
    run.click(kRate1000);
    run.click(kTab[1]);
    run.click(kStage4Mode, 400);
    run.click(kTab[2]);
    run.click(kLightSwitch, 400);
    ASSERT_EQ(run.liveReports().back().settings[kLightOn], 0);

    run.click(kCancel, 800);
    EXPECT_TRUE(run.visibleWindow().isEmpty());
    EXPECT_EQ(run.memory(), before);
    // The mouse shows its own settings again.
    EXPECT_EQ(run.liveReports().back().settings, before.left(45)) << run.log.toStdString();
}

TEST(K27PagesEndToEnd, EightStagesInGermanTakeATypedDpi)
{
    PagesRun run(QStringLiteral("de-8-stages"));
    run.setLanguage(1);
    run.startWithMouse({QStringLiteral("--stages"), QStringLiteral("8"), QStringLiteral("--max-step"), QStringLiteral("25")});
    for (int page = 0; page < 4; ++page) {
        run.click(kTab[page]);
        run.windowShot(QStringLiteral("%1-page").arg(page + 1));
    }
    // Typed into the number box of stage 1: 3000 DPI is step 14, code 19 of an 8-stage mouse.
    run.click(kTab[1]);
    run.click(kStage1EditOf8);
    run.keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    run.typeText(QStringLiteral("3000"));
    run.click(kApply);
    EXPECT_TRUE(run.memoryBecomes([](const QByteArray& m) { return m[kFirstStageCode] == 19; }))
        << "code " << int(run.memory().mid(kFirstStageCode, 1).toHex().toInt(nullptr, 16));
    run.windowShot(QStringLiteral("5-dpi-typed"));
}
