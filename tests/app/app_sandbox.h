// A private copy of the program folder for process tests: the executable in bin/ (its config/
// appears beside it, skins and icons are links to the build's), a 0700 runtime folder of its own for the instance socket, and its own XDG
// configuration home, so tests never share state with each other or with a real session.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>
#include <vector>

class AppSandbox {
public:
    AppSandbox();
    ~AppSandbox();

    struct Instance {
        std::unique_ptr<QProcess> process;
        QString logPath;
        QString log() const;
        bool running() const { return process->state() != QProcess::NotRunning; }
    };

    // Starts the program with `arguments`; stdout and stderr go to a log file of its own.
    Instance& start(const QStringList& arguments);
    // Waits until `instance` has started and listens for a second start; false if it ended or the
    // wait timed out.
    bool waitListening(Instance& instance, int timeoutMs = 15000);
    // Runs the program to its end; returns its exit code, or -1 when it did not end in time.
    int run(const QStringList& arguments, int timeoutMs, QString* log = nullptr);

    QString root() const { return dir.path(); }
    QString bin() const { return dir.path() + "/bin/"; }
    QString config() const { return bin() + "config/"; }
    QString runtime() const { return runtimeFolder; }
    QString socketPath() const { return runtime() + "QTX K27 Gaming Software Semaphore"; }
    QProcessEnvironment environment() const;

    // From now on the program runs as user `uid` (needs root and setpriv), who owns the sandbox,
    // without XDG_RUNTIME_DIR: its runtime folder is then /tmp/qtx-k27-<uid>/.
    void runAs(unsigned uid);

    void writeConfigFiles(const QStringList& names);
    QStringList configEntries() const;

private:
    QTemporaryDir dir;
    QString runtimeFolder;
    int user = -1;
    std::vector<std::unique_ptr<Instance>> instances;
    int logCount = 0;
};

// Path of a helper built beside the tests.
QString BuildPath(const QString& relative);
// True when `text` appears in the log within `timeoutMs`.
bool WaitForLog(const AppSandbox::Instance& instance, const QString& text, int timeoutMs = 5000);

// Readable test output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
