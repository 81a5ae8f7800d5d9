#include "shell/autostart.h"

#include "platform/files/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char kDesktopId[] = "org.qtxk27.Configurator.desktop";

// A program path as one argument of Exec: quoted when it holds a reserved character, with ", `, $
// and \ escaped inside the quotes; then the backslashes doubled once more for the string value.
QString execArgument(const QString& path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (QChar c : path)
        quote = quote || reserved.contains(c);
    QString out;
    if (quote) {
        out += QLatin1Char('"');
        for (QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    } else {
        out = path;
    }
    // This has to follow the quoting, because the escape backslashes are doubled too: /opt/a$b
    // becomes "/opt/a\$b" above and "/opt/a\\$b" here.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A literal percent sign is written twice (field codes start with one).
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return out;
}

}  // namespace

QString AutostartEntryPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated like an unset one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/") + QLatin1String(kDesktopId);
}

QString AutostartEntryText(const QString& executable)
{
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=QTX-K27\n"
               "Comment=Waits in the tray for the QTX-K27 mouse\n"
               "Exec=%1 Hide\n"
               "Icon=qtx-k27\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executable));
}

bool IsAutostartEnabled(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The whole trimmed line must match; an entry without such a line counts as on.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed() == "Hidden=true")
            return false;
    }
    return true;
}

bool SetAutostart(const QString& path, bool on, const QString& executable)
{
    if (!on)
        return !QFileInfo::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray text = AutostartEntryText(executable).toUtf8();
    return WriteFileAtomically(QFile::encodeName(path).toStdString(),
                               std::span(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                         static_cast<std::size_t>(text.size())));
}

int RemoveAutostartLeftovers(const QString& path)
{
    const QFileInfo entry(path);
    return RemoveLeftoverTemporaries(QFile::encodeName(entry.absolutePath()).toStdString(),
                                     QFile::encodeName(entry.fileName()).toStdString());
}
