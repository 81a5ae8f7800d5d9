// Reading a skin's files (INI file, pictures, layers, mask), on the calling thread or ahead of
// time on a worker thread.
#include "skin/skin_files.h"

#include "platform/files/ini_file.h"
#include "platform/files/read_ahead.h"
#include "skin/item_line.h"
#include "skin/picture_file.h"
#include "skin/skin.h"
#include "skin/skin_log.h"

#include <QByteArray>

#include <climits>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Indexed by TSkinArrow, so the order is fixed: direction * 2, plus 1 for the disabled picture.
// The loop in ReadSkinFiles also derives the edge for the key colour from i / 2.
constexpr std::array<const char*, kArrowCount> kArrowFiles = {
    "scroll_arrow_up.bmp",    "scroll_arrow_up_dis.bmp",    "scroll_arrow_down.bmp",
    "scroll_arrow_down_dis.bmp", "scroll_arrow_left.bmp",   "scroll_arrow_left_dis.bmp",
    "scroll_arrow_right.bmp", "scroll_arrow_right_dis.bmp",
};
static_assert(kArrowFiles.size() == kArrowCount);

// A missing picture or a point outside it gives 0, so callers need not check either. The bytes are
// read as blue, green, red, three to a pixel, which the picture's format must match.
std::uint32_t pixelAt(const QImage& picture, int x, int y)
{
    if (picture.isNull() || x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return 0;
    const uchar* p = picture.constScanLine(y) + 3 * x;
    return MakeColor(p[2], p[1], p[0]);
}

// "%d,%d,%d" with each value in 0..255.
bool parseTransparentColor(const std::string& text, std::uint32_t& colour)
{
    int values[3];
    int index = 0;
    std::size_t pos = 0;
    for (; index < 3; ++index) {
        if (index > 0) {
            if (pos >= text.size() || text[pos] != ',')
                return false;
            ++pos;
        }
        // Blanks may stand before a number but not before a comma: "1, 2,3" is read, "1 ,2,3" is
        // refused.
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            negative = text[pos++] == '-';
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            return false;
        long v = 0;
        // Stops taking digits once v reaches 100000, so a long row of digits cannot overflow; such
        // a value then fails the 0..255 test.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && v < 100000)
            v = v * 10 + (text[pos++] - '0');
        v = negative ? -v : v;
        if (v < 0 || v > 255)
            return false;
        values[index] = static_cast<int>(v);
    }
    // Set only when all three numbers were good, so a refused text leaves the caller's value
    // alone. Text after the third number is not looked at.
    colour = MakeColor(values[0], values[1], values[2]);
    return true;
}

// Builds the items in the order of their lines, with rectangles in the coordinates of the Normal
// picture after the offsets. A line that does not parse, has no name or has no positive size is
// skipped without stopping the rest.
std::vector<std::unique_ptr<TSkinButton>> createItems(const std::vector<std::pair<std::string, std::string>>& lines,
                                                      const QImage& normal, int offsetX, int offsetY)
{
    std::vector<std::unique_ptr<TSkinButton>> items;
    const int width = normal.width(), height = normal.height();
    for (const auto& entry : lines) {
        const auto line = ParseItemLine(entry.second);
        if (!line || line->name.empty() || line->w <= 0 || line->h <= 0)
            continue;
        auto item = std::make_unique<TSkinButton>();
        item->name = QString::fromStdString(line->name);
        item->once = line->once();
        // Sums are made in long long and held to half the int range, so neither an offset nor a
        // later right - left can overflow: INT_MAX / 2 - INT_MIN / 2 is just INT_MAX.
        auto clampTo = [](long long v, int limit) {
            return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, limit));
        };
        SkinRect r;
        r.left = clampTo(static_cast<long long>(line->x) + offsetX, INT_MAX / 2);
        r.top = clampTo(static_cast<long long>(line->y) + offsetY, INT_MAX / 2);
        r.right = clampTo(static_cast<long long>(line->x) + line->w + offsetX, INT_MAX / 2);
        r.bottom = clampTo(static_cast<long long>(line->y) + line->h + offsetY, INT_MAX / 2);
        // The edges stop one short of the picture: with a width of 100, an item at x 90 and 20
        // wide ends at 99, not 110.
        if (r.right >= width)
            r.right = width - 1;
        if (r.bottom >= height)
            r.bottom = height - 1;
        item->definedRect = r;
        item->main.setRect(r);
        item->textRect = r;
        if (line->a != kItemLineAbsentAB) {
            // With both c and d negative, a and b are slants of the left and right edges, and a
            // missing b repeats a. Otherwise the four are the text's left, top, width and height.
            if (line->c < 0 && line->d < 0) {
                // Bounded far past any picture's size, so that every edge computed from an item's
                // rectangle and its slant stays inside an int.
                static constexpr int kSlantLimit = 1 << 28;
                auto bounded = [](int slant) { return std::clamp(slant, -kSlantLimit, kSlantLimit); };
                item->slantLeft = bounded(line->a);
                item->slantRight = bounded(line->b != kItemLineAbsentAB ? line->b : line->a);
                // Only a slant that leans into the item narrows the text: left 5 and right -5 take
                // 5 off each side, left -5 and right 5 take nothing.
                if (item->slantLeft > 0)
                    item->textRect.left += item->slantLeft;
                if (item->slantRight < 0)
                    item->textRect.right += item->slantRight;
            } else {
                const long long a = line->a, b = line->b, c = line->c, d = line->d;
                // Each axis is judged by itself, so a text width that does not fit in the item
                // still lets a good height through.
                if (c > 0 && a >= r.left && a + c <= r.right) {
                    item->textRect.left = line->a;
                    item->textRect.right = static_cast<int>(a + c);
                }
                if (d > 0 && b >= r.top && b + d <= r.bottom) {
                    item->textRect.top = line->b;
                    item->textRect.bottom = static_cast<int>(b + d);
                }
            }
        }
        // The pixel in the middle stands for the item's background, and its complement is the
        // first text colour: 0x102030 gives 0xEFDFCF.
        item->backColor = pixelAt(normal, r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
        item->textColor = item->backColor ^ 0xFFFFFF;
        for (auto& style : item->styles)
            style.color = item->textColor;
        // These parts start as the whole item; MakeUDBox and MakeTrackBar cut them to size later.
        item->udText = item->udUp = item->udDown = item->thumb = item->track = item->main;
        items.push_back(std::move(item));
    }
    return items;
}

