// The program under test, end to end: qtx-k27, unchanged, in a folder of its own inside k27-sim on
// a private X display, with k27-sim's control channel, the program's log, its main window through
// the X server, clicks as a user makes them, and screenshots in <build>/e2e-shell/.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

inline QString buildDir() { return QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")); }

// The main window's title as a pattern: its own title (WM_NAME), followed by the product's
// name in _NET_WM_NAME.
inline constexpr char kWindowTitlePattern[] = "^K27 Gaming Mouse( .+ QTX-K27)?$";

// Runs an X tool and returns its trimmed output.
inline QString xtool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The program in a folder of its own (skins and icons beside it, config/ created there), run
// inside k27-sim.
class ProgramRun {
public:
    explicit ProgramRun(const QString& name) : name(name)
    {
        const QString bin = buildDir() + QStringLiteral("/bin/");
        folder = dir.path() + QStringLiteral("/prog/");
        QDir().mkpath(folder + QStringLiteral("config"));
        QFile::copy(bin + QStringLiteral("qtx-k27"), folder + QStringLiteral("qtx-k27"));
        QFile::link(bin + QStringLiteral("skins"), folder + QStringLiteral("skins"));
        for (const char* icon : {"Icon.ico", "IconUnplug.ico"})
            QFile::copy(bin + QLatin1String(icon), folder + QLatin1String(icon));
        control = dir.path() + QStringLiteral("/control");
    }

    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            send("quit");
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }

    QString configFolder() const { return folder + QStringLiteral("config/"); }
    // The program's home folder (where its file dialogs start).
    QString homeFolder() const { return dir.path() + QStringLiteral("/home/"); }

    void start(int mice, const QStringList& simOptions = {}, const QStringList& programArgs = {})
    {
        QStringList args{QStringLiteral("--no-stdin"), QStringLiteral("--quiet"),
                         QStringLiteral("--control"), control, QStringLiteral("-n"), QString::number(mice)};
        args << simOptions << QStringLiteral("--") << folder + QStringLiteral("qtx-k27") << programArgs;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), logRules);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        // A home of its own: what the program's file dialogs write stays in the test's folder.
        QDir().mkpath(homeFolder());
        env.insert(QStringLiteral("HOME"), homeFolder());
        // A runtime folder of its own: another instance on the machine must not be taken for this
        // program's first start.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        // The profile's pointer settings go to this X display only, never to the user's desktop
        // settings store.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(buildDir() + QStringLiteral("/bin/k27-sim"), args);
        ASSERT_TRUE(process.waitForStarted(5000));
        ASSERT_TRUE(waitForLog(QStringLiteral("device change:"))) << log.toStdString();
    }

    void send(const QString& line)
    {
        std::ofstream(control.toStdString()) << line.toStdString() << '\n';
    }

    // Waits until the log, from `from` on, has a line matching pattern; returns its position + 1.
    qsizetype waitForLog(const QString& pattern, qsizetype from = 0, int ms = 10000)
    {
        const QRegularExpression re(pattern);
        qsizetype found = -1;
        (void)QTest::qWaitFor([&] {
            readLog();
            const QRegularExpressionMatch m = re.match(log, from);
            if (m.hasMatch())
                found = m.capturedEnd();
            return found >= 0;
        }, ms);
        return found < 0 ? 0 : found;
    }
    // The last status line of the log.
    QString lastStatus()
    {
        readLog();
        const qsizetype at = log.lastIndexOf(QStringLiteral("status: "));
        return at < 0 ? QString() : log.mid(at + 8, log.indexOf(QLatin1Char('\n'), at) - at - 8);
    }
    // The size of the log with everything the program has written so far: a mark taken after an
    // effect of the program (a file it started a program to write) lies behind the lines it
    // logged before.
    qsizetype logSize()
    {
        readLog();
        return log.size();
    }
    // Takes all the program's output that is in the pipe, not only what the event loop has read.
    void readLog()
    {
        while (process.waitForReadyRead(0)) {
        }
        log += QString::fromLocal8Bit(process.readAll());
    }

    // The program's main window, when it is mapped.
    QString visibleWindow()
    {
        return xtool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QString::fromLatin1(kWindowTitlePattern)})
            .section(QLatin1Char('\n'), 0, 0);
    }
    bool windowShownAndFocused()
    {
        const QString window = visibleWindow();
        return !window.isEmpty() && xtool({QStringLiteral("getwindowfocus")}) == window;
    }

    void screenshot(const QString& state)
    {
        QTest::qWait(300);  // let the window draw
        const QString out = buildDir() + QLatin1Char('/') + screenshotFolder + QLatin1Char('/');
        QDir().mkpath(out);
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + name + QLatin1Char('-') + state +
                                                             QStringLiteral(".png"));
    }

    QString name;
    QString logRules = QStringLiteral("qtx.shell.debug=true");  // the program's log lines
    QStringList environment;  // more "NAME=value" settings for k27-sim and the program
    QString screenshotFolder = QStringLiteral("e2e-shell");  // below the build folder
    QTemporaryDir dir;
    QString folder;
    QString control;
    QProcess process;
    QString log;
};

// The window state after a change, once the program has had time to settle.
inline bool staysHidden(ProgramRun& run, int ms = 1500)
{
    QTest::qWait(ms);
    return run.visibleWindow().isEmpty();
}

// The first mapped window whose name matches the pattern, or empty.
inline QString visibleWindowNamed(const QString& pattern)
{
    return xtool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .section(QLatin1Char('\n'), 0, 0);
}

// Gives a window the input focus, as a window manager does on a click (without one, nothing
// gives it back after another top-level window had it; the skins take clicks only in the active
// window), and lets the program see it.
inline void focusWindow(const QString& window)
{
    if (window.isEmpty())
        return;
    xtool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QTest::qWait(300);
}

// Clicks a point of a window (window coordinates) with the real pointer, as the user would.
inline void clickAt(const QString& window, int x, int y)
{
    ASSERT_FALSE(window.isEmpty());
    xtool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
           QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

// Clicks a point of the main window.
inline void clickWindow(ProgramRun& run, int x, int y)
{
    clickAt(run.visibleWindow(), x, y);
}

// A second start of the program: it asks the running one to show its window.
inline void startSecondInstance(ProgramRun& run)
{
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run.dir.path());
    second.setProcessEnvironment(env);
    second.start(run.folder + QStringLiteral("qtx-k27"), {});
    ASSERT_TRUE(second.waitForFinished(10000));
}
