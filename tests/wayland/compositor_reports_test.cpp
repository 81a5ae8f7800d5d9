// New windows reported by the compositor over a private session bus. KWin itself (kwin_wayland
// --virtual, no screen, no input) runs the script the watcher loads: a foot window opened on it
// is reported with foot's process, and the script is gone once the watcher ends. GNOME Shell
// cannot run here: a stand-in owns its bus name and answers its extension query, and calls the
// program's object as the extension does. A report from any other connection is ignored.
#include "platform/wayland/dbus_window_watchers.h"

#include "gnome_shell_stand_in.h"
#include "kwin_session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Calls the program's report method from connection, without waiting for the answer (the
// program's object answers on this thread).
void reportFrom(QDBusConnection connection, const QVariant& pid)
{
    QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(window_reports::kService),
                                                    QLatin1String(window_reports::kPath),
                                                    QLatin1String(window_reports::kInterface),
                                                    QLatin1String(window_reports::kMethod));
    m << pid;
    connection.send(m);
}

}  // namespace

TEST(CompositorReports, KWinRunsTheScriptAndReportsANewWindowsProcess)
{
    KWinSession session;
    ASSERT_TRUE(session.running) << "kwin-wayland is needed: " << session.kwin.readAll().toStdString();
    PrivateBus& bus = session.bus;
    QDBusConnection program = bus.connect(QStringLiteral("program"));
    QProcess& kwin = session.kwin;

    auto watcher = std::make_unique<KWinScriptWatcher>(program, nullptr, session.runtime.path());
    ASSERT_TRUE(watcher->IsAvailable()) << kwin.readAll().toStdString();
    std::vector<std::int64_t> pids;
    QObject::connect(watcher.get(), &DesktopWindowWatcher::windowCreated, watcher.get(),
                     [&](std::int64_t pid) { pids.push_back(pid); });
    watcher->SetActive(true);

    // A window of a native client (this test program again, see ClientWindow below; foot stops
    // on a screen of no size).
    QProcess client;
    QProcessEnvironment clientEnv = session.clientEnvironment();
    clientEnv.insert(QStringLiteral("QTX_CLIENT_WINDOW"), QStringLiteral("1"));
    client.setProcessEnvironment(clientEnv);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CompositorReports.ClientWindow")});
    ASSERT_TRUE(client.waitForStarted(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pids.empty(); }, 15000))
        << kwin.readAll().toStdString() << client.readAll().toStdString();
    EXPECT_EQ(pids, std::vector<std::int64_t>{client.processId()});

    // Another connection of the same user is not the compositor.
    pids.clear();
    reportFrom(bus.connect(QStringLiteral("intruder")), 4242u);
    QTest::qWait(300);
    EXPECT_TRUE(pids.empty());

    // The script goes with the watcher.
    watcher.reset();
    QDBusMessage loaded = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                                         QStringLiteral("org.kde.kwin.Scripting"),
                                                         QStringLiteral("isScriptLoaded"));
    loaded << QLatin1String(KWinScriptWatcher::kPluginName);
    const QDBusReply<bool> stillLoaded = program.call(loaded);
    ASSERT_TRUE(stillLoaded.isValid()) << stillLoaded.error().message().toStdString();
    EXPECT_FALSE(stillLoaded.value());
    client.kill();
    client.waitForFinished();
}

// The client of the test above, run as a process of its own.
TEST(CompositorReports, ClientWindow)
{
    if (qEnvironmentVariableIsEmpty("QTX_CLIENT_WINDOW"))
        GTEST_SKIP() << "the client of KWinRunsTheScript...";
    QWidget window;
    window.setWindowTitle(QStringLiteral("report probe"));
    window.resize(200, 100);
    window.show();
    QTest::qWait(20000);
}

TEST(CompositorReports, GnomeShellsExtensionReportsAndIsAskedWhetherItIsEnabled)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    ShellStandIn standIn{QLatin1String(GnomeExtensionWatcher::kUuid)};
    QDBusConnection shell = bus.connect(QStringLiteral("shell"));
    ASSERT_TRUE(standIn.Serve(shell));

    GnomeExtensionWatcher watcher(bus.connect(QStringLiteral("program")));
    ASSERT_TRUE(watcher.IsAvailable());
    EXPECT_TRUE(watcher.NeedsEnabling());
    standIn.state = 1;
    EXPECT_FALSE(watcher.NeedsEnabling());

    std::vector<std::int64_t> pids;
    QObject::connect(&watcher, &DesktopWindowWatcher::windowCreated, &watcher,
                     [&](std::int64_t pid) { pids.push_back(pid); });
    reportFrom(shell, 4242u);  // off: nothing
    QTest::qWait(300);
    EXPECT_TRUE(pids.empty());
    watcher.SetActive(true);
    reportFrom(shell, 4242u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pids.empty(); }, 3000));
    EXPECT_EQ(pids, std::vector<std::int64_t>{4242});
    // Not from GNOME Shell, or no pid: nothing.
    pids.clear();
    reportFrom(bus.connect(QStringLiteral("intruder")), 4343u);
    for (const QVariant& bad : {QVariant(-5), QVariant(0u), QVariant(1.5), QVariant(QStringLiteral("4242"))})
        reportFrom(shell, bad);
    QTest::qWait(500);
    EXPECT_TRUE(pids.empty());
}

TEST(CompositorReports, WithoutTheCompositorOnTheBusThereIsNoWatcher)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    EXPECT_FALSE(KWinScriptWatcher(bus.connect(QStringLiteral("program"))).IsAvailable());
    EXPECT_FALSE(GnomeExtensionWatcher(bus.connect(QStringLiteral("program2"))).IsAvailable());
}

