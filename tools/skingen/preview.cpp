// skinpreview: loads every skin of a skins folder through the skin engine, writes each item's
// name into it as its caption, and saves a PNG per skin: the window as the program shows it
// (corners cut by its mask) above its Over, Down and Disable pictures at half size. With
// QT_SCALE_FACTOR=2 (or 1.5) the skins are drawn as on a dense screen, in its device pixels.
//
//   skinpreview --skins <bin/skins> --out <folder>
#include "platform/files/ini_file.h"
#include "skin/bmp_mask.h"
#include "skin/picture_file.h"
#include "skin/skin.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString skins, out;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--skins"))
            skins = args[i + 1];
        else if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
    }
    if (skins.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr, "usage: skinpreview --skins <folder> --out <folder>\n");
        return 2;
    }
    QDir().mkpath(out);
    const QDir root(skins);
    QDirIterator it(skins, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    int written = 0;
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        TSkin* skin = LoadSkin(root.path() + QLatin1Char('/'), relative, nullptr, nullptr, nullptr);
        if (!skin) {
            std::fprintf(stderr, "skinpreview: %s does not load\n", qPrintable(relative));
            return 1;
        }
        for (const auto& item : skin->items())
            skin->SetCaptionColors4(item.get(), item->name, 0, 8, 0xC0C0C0, 0xFFFFFF, 0xFFFFFF, 0x808080, kFontBold);
        // In device pixels: with QT_SCALE_FACTOR=2 the preview shows the skin as a dense screen does.
        const int scale = skin->scale();
        QImage window = skin->work().convertToFormat(QImage::Format_ARGB32);
        window.setDevicePixelRatio(1);
        const QString folder = QFileInfo(root.filePath(relative)).path() + QLatin1Char('/');
        const IniFile ini(root.filePath(relative).toStdString());
        QFile maskFile(folder + QString::fromStdString(ini.readString("SCREEN", "Mask", "")));
        if (maskFile.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = maskFile.readAll();
            if (auto mask = ReadMaskRuns(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                   std::size_t(bytes.size())), 0xFFFFFF)) {
                QImage alpha(window.size(), QImage::Format_ARGB32);
                alpha.fill(Qt::transparent);
                QPainter p(&alpha);
                for (const MaskRun& run : mask->runs)
                    p.drawImage(QPoint(run.left * scale, run.row * scale), window,
                                QRect(run.left * scale, run.row * scale, (run.right - run.left) * scale, scale));
                p.end();
                window = alpha;
            }
        }
        const int w = window.width(), h = window.height();
        QImage sheet(std::max(w, 3 * (w / 2) + 16), h + h / 2 + 8, QImage::Format_ARGB32);
        sheet.fill(QColor(0x70, 0x70, 0x78));
        QPainter p(&sheet);
        p.drawImage(0, 0, window);
        int x = 0;
        for (const char* state : {"Over", "Down", "Disable"}) {
            const QImage picture =
                LoadDensePicture(folder + QString::fromStdString(ini.readString("SCREEN", state, "")), scale, nullptr);
            if (!picture.isNull())
                p.drawImage(QRect(x, h + 8, w / 2, h / 2), picture);
            x += w / 2 + 8;
        }
        p.end();
        QString name = relative;
        name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QStringLiteral(".ini"), QStringLiteral(".png"));
        if (!sheet.save(QDir(out).filePath(name))) {
            std::fprintf(stderr, "skinpreview: cannot write %s\n", qPrintable(name));
            return 1;
        }
        delete skin;
        ++written;
    }
    // The pictures shared by all windows, four times their size, on one sheet.
    QList<QImage> fixed;
    for (const QString& pattern : {QStringLiteral("scroll_arrow_*.bmp"), QStringLiteral("ScrollBar.bmp"),
                                   QStringLiteral("*ToolButton*.bmp"), QStringLiteral("*.ico")})
        for (const QString& file : root.entryList({pattern}, QDir::Files, QDir::Name)) {
            QImage picture(root.filePath(file));
            if (!picture.isNull())
                fixed << picture.scaled(picture.size() * (picture.width() > 64 ? 1 : 4));
        }
    if (!fixed.isEmpty()) {
        int width = 0, height = 0, rowWidth = 0, rowHeight = 0;
        for (const QImage& picture : fixed) {
            if (rowWidth + picture.width() > 800) {
                width = std::max(width, rowWidth);
                height += rowHeight + 8;
                rowWidth = rowHeight = 0;
            }
            rowWidth += picture.width() + 8;
            rowHeight = std::max(rowHeight, picture.height());
        }
        QImage sheet(std::max(width, rowWidth), height + rowHeight, QImage::Format_ARGB32);
        sheet.fill(QColor(0x70, 0x70, 0x78));
        QPainter p(&sheet);
        int x = 0, y = 0;
        rowHeight = 0;
        for (const QImage& picture : fixed) {
            if (x + picture.width() > 800) {
                y += rowHeight + 8;
                x = rowHeight = 0;
            }
            p.drawImage(x, y, picture);
            x += picture.width() + 8;
            rowHeight = std::max(rowHeight, picture.height());
        }
        p.end();
        sheet.save(QDir(out).filePath(QStringLiteral("shared_pictures.png")));
    }
    std::printf("skinpreview: %d previews in %s\n", written, qPrintable(out));
    return 0;
}
