// Profiles end to end on a private X display: qtx-k27 inside k27-sim, driven with real pointer
// clicks and key presses (xdotool). Profile 4 gets 125 Hz, is applied and left again; the profile
// manager binds it to a program; a window of that program switches the simulated mouse to it.
#include "program_run.h"

#include "formats/k27/profile_files.h"

#include <QApplication>
#include <QDir>
#include <QThread>

#include <functional>
#include <vector>

#include <signal.h>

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

// The stored profile files (Default1-5) as bytes.
std::vector<QByteArray> storedFiles(ProgramRun& run)
{
    std::vector<QByteArray> files;
    for (int i = 0; i < 5; ++i) {
        QFile f(QString::fromStdString(ProfileFilePath(run.configFolder().toStdString(), i).string()));
        files.push_back(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    return files;
}

// Five profiles, PROFILE2 at 125 Hz with lighting of its own, PROFILE1 as the factory made it.
void storeTwoDifferentProfiles(ProgramRun& run, const std::function<void(ProfileStore&)>& more = {})
{
    ProfileStore store(run.configFolder().toStdString());
    store.ResetProfileRecord(-1);
    SettingsBlock& second = store.profile(1).settings;
    second.reportRateCode = kRate125Hz;
    second.lightEffect = 1;
    second.lightColour = {0x10, 0x80, 0x20};
    second.brightness = 0;
    if (more)
        more(store);
    store.PrepareProfilesForWrite();
    ASSERT_TRUE(store.SaveProfiles(-1));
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

// Two different stored profiles, the program started with a mouse keeping its memory in memory,
// and the window shown on PROFILE1.
void startWithTwoProfiles(ProgramRun& run, const QString& memory)
{
    storeTwoDifferentProfiles(run);
    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return profileCaption(run) == QLatin1String("PROFILE1"); }, 3000));
    QTest::qWait(500);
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

TEST(ProfilesEndToEnd, AStatusReportAfterChoosingAnotherProfileStaysInThatProfile)
{
    ProgramRun run(QStringLiteral("status-report"));
    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");
    startWithTwoProfiles(run, memory);
    if (::testing::Test::HasFatalFailure())
        return;
    const std::vector<QByteArray> before = storedFiles(run);

    // PROFILE2 chosen (its preview goes to the mouse), the mouse's DPI button pressed, SAVE.
    chooseProfileWithKeys(run, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return profileCaption(run) == QLatin1String("PROFILE2"); }, 3000));
    QTest::qWait(600);
    run.send(QStringLiteral("dpi 0"));
    QTest::qWait(600);
    run.screenshot(QStringLiteral("profile2-after-dpi-button"));
    clickWindow(run, kApply.x(), kApply.y());
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseHoldsProfile(run, memory, 1); }, 10000))
        << run.log.toStdString();

    // PROFILE1's stored bytes are as before; PROFILE2 keeps its own settings, with the stage the
    // button chose (the factory's stage 3 is followed by stage 4).
    const std::vector<QByteArray> after = storedFiles(run);
    EXPECT_EQ(after[0], before[0]);
    ProfileRecord second;
    ASSERT_TRUE(ReadProfileFile(ProfileFilePath(run.configFolder().toStdString(), 1), second));
    EXPECT_EQ(second.settings.reportRateCode, kRate125Hz);
    EXPECT_EQ(second.settings.lightColour, (std::array<std::uint8_t, 3>{0x10, 0x80, 0x20}));
    EXPECT_EQ(second.settings.activeDpiStage, 3);
}

TEST(ProfilesEndToEnd, AnApplyThatLosesItsAcknowledgementChangesNoStoredProfileAndSaysSo)
{
    ProgramRun run(QStringLiteral("lost-ack"));
    run.logRules = QStringLiteral("qtx.shell.debug=true\nqtx.hint.debug=true\nqtx.k27.info=true");
    storeTwoDifferentProfiles(run);
    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");
    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return profileCaption(run) == QLatin1String("PROFILE1"); }, 3000));

    // PROFILE2 chosen and applied while the mouse drops the acknowledgement of the write command.
    chooseProfileWithKeys(run, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return profileCaption(run) == QLatin1String("PROFILE2"); }, 3000));
    QTest::qWait(500);
    run.send(QStringLiteral("fault 0 drop-acks=1"));
    QTest::qWait(200);
    qsizetype mark = run.logSize();
    clickWindow(run, kApply.x(), kApply.y());
    ASSERT_TRUE(run.waitForLog(QStringLiteral("message shown: \"The settings could not be written to the mouse"),
                               mark, 15000))
        << run.log.mid(mark).toStdString();
    run.screenshot(QStringLiteral("apply-not-reached"));
    const std::vector<QByteArray> saved = storedFiles(run);
    QTest::qWait(300);
    clickWindow(run, 480, 428);  // the message window's Ok
    QTest::qWait(300);
    EXPECT_EQ(ProfileStore(run.configFolder().toStdString()).ReadActiveProfileIndex(), 0);

    // The cable pulled and plugged in again: no stored profile changes, the mouse holds PROFILE1.
    mark = run.logSize();
    run.send(QStringLiteral("replug 0"));
    ASSERT_TRUE(run.waitForLog(QStringLiteral("device change: arrived true"), mark, 15000)) << run.log.mid(mark).toStdString();
    QTest::qWait(1500);
    EXPECT_EQ(storedFiles(run), saved);
    EXPECT_TRUE(mouseHoldsProfile(run, memory, 0));
    ProfileRecord second;
    ASSERT_TRUE(ReadProfileFile(ProfileFilePath(run.configFolder().toStdString(), 1), second));
    EXPECT_EQ(second.settings.reportRateCode, kRate125Hz);
}

