// A profile bound by qtx-k27ctl switches the program: the tool names profile 4 and binds it to a
// program before qtx-k27 starts; a window of that program makes the simulated mouse take it (the
// first arrival's busy mode used to leave the window watcher off until an editor was opened).
#include "program_run.h"

#include "formats/k27/profile_files.h"

#include <QFileInfo>

namespace {

constexpr std::uint8_t kRate125Hz = 8;

int mouseRate(const QString& memoryFile)
{
    QFile f(memoryFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray settings = f.read(1);
    return settings.isEmpty() ? -1 : std::uint8_t(settings[0]);
}

}  // namespace

TEST(CtlBindEndToEnd, AProfileBoundByTheToolSwitchesTheProgram)
{
    ProgramRun run(QStringLiteral("ctl-bind"));
    ProfileStore store(run.configFolder().toStdString());
    store.ResetProfileRecord(-1);
    store.profile(3).settings.reportRateCode = kRate125Hz;
    store.PrepareProfilesForWrite();
    ASSERT_TRUE(store.SaveProfiles(-1));

    // The tool beside the program uses its configuration folder.
    const QString ctl = run.folder + QStringLiteral("qtx-k27ctl");
    ASSERT_TRUE(QFile::copy(buildDir() + QStringLiteral("/bin/qtx-k27ctl"), ctl));
    const QString program = QStringLiteral("/usr/bin/xeyes");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << "x11-apps is needed";
    for (const QStringList& args : {QStringList{QStringLiteral("profile"), QStringLiteral("name"), QStringLiteral("4"), QStringLiteral("Eyes")},
                                    QStringList{QStringLiteral("profile"), QStringLiteral("bind"), QStringLiteral("4"), program}}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.dir.path());
        p.setProcessEnvironment(env);
        p.start(ctl, args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");
    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    QTest::qWait(500);
    EXPECT_NE(mouseRate(memory), int(kRate125Hz));

    const qsizetype mark = run.logSize();
    QProcess eyes;
    eyes.start(program, {});
    ASSERT_TRUE(eyes.waitForStarted(5000));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("profile switched by program: \"PROFILE4\""), mark)) << run.log.toStdString();
    // The switch's Apply wrote the profiles again: the name and the binding the tool gave stay.
    ProfileRecord stored;
    ASSERT_TRUE(ReadProfileFile(ProfileFilePath(run.configFolder().toStdString(), 3), stored));
    EXPECT_EQ(std::u16string(stored.profileName.text()), u"Eyes");
    EXPECT_EQ(std::u16string(stored.programPath.text()), program.toStdU16String());
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseRate(memory) == int(kRate125Hz); }, 10000));
    run.screenshot(QStringLiteral("switched"));
    eyes.terminate();
    eyes.waitForFinished(5000);
}
