#include "platform/pointer/kde_config.h"

#include "platform/files/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr std::size_t kMaxConfigBytes = 1u << 20;

bool writableName(const QString& name)
{
    return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('\\') || c.unicode() < 0x20;
    });
}

QString headerOf(const QStringList& groups)
{
    QString header;
    for (const QString& g : groups)
        header += QLatin1Char('[') + g + QLatin1Char(']');
    return header;
}

// The file's lines; nothing when it exists but cannot be read as a configuration file.
std::optional<QStringList> readLines(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QStringList();
    const auto bytes = ReadFileBytes(std::filesystem::path(QFile::encodeName(path).toStdString()), kMaxConfigBytes);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool isEntry(const QString& line, const QString& key)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq > 0 && line.left(eq).trimmed() == key;
}

// The first line of the group's body and the line after it ([begin, end)); begin < 0 when missing.
std::pair<qsizetype, qsizetype> groupRange(const QStringList& lines, const QString& header)
{
    qsizetype begin = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (begin < 0) {
            if (line == header)
                begin = i + 1;
        } else if (line.startsWith(QLatin1Char('['))) {
            return {begin, i};
        }
    }
    return {begin, lines.size()};
}

}  // namespace

bool SetKdeConfigEntry(const QString& path, const QStringList& groups, const QString& key, const QString& value)
{
    if (groups.isEmpty() || !std::all_of(groups.begin(), groups.end(), writableName) || !writableName(key) ||
        key.contains(QLatin1Char('=')) || value.contains(QLatin1Char('\n')))
        return false;
    auto lines = readLines(path);
    if (!lines)
        return false;
    const QString header = headerOf(groups);
    const QString entry = key + QLatin1Char('=') + value;
    auto [begin, end] = groupRange(*lines, header);
    if (begin < 0) {
        if (!lines->isEmpty() && !lines->back().trimmed().isEmpty())
            lines->append(QString());
        lines->append(header);
        lines->append(entry);
    } else {
        const auto found = std::find_if(lines->begin() + begin, lines->begin() + end,
                                        [&](const QString& line) { return isEntry(line, key); });
        if (found != lines->begin() + end) {
            *found = entry;
        } else {
            qsizetype at = end;
            while (at > begin && (*lines)[at - 1].trimmed().isEmpty())
                --at;
            lines->insert(at, entry);
        }
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray bytes = (lines->join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return WriteFileAtomically(std::filesystem::path(QFile::encodeName(path).toStdString()),
                               std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

QString KdeConfigEntry(const QString& path, const QStringList& groups, const QString& key)
{
    const auto lines = readLines(path);
    if (!lines)
        return QString();
    const auto [begin, end] = groupRange(*lines, headerOf(groups));
    if (begin < 0)
        return QString();
    for (qsizetype i = begin; i < end; ++i) {
        if (isEntry((*lines)[i], key))
            return (*lines)[i].mid((*lines)[i].indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return QString();
}
