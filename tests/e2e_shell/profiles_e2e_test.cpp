// Profiles end to end on a private X display: qtx-k27 inside k27-sim, driven with real pointer
// clicks and key presses (xdotool). Profile 4 gets 125 Hz, is applied and left again; the profile
// manager binds it to a program; a window of that program switches the simulated mouse to it.
#include "program_run.h"

#include "formats/k27/profile_files.h"

#include <QApplication>
#include <QThread>

namespace {

constexpr std::uint8_t kRate125Hz = 8;

// Window coordinates of the main window's items and of the profile manager's.
constexpr QPoint kProfileSelect{100, 300};
constexpr QPoint kProfileManagement{382, 572};
constexpr QPoint kExport{100, 378};
constexpr QPoint kApply{734, 669};
QPoint managerProfileButton(int number) { return {120, 120 + 52 * (number - 1)}; }
constexpr QPoint kManagerPathBox{360, 221};
constexpr QPoint kManagerOk{440, 394};

// The simulated mouse's settings block as it keeps it in its memory file.
QByteArray mouseSettings(const QString& memoryFile)
{
    QFile f(memoryFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(sizeof(SettingsBlock));
}

int mouseRate(const QString& memoryFile)
{
    const QByteArray settings = mouseSettings(memoryFile);
    return settings.isEmpty() ? -1 : std::uint8_t(settings[0]);
}

// The stored settings block of profile index (0-4) without its checksum.
QByteArray storedSettings(ProgramRun& run, int index)
{
    ProfileRecord record;
    if (!ReadProfileFile(ProfileFilePath(run.configFolder().toStdString(), index), record))
        return {};
    return QByteArray(reinterpret_cast<const char*>(&record.settings), SettingsBlock::kChecksummedBytes);
}

bool mouseHoldsProfile(ProgramRun& run, const QString& memoryFile, int index)
{
    const QByteArray settings = mouseSettings(memoryFile);
    const QByteArray stored = storedSettings(run, index);
    return !stored.isEmpty() && settings.left(SettingsBlock::kChecksummedBytes) == stored;
}

QString windowNamed(const QString& title)
{
    return xtool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QStringLiteral("^%1$").arg(title)})
        .section(QLatin1Char('\n'), 0, 0);
}

void clickAt(const QString& window, QPoint at, int button = 1)
{
    xtool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
           QString::number(at.y()), QStringLiteral("click"), QString::number(button)});
}

void keys(const QStringList& names)
{
    for (const QString& key : names) {
        xtool({QStringLiteral("key"), key});
        QTest::qWait(60);
    }
}

// Chooses an entry of the profile menu with the keyboard: Down n times, then Enter.
void chooseProfileWithKeys(ProgramRun& run, int entry)
{
    clickWindow(run, kProfileSelect.x(), kProfileSelect.y());
    QTest::qWait(400);
    QStringList presses;
    for (int i = 0; i <= entry; ++i)
        presses << QStringLiteral("Down");
    presses << QStringLiteral("Return");
    keys(presses);
}

// Opens the profile manager, binds each numbered profile to program, and confirms with Ok,
// leaving profile `leaveOn` chosen.
void bindProfiles(ProgramRun& run, const QList<int>& numbers, const QString& program, int leaveOn)
{
    const qsizetype mark = run.logSize();
    run.screenshot(QStringLiteral("before-manager"));
    clickWindow(run, kProfileManagement.x(), kProfileManagement.y());
    ASSERT_TRUE(run.waitForLog(QStringLiteral("editor shown: \"GAME PROFILE MANAGEMENT\""), mark)) << run.log.toStdString();
    QString manager;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(manager = windowNamed(QStringLiteral("GAME PROFILE MANAGEMENT"))).isEmpty(); }, 5000));
    for (int number : numbers) {
        clickAt(manager, managerProfileButton(number));
        QTest::qWait(200);
        clickAt(manager, kManagerPathBox);
        QTest::qWait(100);
        keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        xtool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), program});
        keys({QStringLiteral("Return")});
    }
    clickAt(manager, managerProfileButton(leaveOn));
    QTest::qWait(200);
    run.screenshot(QStringLiteral("manager-bound"));
    clickAt(manager, kManagerOk);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("editor closed: \"GAME PROFILE MANAGEMENT\" result 1"), mark))
        << run.log.toStdString();
}

// The last "Profile Select" caption of the log.
QString profileCaption(ProgramRun& run)
{
    run.logSize();
    const qsizetype at = run.log.lastIndexOf(QStringLiteral("profile caption: "));
    if (at < 0)
        return {};
    QString caption = run.log.mid(at + 17, run.log.indexOf(QLatin1Char('\n'), at) - at - 17);
    return caption.remove(QLatin1Char('"'));
}

}  // namespace

