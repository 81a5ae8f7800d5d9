#include "shell/tray_icon_files.h"

#include "platform/files/read_ahead.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPixmap>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

const char* const kIconFiles[] = {"IconUnplug.ico", "Icon.ico"};

// The depth an ICO entry had in the file (the reader gives every entry 32 bits).
int originalDepth(const QImage& image)
{
    const QString depth = image.text(QStringLiteral("_q_icoOrigDepth"));
    return depth.isEmpty() ? 32 : depth.toInt();
}

// The pictures QIcon(file) keeps, in file order: every picture of an ICO file that can be read,
// one per size (the deepest where a size repeats; a picture that cannot be read is left out and
// the others kept), every picture of another format. Empty when the file holds none.
QList<QImage> readImages(const QString& file)
{
    QList<QImage> images;
    QImageReader reader(QFileInfo(file).absoluteFilePath());
    QImage image;
    if (reader.format() != "ico") {
        while (reader.read(&image))
            images.append(image);
        return images;
    }
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i) || !reader.read(&image))
            continue;
        const auto same = std::find_if(images.begin(), images.end(),
                                       [&](const QImage& kept) { return kept.size() == image.size(); });
        if (same == images.end())
            images.append(image);
        else if (originalDepth(image) > originalDepth(*same))
            *same = image;
    }
    return images;
}

ReadAhead<QString, QList<QImage>>& readAhead()
{
    static ReadAhead<QString, QList<QImage>> instance;
    return instance;
}

}  // namespace

QString TrayIconFolder(const QString& programFolder, const QString& skinsFolder)
{
    if (QFileInfo::exists(programFolder + QStringLiteral("Icon.ico")))
        return programFolder;
    return QFileInfo(skinsFolder + QStringLiteral("..")).absoluteFilePath() + QLatin1Char('/');
}

void ReadTrayIconsAhead(const QString& folder)
{
    // What is not read here is read by LoadTrayIconFile.
    std::vector<std::pair<QString, std::function<QList<QImage>()>>> jobs;
    for (const char* name : kIconFiles) {
        const QString file = folder + QLatin1String(name);
        jobs.emplace_back(file, [file] { return readImages(file); });
    }
    readAhead().start(std::move(jobs));
}

QIcon LoadTrayIconFile(const QString& file)
{
    const QList<QImage> images = readAhead().take(file);
    if (images.isEmpty())
        return QIcon(file);
    QIcon icon;
    for (const QImage& image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

void DropTrayIconsReadAhead() { readAhead().drop(); }
