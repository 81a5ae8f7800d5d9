#include "shell/tray_icon_files.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPixmap>

#include <algorithm>
#include <future>
#include <mutex>
#include <system_error>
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

struct ReadAhead {
    std::mutex mutex;
    std::vector<std::pair<QString, std::shared_future<QList<QImage>>>> files;
    std::vector<std::future<void>> workers;

    ~ReadAhead() { drop(); }
    void drop()
    {
        std::vector<std::future<void>> running;
        {
            const std::lock_guard lock(mutex);
            running.swap(workers);
            files.clear();
        }
        for (std::future<void>& worker : running)
            worker.wait();
    }
};

ReadAhead& readAhead()
{
    static ReadAhead instance;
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
    std::vector<std::pair<QString, std::shared_future<QList<QImage>>>> entries;
    auto promises = std::make_shared<std::vector<std::promise<QList<QImage>>>>(std::size(kIconFiles));
    std::vector<QString> files;
    for (std::size_t i = 0; i < std::size(kIconFiles); ++i) {
        files.push_back(folder + QLatin1String(kIconFiles[i]));
        entries.emplace_back(files.back(), (*promises)[i].get_future().share());
    }
    std::future<void> worker;
    try {
        worker = std::async(std::launch::async, [files, promises] {
            for (std::size_t i = 0; i < files.size(); ++i) {
                QList<QImage> images;
                try {
                    images = readImages(files[i]);
                } catch (...) {
                    images.clear();  // read again by LoadTrayIconFile
                }
                (*promises)[i].set_value(std::move(images));
            }
        });
    } catch (const std::system_error&) {
        return;  // no thread to spare: LoadTrayIconFile reads the files itself
    }
    ReadAhead& all = readAhead();
    const std::lock_guard lock(all.mutex);
    for (auto& entry : entries)
        all.files.push_back(std::move(entry));
    all.workers.push_back(std::move(worker));
}

QIcon LoadTrayIconFile(const QString& file)
{
    std::shared_future<QList<QImage>> images;
    {
        ReadAhead& all = readAhead();
        const std::lock_guard lock(all.mutex);
        for (auto it = all.files.begin(); it != all.files.end(); ++it) {
            if (it->first == file) {
                images = it->second;
                all.files.erase(it);
                break;
            }
        }
    }
    if (!images.valid() || images.get().isEmpty())
        return QIcon(file);
    QIcon icon;
    for (const QImage& image : images.get())
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

void DropTrayIconsReadAhead() { readAhead().drop(); }
