// The autostart entry: a valid desktop entry that starts the program with "Hide", written and
// removed again, with program paths that need quoting.
#include "shell/autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Drives the entry's whole life on disk and then its text alone. The first test points the config
// home at a temporary folder, switches the entry on, reads the file back, has
// desktop-file-validate judge it and switches it off again. The second compares the Exec line for
// four program paths, from one that needs no quotes to one that needs both quotes and escapes.
TEST(AutostartTest, EntryIsWrittenValidAndRemoved)
{
    QTemporaryDir dir;
    // Has to come before AutostartEntryPath(), whose result is expected inside this folder.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString path = AutostartEntryPath();
    EXPECT_EQ(path, dir.path() + QStringLiteral("/autostart/org.qtxk27.Configurator.desktop"));
    EXPECT_FALSE(IsAutostartEnabled(path));

    ASSERT_TRUE(SetAutostart(path, true, QStringLiteral("/usr/bin/qtx-k27")));
    EXPECT_TRUE(IsAutostartEnabled(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nExec=/usr/bin/qtx-k27 Hide\n"));
    file.close();
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    ASSERT_TRUE(SetAutostart(path, false, {}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(SetAutostart(path, false, {}));  // nothing to remove is no failure
}

TEST(AutostartTest, ProgramPathsAreQuotedForExec)
{
    // Two layers of escaping meet here: quoting puts a backslash before $ and ", and the desktop
    // file's string rules double that backslash. A percent sign starts a field code in Exec, so
    // 100% becomes 100%%, without quotes.
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/qtx/qtx-k27", "Exec=/opt/qtx/qtx-k27 Hide"},
        {"/home/a b/qtx-k27", "Exec=\"/home/a b/qtx-k27\" Hide"},
        {"/x/$HOME\"q/qtx-k27", "Exec=\"/x/\\\\$HOME\\\\\"q/qtx-k27\" Hide"},
        {"/x/100%/qtx-k27", "Exec=/x/100%%/qtx-k27 Hide"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(AutostartEntryText(QString::fromUtf8(c.path)).contains(QString::fromUtf8(c.exec) + QLatin1Char('\n')))
            << c.path << "\n" << AutostartEntryText(QString::fromUtf8(c.path)).toStdString();
}
