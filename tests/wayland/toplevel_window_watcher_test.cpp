// New windows from the foreign-toplevel protocol inside a private headless sway: a new foot
// window leads through its app_id and desktop entry to /usr/bin/foot, a window open before the
// watcher started is not new, nothing comes while off; desktop entries and their Exec values are
// read safely.
#include "platform/wayland/toplevel_window_watcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void writeEntry(const QString& dir, const QString& name, const QByteArray& text)
{
    QDir().mkpath(dir + QStringLiteral("/applications"));
    QFile f(dir + QStringLiteral("/applications/") + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

}  // namespace

TEST(ToplevelWindowWatcher, ExecValuesNameTheirProgram)
{
    const QString sh = QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath();
    const struct {
        const char* exec;
        QString program;
    } cases[] = {
        {"foot", QStringLiteral("/usr/bin/foot")},
        {"foot --server %U", QStringLiteral("/usr/bin/foot")},
        {"\"/usr/bin/foot\" -e top", QStringLiteral("/usr/bin/foot")},
        {"env LANG=C GDK_BACKEND=wayland foot", QStringLiteral("/usr/bin/foot")},
        {"/bin/sh -c true", sh},  // a link is followed to its program
        {"", QString()},
        {"   ", QString()},
        {"\"/usr/bin/foot", QString()},  // unterminated quote
        {"no-such-program-qtx", QString()},
        {"bin/foot", QString()},  // relative paths name nothing
        {"env A=1", QString()},
        {"/etc/passwd", QString()},  // not a program
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramOfExec(QString::fromUtf8(c.exec)), c.program) << c.exec;
}

TEST(ToplevelWindowWatcher, AppIdsLeadThroughTheirDesktopEntries)
{
    QTemporaryDir data;
    writeEntry(data.path(), QStringLiteral("org.example.Term.desktop"),
               "[Desktop Entry]\nType=Application\nName=Term\nExec=foot --title x\n");
    writeEntry(data.path(), QStringLiteral("other.desktop"),
               "[Desktop Entry]\nType=Application\nStartupWMClass=MyShell\nExec=sh\n");
    writeEntry(data.path(), QStringLiteral("qtx-weblink.desktop"), "[Desktop Entry]\nType=Link\nURL=https://example.org\nExec=foot\n");
    writeEntry(data.path(), QStringLiteral("tryexec.desktop"),
               "[Desktop Entry]\nType=Application\nTryExec=foot\nExec=no-such-launcher %u\n");
    writeEntry(data.path(), QStringLiteral("broken.desktop"), "\xff\xfe[Desktop Entry\nExec=\"foot\n");
    const QStringList dirs{data.path()};
    const QString sh = QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath();
    EXPECT_EQ(ProgramOfAppId(QStringLiteral("org.example.Term"), dirs), QStringLiteral("/usr/bin/foot"));
    EXPECT_EQ(ProgramOfAppId(QStringLiteral("myshell"), dirs), sh);  // by its window class
    EXPECT_EQ(ProgramOfAppId(QStringLiteral("tryexec"), dirs), QStringLiteral("/usr/bin/foot"));
    EXPECT_EQ(ProgramOfAppId(QStringLiteral("qtx-weblink"), dirs), QString());
    EXPECT_EQ(ProgramOfAppId(QStringLiteral("broken"), dirs), QString());
    EXPECT_EQ(ProgramOfAppId(QStringLiteral("foot"), dirs), QStringLiteral("/usr/bin/foot"));  // a program on PATH
    for (const char* bad : {"", " ", "../../usr/bin/foot", "/usr/bin/foot", ".hidden"})
        EXPECT_EQ(ProgramOfAppId(QString::fromUtf8(bad), dirs), QString()) << bad;
}

TEST(ToplevelWindowWatcher, ANewFootWindowNamesFootWhileOn)
{
    QProcess before;
    before.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(before.waitForStarted());
    QTest::qWait(1500);

    ToplevelWindowWatcher watcher;
    ASSERT_TRUE(watcher.IsAvailable());
    QStringList programs;
    QObject::connect(&watcher, &DesktopWindowWatcher::programWindowCreated, &watcher,
                     [&](const QString& program) { programs << program; });
    QProcess off;
    off.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(off.waitForStarted());
    QTest::qWait(1500);
    EXPECT_TRUE(programs.isEmpty());

    watcher.SetActive(true);
    QProcess foot;
    foot.start(QStringLiteral("foot"), {QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(foot.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !programs.isEmpty(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(programs, QStringList{QStringLiteral("/usr/bin/foot")});
    for (QProcess* p : {&before, &off, &foot}) {
        p->kill();
        p->waitForFinished();
    }
}

TEST(ToplevelWindowWatcher, NoCompositorIsUnavailable)
{
    ToplevelWindowWatcher watcher(nullptr, "/nonexistent/wayland-socket");
    EXPECT_FALSE(watcher.IsAvailable());
}