// A region of window pixels in device pixels.
QRegion scaledRegion(const QRegion& region, int scale)
{
    if (scale == 1)
        return region;
    std::vector<QRect> rects;
    for (const QRect& r : region)
        rects.emplace_back(r.topLeft() * scale, r.size() * scale);
    QRegion out;
    out.setRects(rects.data(), static_cast<int>(rects.size()));
    return out;
}

// Where drawing reads the state pictures: the items' rectangles with their slants.
QRegion drawnArea(const std::vector<std::unique_ptr<TSkinButton>>& items)
{
    QRegion area;
    for (const auto& item : items) {
        const SkinRect& r = item->definedRect;
        // QRect takes its corners as inclusive, hence the - 1. A negative left slant and a
        // positive right one reach outside the rectangle: -5 and 7 widen 10..50 to 5..57 before
        // the - 1.
        area += QRect(QPoint(r.left + std::min(0, item->slantLeft), r.top),
                      QPoint(r.right + std::max(0, item->slantRight) - 1, r.bottom - 1));
    }
    return area;
}

// ---- read-ahead ---------------------------------------------------------------------------------

// Skins are read ahead under their INI file and cut.
struct PreloadKey {
    QString path;
    int maxWidth = 0, maxHeight = 0;
    int scale = 1;
    bool operator==(const PreloadKey&) const = default;
};

ReadAhead<PreloadKey, std::unique_ptr<SkinFiles>>& preloads()
{
    static ReadAhead<PreloadKey, std::unique_ptr<SkinFiles>> instance;
    return instance;
}

}  // namespace

QString SkinJoinPath(const QString& folder, const QString& file)
{
    QString path = NormalizeSkinPath(folder);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + NormalizeSkinPath(file);
}