TEST(ProfilesEndToEnd, AProgramStartedThroughALinkRightAfterTheStartSwitchesWithoutAClick)
{
    ProgramRun run(QStringLiteral("link-at-start"));
    const QString program = QStringLiteral("/usr/bin/xeyes");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "x11-apps is needed";
    // PROFILE4 bound to a link to the program (as the names in /usr/bin often are).
    const QString link = run.dir.path() + QStringLiteral("/eyes");
    ASSERT_TRUE(QFile::link(program, link));
    storeTwoDifferentProfiles(run, [&](ProfileStore& store) {
        store.profile(3).settings.reportRateCode = kRate125Hz;
        store.profile(3).programPath.setText(link.toStdU16String());
    });
    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");
    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    QTest::qWait(500);

    const qsizetype mark = run.logSize();
    QProcess eyes;
    eyes.start(link, {});
    ASSERT_TRUE(eyes.waitForStarted(5000));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("profile switched by program: \"PROFILE4\""), mark))
        << run.log.mid(mark).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseHoldsProfile(run, memory, 3); }, 10000));
    run.screenshot(QStringLiteral("switched-at-start"));

    // Pulled and plugged in again: switching is still on.
    eyes.terminate();
    eyes.waitForFinished(5000);
    chooseProfileWithKeys(run, 0);
    clickWindow(run, kApply.x(), kApply.y());
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseHoldsProfile(run, memory, 0); }, 10000));
    qsizetype replug = run.logSize();
    run.send(QStringLiteral("replug 0"));
    ASSERT_TRUE(run.waitForLog(QStringLiteral("device change: arrived true"), replug, 15000));
    QTest::qWait(800);
    replug = run.logSize();
    eyes.start(link, {});
    ASSERT_TRUE(eyes.waitForStarted(5000));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("profile switched by program: \"PROFILE4\""), replug))
        << run.log.mid(replug).toStdString();
    eyes.terminate();
    eyes.waitForFinished(5000);
}

namespace {

// The processes whose parent is `parent`.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces, the fields after it do not.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children << pid;
    }
    return children;
}

}  // namespace

TEST(ProfilesEndToEnd, AProgramKilledDuringAnApplyFindsItsStoredProfilesAsSavedAtTheNextStart)
{
    ProgramRun run(QStringLiteral("killed-in-apply"));
    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");
    startWithTwoProfiles(run, memory);
    if (::testing::Test::HasFatalFailure())
        return;

    // PROFILE2 chosen and applied to a slow mouse; the program is killed while the mouse is written.
    chooseProfileWithKeys(run, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return profileCaption(run) == QLatin1String("PROFILE2"); }, 3000));
    QTest::qWait(500);
    run.send(QStringLiteral("fault 0 latency=150"));
    QTest::qWait(200);
    const QList<qint64> program = childrenOf(run.process.processId());
    ASSERT_EQ(program.size(), 1);
    qsizetype mark = run.logSize();
    clickWindow(run, kApply.x(), kApply.y());
    ASSERT_TRUE(run.waitForLog(QStringLiteral("busy: locked"), mark, 5000)) << run.log.mid(mark).toStdString();
    QTest::qWait(500);
    ASSERT_EQ(::kill(static_cast<pid_t>(program[0]), SIGKILL), 0);
    ASSERT_TRUE(run.process.waitForFinished(10000));
    EXPECT_NE(mouseSettings(memory).left(SettingsBlock::kChecksummedBytes), storedSettings(run, 0))
        << "the kill came after the write";
    const std::vector<QByteArray> saved = storedFiles(run);

    // The next start: the stored profiles are as they were, and the mouse holds PROFILE1 again.
    mark = run.logSize();
    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"), mark)) << run.log.mid(mark).toStdString();
    QTest::qWait(1500);
    const std::vector<QByteArray> after = storedFiles(run);
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_TRUE(after[i] == saved[i]) << "PROFILE" << i + 1 << " changed";
    EXPECT_TRUE(mouseHoldsProfile(run, memory, 0));
}