TEST(ProfilesEndToEnd, AProgramsWindowSwitchesTheMouseToItsProfile)
{
    ProgramRun run(QStringLiteral("profiles"));
    run.logRules = QStringLiteral("qtx.shell.debug=true\nqtx.edit.debug=true");
    // Profile 4 reports at 125 Hz; the others keep the factory rate.
    ProfileStore store(run.configFolder().toStdString());
    store.ResetProfileRecord(-1);
    store.profile(3).settings.reportRateCode = kRate125Hz;
    store.PrepareProfilesForWrite();
    ASSERT_TRUE(store.SaveProfiles(-1));
    ASSERT_NE(store.profile(0).settings.reportRateCode, kRate125Hz);
    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");

    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return profileCaption(run) == QLatin1String("PROFILE1"); }, 3000));

    // Profile 4 from the menu (keyboard), Apply: the mouse reports at 125 Hz.
    chooseProfileWithKeys(run, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return profileCaption(run) == QLatin1String("PROFILE4"); }, 3000))
        << profileCaption(run).toStdString();
    clickWindow(run, kApply.x(), kApply.y());
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseRate(memory) == int(kRate125Hz); }, 10000));
    EXPECT_TRUE(mouseHoldsProfile(run, memory, 3));

    // Profile 1 again, Apply.
    chooseProfileWithKeys(run, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return profileCaption(run) == QLatin1String("PROFILE1"); }, 3000));
    clickWindow(run, kApply.x(), kApply.y());
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseHoldsProfile(run, memory, 0); }, 10000));
    EXPECT_NE(mouseRate(memory), int(kRate125Hz));

    // Profile 4 bound to xeyes (which never sets _NET_WM_PID), profile 1 chosen again.
    const QString program = QStringLiteral("/usr/bin/xeyes");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "x11-apps is needed";
    bindProfiles(run, {4}, program, 1);
    EXPECT_EQ(profileCaption(run), QStringLiteral("PROFILE1"));

    // Starting the program: the mouse takes profile 4, the caption shows it.
    qsizetype mark = run.logSize();
    QProcess eyes;
    eyes.start(program, {});
    ASSERT_TRUE(eyes.waitForStarted(5000));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("profile switched by program: \"PROFILE4\""), mark))
        << run.log.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseHoldsProfile(run, memory, 3); }, 10000));
    EXPECT_EQ(mouseRate(memory), int(kRate125Hz));
    EXPECT_EQ(profileCaption(run), QStringLiteral("PROFILE4"));
    run.screenshot(QStringLiteral("switched-by-program"));

    // Closing it does not switch back.
    mark = run.logSize();
    eyes.terminate();
    ASSERT_TRUE(eyes.waitForFinished(5000));
    QTest::qWait(1500);
    EXPECT_FALSE(run.log.mid(mark).contains(QStringLiteral("profile switched by program")));
    EXPECT_EQ(profileCaption(run), QStringLiteral("PROFILE4"));
    EXPECT_TRUE(mouseHoldsProfile(run, memory, 3));

    // Profiles 2 and 4 bound to the same program: both switches come in profile order, so the
    // higher one ends active.
    bindProfiles(run, {2}, program, 1);
    mark = run.logSize();
    eyes.start(program, {});
    ASSERT_TRUE(eyes.waitForStarted(5000));
    const qsizetype second = run.waitForLog(QStringLiteral("profile switched by program: \"PROFILE2\""), mark);
    EXPECT_TRUE(second) << run.log.toStdString();
    EXPECT_TRUE(run.waitForLog(QStringLiteral("profile switched by program: \"PROFILE4\""), second))
        << run.log.mid(mark).toStdString();
    QTest::qWait(500);
    EXPECT_EQ(profileCaption(run), QStringLiteral("PROFILE4"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseHoldsProfile(run, memory, 3); }, 10000))
        << run.log.mid(mark).toStdString();
    eyes.terminate();
    eyes.waitForFinished(5000);
}

TEST(ProfilesEndToEnd, ExportProposesTheProfileNameAndRefusesTheProgramsOwnFiles)
{
    ProgramRun run(QStringLiteral("export"));
    run.logRules = QStringLiteral("qtx.shell.debug=true\nqtx.edit.debug=true");
    run.start(1);
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    const QString config = run.configFolder();
    QFile own(config + QStringLiteral("Default1.QTX-K27"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.exists(); }, 5000));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QByteArray ownBefore = own.readAll();
    own.close();

    // Export: the dialog starts in the home folder and proposes the profile's name; Enter takes it,
    // with the extension added.
    auto dialogWindow = [] {
        QString window;
        (void)QTest::qWaitFor([&] { return !(window = windowNamed(QStringLiteral(".*Save.*"))).isEmpty(); }, 5000);
        return window;
    };
    clickWindow(run, kExport.x(), kExport.y());
    QString dialog = dialogWindow();
    ASSERT_FALSE(dialog.isEmpty());
    QTest::qWait(500);
    run.screenshot(QStringLiteral("export-dialog"));
    keys({QStringLiteral("Return")});
    const QString exported = run.homeFolder() + QStringLiteral("PROFILE1.QTX-K27");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(exported); }, 5000));
    ProfileRecord record;
    EXPECT_TRUE(ReadProfileFile(exported.toStdString(), record));
    EXPECT_EQ(record.profileName.text(), u"PROFILE1");

    // Export onto one of the program's own files: the replace question is answered yes, and
    // still nothing is written.
    QTest::qWait(300);
    clickWindow(run, kExport.x(), kExport.y());
    dialog = dialogWindow();
    ASSERT_FALSE(dialog.isEmpty());
    QTest::qWait(500);
    keys({QStringLiteral("ctrl+a")});
    xtool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), own.fileName()});
    keys({QStringLiteral("Return")});
    QTest::qWait(800);
    keys({QStringLiteral("alt+y")});  // "Yes" of the replace question
    EXPECT_TRUE(QTest::qWaitFor([&] { return windowNamed(QStringLiteral(".*Save.*")).isEmpty(); }, 5000));
    QTest::qWait(500);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), ownBefore);
}