namespace {

std::unique_ptr<SkinFiles> readSkin(const QString& folder, const QString& path, const IniFile& ini,
                                    const SkinMemoryFiles* memoryFiles, int maxWidth, int maxHeight,
                                    std::optional<std::uint32_t> maskKey, PictureRows::Decoders decoders,
                                    QString* failure, int scale)
{
    scale = std::clamp(scale, 1, 2);
    auto load = [memoryFiles, decoders](PictureRows& rows, const QString& file) {
        if (memoryFiles) {
            if (const auto it = memoryFiles->constFind(NormalizeSkinPath(file)); it != memoryFiles->constEnd())
                return rows.load(file, it.value(), decoders);
        }
        return rows.load(file, decoders);
    };
    auto files = std::make_unique<SkinFiles>();
    files->path = path;
    files->folder = folder;
    files->scale = scale;
    files->maxWidth = maxWidth;
    files->maxHeight = maxHeight;
    const QString pictureFolder = files->path.left(files->path.lastIndexOf(QLatin1Char('/')) + 1);

    auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return nullptr;
    };
    if (!ini.exists())
        return fail(files->path + QStringLiteral(": ") + QString::fromStdString(ini.readFailure()));
    auto pictureFile = [&](const char* key) {
        const std::string name = ini.readString("SCREEN", key, "");
        return name.empty() ? QString() : SkinJoinPath(pictureFolder, QString::fromStdString(name));
    };
    // Decoded whole once: the layers keep what drawing reads (and a skin without a form keeps it
    // as its work picture). At a scale above 1 the Normal picture itself still gives the window's
    // size and the items' colours.
    files->hasTransparentColor =
        parseTransparentColor(ini.readString("SCREEN", "TransparentColor", ""), files->transparentColor);
    // The colour key's pixels stay exact where a picture is scaled.
    const DenseScaling looks = files->hasTransparentColor ? DenseScaling::Keyed : DenseScaling::Smooth;
    const std::uint32_t keyColour = files->transparentColor;
    bool wantedToolkit = false;
    const QString normalFile = pictureFile("Normal");
    QImage single;
    {
        PictureRows rows, dense;
        if (!normalFile.isEmpty() && load(rows, normalFile)) {
            single = rows.toImage(maxWidth, maxHeight);
            if (scale == 1)
                files->normal = single;
            else if (DenseRows(normalFile, rows, scale, dense, decoders, looks, keyColour))
                files->normal = dense.toImage(maxWidth * scale, maxHeight * scale);
            else
                wantedToolkit = dense.wantedToolkit();
        }
        wantedToolkit = wantedToolkit || rows.wantedToolkit();
    }
    if (wantedToolkit)
        return nullptr;
    if (normalFile.isEmpty())
        return fail(files->path + QStringLiteral(": no Normal picture in section SCREEN"));
    files->size = single.size();
    if (files->normal.isNull() || files->normal.size() != files->size * scale)
        return fail(normalFile + QStringLiteral(": the Normal picture of ") + files->path + QStringLiteral(" cannot be loaded"));
    files->maskFile = pictureFolder + NormalizeSkinPath(QString::fromStdString(ini.readString("SCREEN", "Mask", "")));
    const int offsetX = ini.readInteger("SCREEN", "OffsetX", 0);
    const int offsetY = ini.readInteger("SCREEN", "OffsetY", 0);

    for (int i = 0; i < kArrowCount; ++i) {
        PictureRows rows;
        const QString file = SkinJoinPath(folder, QLatin1String(kArrowFiles[i]));
        if (load(rows, file))
            files->arrows[i] = rows.toImage();
        if (rows.wantedToolkit())
            return nullptr;
        const QImage& a = files->arrows[i];
        switch (i / 2) {
        case 0: files->arrowKeys[i] = pixelAt(a, 0, a.height() / 2); break;
        case 1: files->arrowKeys[i] = pixelAt(a, a.width() - 1, a.height() / 2); break;
        case 2: files->arrowKeys[i] = pixelAt(a, a.width() / 2, 0); break;
        default: files->arrowKeys[i] = pixelAt(a, a.width() / 2, a.height() - 1); break;
        }
        if (scale > 1 && !a.isNull()) {
            PictureRows dense;
            if (DenseRows(file, rows, scale, dense, decoders, DenseScaling::Keyed, files->arrowKeys[i]))
                files->denseArrows[i] = dense.toImage();
            else if (dense.wantedToolkit())
                return nullptr;
        }
    }

