// skingen: renders the default skin from the layout sources in data/skins/ into a skins folder
// (pictures and INI files), so that the program finds it beside itself. Every picture but the
// masks also at twice its size ("<name>@2x.bmp") for dense screens.
//
//   skingen --source <data/skins> --out <bin/skins> [--icons <bin>]
#include "layout.h"
#include "render.h"

#include <QDirIterator>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // The platform plugin is chosen while the application object is constructed, so this must
    // stand before it. Offscreen lets Qt draw pictures and text on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString source, out, icons, themeIcons;
    const QStringList args = app.arguments();
    // Options come in pairs of flag and value, so the loop steps by two. An unknown flag is
    // skipped together with its value, and a flag at the very end without a value is not looked
    // at.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--source"))
            source = args[i + 1];
        else if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
        else if (args[i] == QLatin1String("--icons"))
            icons = args[i + 1];
        else if (args[i] == QLatin1String("--theme-icons"))
            themeIcons = args[i + 1];
    }
    if (source.isEmpty() || out.isEmpty()) {
        std::fprintf(stderr, "usage: skingen --source <layout folder> --out <skins folder> [--icons <folder>]\n"
                             "               [--theme-icons <hicolor folder>]\n");
        return 2;
    }
    QStringList files;
    QDirIterator it(source, {QStringLiteral("*.layout")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // A directory iterator returns files in no fixed order. Sorting fixes the order of windows and
    // pictures, and so which error is reported first.
    files.sort();
    Layout layout;
    QString error;
    // Every layout file is parsed before the first picture is drawn, so a parse error stops the
    // run with nothing written.
    for (const QString& file : files)
        if (!ReadLayoutFile(file, layout, error)) {
            std::fprintf(stderr, "skingen: %s\n", qPrintable(error));
            return 1;
        }
    for (const LayoutWindow& window : layout.windows)
        if (!RenderWindow(window, out, error)) {
            std::fprintf(stderr, "skingen: %s\n", qPrintable(error));
            return 1;
        }
    for (const FixedPicture& picture : layout.fixed)
        if (!RenderFixed(picture, out, icons, error)) {
            std::fprintf(stderr, "skingen: %s\n", qPrintable(error));
            return 1;
        }
    if (!themeIcons.isEmpty() && !RenderThemeIcons(themeIcons, error)) {
        std::fprintf(stderr, "skingen: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("skingen: %d windows, %d fixed pictures from %d layout files\n",
                int(layout.windows.size()), int(layout.fixed.size()), int(files.size()));
    return 0;
}
