// A mouse whose hidraw node the user may not open: the program says so in its status display, its
// tray tooltip and its log, naming the node and the udev rule, and logs it once, not at every
// device change.
#include "desktop_run.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(AccessE2eTest, NodeWithoutAccessIsNamedOnce)
{
    DesktopRun run;
    const QString control = run.dir.path() + QStringLiteral("/control");
    run.start(desktopBuildDir() + QStringLiteral("/bin/k27-sim"),
              {QStringLiteral("--no-stdin"), QStringLiteral("--quiet"), QStringLiteral("--deny-open"),
               QStringLiteral("--control"), control, QStringLiteral("--"), run.program()});
    const QString status = QStringLiteral("status: .*No access to (/dev/hidraw\\d+): install the udev rule 70-qtx-k27\\.rules");
    ASSERT_TRUE(run.waitForLog(status)) << run.log.toStdString();
    const QString node = QRegularExpression(status).match(run.log).captured(1);
    EXPECT_TRUE(run.waitForLog(QStringLiteral("tray tooltip: .*\nNo access to ") + node)) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("mouse found but not usable: cannot open ") + node
                                 + QStringLiteral(": Permission denied; install the udev rule 70-qtx-k27.rules")))
        << run.log.toStdString();
    // The window stays closed: there is no mouse to configure.
    EXPECT_FALSE(run.log.contains(QStringLiteral("main window opened")));

    // More device changes (a second mouse, also without access): the first node is not logged
    // again, the second once.
    std::ofstream(control.toStdString()) << "add\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.count(QStringLiteral("open failed")) >= 2; }, 10000)) << run.log.toStdString();
    QTest::qWait(500);
    EXPECT_EQ(run.count(QStringLiteral("open failed: cannot open ") + node + QLatin1Char(':')), 1) << run.log.toStdString();
    EXPECT_EQ(run.count(QStringLiteral("open failed")), 2) << run.log.toStdString();
    EXPECT_EQ(run.count(QStringLiteral("mouse found but not usable")), 1) << run.log.toStdString();
    std::ofstream(control.toStdString()) << "quit\n";
    run.process.waitForFinished(10000);
}
