// Typing through KWin's fake input in a real KWin (kwin_wayland --virtual, on a private bus; the
// test grants the interface as KWin grants it to the program's desktop entry): a text arrives in
// the focused window of another client as typed, Shift for capitals and signs; a character that
// KWin's keymap lacks is left out and counted.
#include "platform/wayland/fake_input_typer.h"

#include "kwin_session.h"

#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeFile(const QString& path, const QString& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
}

}  // namespace

// The window that receives the text, run as a process of its own by the test below.
TEST(FakeInputTyper, TypingProbe)
{
    const QString out = qEnvironmentVariable("QTX_TYPING_PROBE");
    if (out.isEmpty())
        GTEST_SKIP() << "the client of ATextArrivesInTheFocusedWindow";
    QLineEdit probe;
    probe.setWindowTitle(QStringLiteral("typing probe"));
    probe.resize(300, 40);
    QObject::connect(&probe, &QLineEdit::textChanged, &probe, [&](const QString& text) { writeFile(out + QStringLiteral(".tmp"), text); QFile::remove(out); QFile::rename(out + QStringLiteral(".tmp"), out); });
    probe.show();
    (void)QTest::qWaitFor([&] { return probe.isActiveWindow(); }, 10000);
    writeFile(out, QString());  // focused: the typing may begin
    QTest::qWait(30000);
}

TEST(FakeInputTyper, ATextArrivesInTheFocusedWindow)
{
    if (!qEnvironmentVariableIsEmpty("QTX_TYPING_PROBE"))
        GTEST_SKIP();
    KWinSession session({QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS=1")});
    ASSERT_TRUE(session.running) << "kwin-wayland is needed: " << session.kwin.readAll().toStdString();
    const QString out = session.runtime.filePath(QStringLiteral("typed"));
    QProcess client;
    QProcessEnvironment env = session.clientEnvironment();
    env.insert(QStringLiteral("QTX_TYPING_PROBE"), out);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FakeInputTyper.TypingProbe")});
    ASSERT_TRUE(client.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 15000))
        << client.readAll().toStdString() << session.kwin.readAll().toStdString();

    FakeInputTyper typer(session.socket().toUtf8().constData());
    ASSERT_TRUE(typer.available()) << session.kwin.readAll().toStdString();
    const std::u16string text = u"Hello, World 42! (a_b)";
    EXPECT_TRUE(typer.TypeText(text));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(out) == QString::fromStdU16String(text); }, 5000))
        << readFile(out).toStdString();

    // KWin's keymap (US) has no ä: it is left out, the rest arrives.
    EXPECT_FALSE(typer.TypeText(u"xäy"));
    EXPECT_EQ(typer.droppedCharacters(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(out) == QString::fromStdU16String(text + u"xy"); }, 5000))
        << readFile(out).toStdString();
    client.kill();
    client.waitForFinished();
}

TEST(FakeInputTyper, NoCompositorIsUnavailable)
{
    FakeInputTyper typer("/nonexistent/wayland-socket");
    EXPECT_FALSE(typer.available());
    EXPECT_FALSE(typer.TypeText(u"lost"));
}