    files->items = createItems(ini.sectionEntries("BUTTONPOS"), single, offsetX, offsetY);
    single = QImage();

    // The Normal picture whole (a skin makes its work picture from it again whenever it is shown),
    // the state pictures where the items draw them.
    const QRegion area = scaledRegion(drawnArea(files->items), scale);
    files->normalLayer.buildNormal(files->normal, QRegion(files->normal.rect()));
    const std::pair<const char*, SkinLayer*> layers[] = {
        {"Over", &files->over}, {"Down", &files->down}, {"Disable", &files->disable},
        {"Hide", &files->hide}, {"ColorMask", &files->colorMask},
    };
    for (const auto& [key, layer] : layers) {
        PictureRows rows;
        const QString file = pictureFile(key);
        if (!file.isEmpty() && load(rows, file)) {
            if (scale == 1) {
                layer->build(&files->normalLayer, files->normal, rows, maxWidth, maxHeight, area);
            } else {
                // The ColorMask picture selects pixels by their exact colour: never blended.
                PictureRows dense;
                const DenseScaling scaling = layer == &files->colorMask ? DenseScaling::Nearest : looks;
                if (DenseRows(file, rows, scale, dense, decoders, scaling, keyColour))
                    layer->build(&files->normalLayer, files->normal, dense, maxWidth * scale,
                                 maxHeight * scale, area);
                else if (dense.wantedToolkit())
                    return nullptr;
            }
        }
        if (rows.wantedToolkit())
            return nullptr;
    }
    if (maskKey) {
        files->maskKey = maskKey;
        files->maskRegion = ReadMaskRegion(files->maskFile, *maskKey);
    }
    return files;
}

}  // namespace

std::unique_ptr<SkinFiles> ReadSkinFiles(const QString& folder, const QString& fileName, int maxWidth,
                                         int maxHeight, std::optional<std::uint32_t> maskKey,
                                         PictureRows::Decoders decoders, QString* failure, int scale)
{
    const QString path = SkinJoinPath(folder, fileName);
    const IniFile ini(path.toStdString());
    return readSkin(folder, path, ini, nullptr, maxWidth, maxHeight, maskKey, decoders, failure, scale);
}

std::unique_ptr<SkinFiles> ReadSkinFiles(const QString& folder, const QString& fileName, std::string_view iniText,
                                         const SkinMemoryFiles& memoryFiles, int maxWidth, int maxHeight,
                                         QString* failure, int scale)
{
    const QString path = SkinJoinPath(folder, fileName);
    const IniFile ini(path.toStdString(), iniText);
    return readSkin(folder, path, ini, &memoryFiles, maxWidth, maxHeight, {}, PictureRows::Decoders::Any, failure, scale);
}

void PreloadSkins(std::vector<SkinPreload> skins)
{
    std::vector<std::pair<PreloadKey, std::function<std::unique_ptr<SkinFiles>()>>> jobs;
    for (SkinPreload& s : skins) {
        if (s.scale <= 0)
            s.scale = ExpectedSkinScale();
        PreloadKey key{SkinJoinPath(s.folder, s.fileName), s.maxWidth, s.maxHeight, s.scale};
        jobs.emplace_back(std::move(key), [s = std::move(s)]() -> std::unique_ptr<SkinFiles> {
            if (s.before)
                s.before();
            // Maybe before the application object: the toolkit's image reader is not used. What
            // is not read here is read by LoadSkin, which fails as it would.
            if (s.fileName.isEmpty())
                return nullptr;
            return ReadSkinFiles(s.folder, s.fileName, s.maxWidth, s.maxHeight, s.maskKey,
                                 PictureRows::Decoders::OwnOnly, nullptr, s.scale);
        });
    }
    preloads().start(std::move(jobs));
}

std::unique_ptr<SkinFiles> TakePreloadedSkin(const QString& path, int maxWidth, int maxHeight, int scale)
{
    return preloads().take({path, maxWidth, maxHeight, scale});
}

int SkinScaleFor(double devicePixelRatio) { return devicePixelRatio > 1.0 + 1e-6 ? 2 : 1; }

int ExpectedSkinScale()
{
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return SkinScaleFor(ok ? factor : 1.0);
}

void FinishPreloadingSkins() { preloads().finish(); }

void DropPreloadedSkins() { preloads().drop(); }
