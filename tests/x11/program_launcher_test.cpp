// Launching a program by its path: started directly with no shell, whatever its name holds.
#include "platform/x11/program_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

bool waitForFile(const QString& path)
{
    // Waits at most 200 * 10 ms, about two seconds; the check after the loop also counts a file
    // that appeared during the last sleep.
    for (int i = 0; i < 200 && !QFile::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return QFile::exists(path);
}

QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body);
    // Linux refuses to execute a file that is still open for writing, so the script is closed
    // before anyone launches it.
    script.close();
    // The execute permission is what sets this script apart from the plain document in the other
    // test.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

}  // namespace

TEST(ProgramLauncher, StartsTheProgramItselfInItsFolderWithoutAShell)
{
    QTemporaryDir dir;
    // A name a shell would split into two commands.
    const QString path = writeScript(dir, QStringLiteral("run me; touch injected"),
                                     "pwd > started.txt\n");
    // The script writes to a relative path, so started.txt turns up in `dir` only if the program
    // was started in its own folder.
    EXPECT_EQ(ClassifyLaunchPath(path), LaunchKind::Executable);
    ASSERT_TRUE(LaunchProgram(path));
    ASSERT_TRUE(waitForFile(dir.filePath(QStringLiteral("started.txt"))));
    QFile out(dir.filePath(QStringLiteral("started.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Both sides are made canonical because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(QString::fromUtf8(out.readAll().trimmed())).canonicalPath(),
              QDir(dir.path()).canonicalPath());
    // A shell could have run the second command in the script's folder or in the test's own, so
    // both are checked.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("injected"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("injected")));
}

TEST(ProgramLauncher, WhatIsNotAnExecutableGoesToTheDesktopOrNowhere)
{
    QTemporaryDir dir;
    QFile document(dir.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.close();
    const struct {
        QString path;
        LaunchKind kind;
    } cases[] = {
        {QString(), LaunchKind::None},
        {QStringLiteral("   "), LaunchKind::None},
        {dir.filePath(QStringLiteral("missing")), LaunchKind::None},
        {document.fileName(), LaunchKind::Open},
        {dir.path(), LaunchKind::Open},
        {QStringLiteral("https://example.org/a?b=c"), LaunchKind::Open},
        {QStringLiteral("file:///etc/passwd"), LaunchKind::None},
        // A bare name is a program in PATH, or nothing.
        {QStringLiteral("sh"), LaunchKind::Executable},
        {QStringLiteral("no-such-program-qtx"), LaunchKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyLaunchPath(c.path), c.kind) << c.path.toStdString();
    EXPECT_FALSE(LaunchProgram(dir.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(ResolveLaunchPath(QStringLiteral("sh")),
              QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sh"))).absoluteFilePath());
    EXPECT_EQ(ResolveLaunchPath(QStringLiteral("https://example.org/a?b=c")), QStringLiteral("https://example.org/a?b=c"));
    EXPECT_EQ(ResolveLaunchPath(document.fileName()), QFileInfo(document.fileName()).absoluteFilePath());
}

TEST(ProgramLauncher, StartsAProgramFoundInPath)
{
    QTemporaryDir dir;
    writeScript(dir, QStringLiteral("qtx-path-tool"), "pwd > started.txt\n");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit() + ':' + oldPath);
    EXPECT_EQ(ClassifyLaunchPath(QStringLiteral("qtx-path-tool")), LaunchKind::Executable);
    EXPECT_TRUE(LaunchProgram(QStringLiteral("qtx-path-tool")));
    qputenv("PATH", oldPath);
    EXPECT_TRUE(waitForFile(dir.filePath(QStringLiteral("started.txt"))));
}

// The desktop's opener is asked, and what it says is told: an opener that finds no program for
// the address (xdg-open's exit status 3), none at all, and one that opens it.
TEST(ProgramLauncher, OpenWithDesktopTellsWhetherTheOpenerOpenedIt)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    const QByteArray oldPath = qgetenv("PATH");
    auto openWith = [&](const QByteArray& openerBody) {
        QFile::remove(dir.filePath(QStringLiteral("xdg-open")));
        if (!openerBody.isNull())
            writeScript(dir, QStringLiteral("xdg-open"), openerBody);
        // Only the test's folder: a real opener elsewhere in PATH is not asked.
        qputenv("PATH", dir.path().toLocal8Bit());
        std::optional<bool> told;
        int calls = 0;
        OpenWithDesktop(QUrl(QStringLiteral("https://example.org/manual")), [&](bool opened) {
            told = opened;
            ++calls;
        });
        for (int i = 0; i < 500 && !told; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        qputenv("PATH", oldPath);
        EXPECT_EQ(calls, 1);
        return told;
    };
    EXPECT_EQ(openWith("exit 3\n"), std::optional<bool>(false));
    EXPECT_EQ(openWith(QByteArray()), std::optional<bool>(false));
    EXPECT_EQ(openWith("echo \"$1\" > '" + dir.filePath(QStringLiteral("asked")).toLocal8Bit() + "'\n"),
              std::optional<bool>(true));
    QFile asked(dir.filePath(QStringLiteral("asked")));
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    EXPECT_EQ(asked.readAll().trimmed(), QByteArray("https://example.org/manual"));
}

// A browser the opener leaves running keeps writing to its output after the opener has ended
// (and after the program has quit): that output must not go to a pipe nobody reads any more.
TEST(ProgramLauncher, WhatTheOpenerLeavesRunningOutlivesItsOutput)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    const QByteArray mark = dir.filePath(QStringLiteral("lived")).toLocal8Bit();
    writeScript(dir, QStringLiteral("xdg-open"),
                "( /bin/sleep 0.3; if echo warning && echo warning >&2; then echo yes > '" + mark + "'; fi ) &\n"
                "exit 0\n");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit());
    std::optional<bool> told;
    OpenWithDesktop(QUrl(QStringLiteral("https://example.org/manual")), [&](bool opened) { told = opened; });
    for (int i = 0; i < 500 && !told; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    qputenv("PATH", oldPath);
    EXPECT_EQ(told, std::optional<bool>(true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitForFile(QString::fromLocal8Bit(mark)));
}
