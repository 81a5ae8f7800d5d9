// The program native on Wayland, end to end: qtx-k27 inside k27-sim as a client of a private
// headless sway. A profile bound to foot (a native Wayland terminal) switches the simulated mouse
// when foot opens, found through sway's window events; a mouse key's text arrives in foot exactly
// (umlauts and signs included: foot's shell writes what it reads to a file), typed through the
// compositor's virtual keyboard; the status line says what works here.
#include "program_run.h"

#include "formats/k27/profile_files.h"
#include "platform/wayland/virtual_keyboard_typer.h"

#include <QFileInfo>

namespace {

constexpr std::uint8_t kRate125Hz = 8;

int mouseRate(const QString& memoryFile)
{
    QFile f(memoryFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray settings = f.read(sizeof(SettingsBlock));
    return settings.isEmpty() ? -1 : std::uint8_t(settings[0]);
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The program as a native Wayland client of the session the test runs in (its own runtime
// folder holds no compositor socket: the socket is named by its full path).
void nativeOnWayland(ProgramRun& run)
{
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + qEnvironmentVariable("WAYLAND_DISPLAY");
    run.environment << QStringLiteral("QT_QPA_PLATFORM=wayland") << QStringLiteral("WAYLAND_DISPLAY=") + socket;
}

}  // namespace

TEST(WaylandEndToEnd, AFootWindowSwitchesTheProfileAndAMouseKeyTypesIntoFoot)
{
    const QString foot = QStringLiteral("/usr/bin/foot");
    ASSERT_TRUE(QFileInfo(foot).isExecutable()) << "foot is needed";
    // The seat's keyboard: headless sway has none, and a terminal takes up a keyboard that comes
    // later only after a while.
    VirtualKeyboardTyper seatKeyboard;
    ASSERT_TRUE(seatKeyboard.available());

    ProgramRun run(QStringLiteral("wayland"));
    run.logRules = QStringLiteral("qtx.shell.debug=true\nqtx.watcher*.debug=true\nqtx.typing*.debug=true");
    nativeOnWayland(run);
    const std::u16string text = u"Grüße aus Köln: Wörld ✓ 42 € ÄÖÜ ß\n";
    ProfileStore store(run.configFolder().toStdString());
    store.ResetProfileRecord(-1);
    store.profile(3).settings.reportRateCode = kRate125Hz;
    store.profile(3).programPath.setText(foot.toStdU16String());
    for (ProfileRecord& profile : store.profiles())
        profile.texts[3].setText(text);
    store.PrepareProfilesForWrite();
    ASSERT_TRUE(store.SaveProfiles(-1));
    const QString memory = run.dir.path() + QStringLiteral("/mouse-memory");

    run.start(1, {QStringLiteral("--memory-file"), memory});
    ASSERT_TRUE(run.waitForLog(QStringLiteral("main window opened"))) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("new windows from \"sway IPC\""))) << run.log.toStdString();
    EXPECT_TRUE(run.waitForLog(QStringLiteral("status: .*\\| Wayland \\(sway\\): ")))
        << run.log.toStdString();
    // (The simulated mouse keeps its memory file from its first write on.)
    EXPECT_NE(mouseRate(memory), int(kRate125Hz));

    // foot opens: the mouse takes profile 4.
    const QString typed = run.dir.path() + QStringLiteral("/typed");
    qsizetype mark = run.logSize();
    QProcess terminal;
    terminal.start(foot, {QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("stty -echo; exec cat > '%1'").arg(typed)});
    ASSERT_TRUE(terminal.waitForStarted(5000));
    EXPECT_TRUE(run.waitForLog(QStringLiteral("profile switched by program: \"PROFILE4\""), mark))
        << run.log.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseRate(memory) == int(kRate125Hz); }, 10000));

    // The mouse's key: its text arrives in foot, which has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(typed); }, 10000));
    QTest::qWait(300);
    mark = run.logSize();
    run.send(QStringLiteral("key 0 0xC3"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(typed) == QString::fromStdU16String(text); }, 10000))
        << readFile(typed).toStdString() << "\n" << run.log.mid(mark).toStdString();
    EXPECT_FALSE(run.log.mid(mark).contains(QStringLiteral("not typed in full")));
    terminal.kill();
    terminal.waitForFinished();
}
