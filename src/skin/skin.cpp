// Loading, destruction, window placement and shape, fonts and refresh of a skin.
#include "skin/skin.h"

#include "platform/files/ini_file.h"
#include "platform/ui/balloon_hint.h"
#include "platform/ui/skin_image.h"
#include "skin/bmp_mask.h"
#include "skin/item_line.h"
#include "skin/picture_file.h"
#include "skin/skin_log.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include <cstring>

Q_LOGGING_CATEGORY(lcSkin, "qtx.skin")

namespace {

// The window property naming the skin that shapes the window.
constexpr char kFormShaperProperty[] = "qtxShapingSkin";

constexpr std::array<const char*, kArrowCount> kArrowFiles = {
    "scroll_arrow_up.bmp",    "scroll_arrow_up_dis.bmp",    "scroll_arrow_down.bmp",
    "scroll_arrow_down_dis.bmp", "scroll_arrow_left.bmp",   "scroll_arrow_left_dis.bmp",
    "scroll_arrow_right.bmp", "scroll_arrow_right_dis.bmp",
};
static_assert(kArrowFiles.size() == kArrowCount);

constexpr int kHoverIntervalMs = 100;

std::uint32_t pixelAt(const QImage& picture, int x, int y)
{
    if (picture.isNull() || x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return 0;
    const uchar* p = picture.constScanLine(y) + 3 * x;
    return MakeColor(p[2], p[1], p[0]);
}

QString joinPath(const QString& folder, const QString& file)
{
    QString path = NormalizeSkinPath(folder);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + NormalizeSkinPath(file);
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
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        bool negative = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
            negative = text[pos++] == '-';
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            return false;
        long v = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && v < 100000)
            v = v * 10 + (text[pos++] - '0');
        v = negative ? -v : v;
        if (v < 0 || v > 255)
            return false;
        values[index] = static_cast<int>(v);
    }
    colour = MakeColor(values[0], values[1], values[2]);
    return true;
}

}  // namespace

QString SkinJoinPath(const QString& folder, const QString& file) { return joinPath(folder, file); }

std::optional<QRegion> ReadMaskRegion(const QString& maskFile, std::uint32_t keyColour)
{
    QFile file(NormalizeSkinPath(maskFile));
    if (QFileInfo(file.fileName()).isDir() || !file.open(QIODevice::ReadOnly) || file.size() > (64 << 20))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto runs = ReadMaskRuns(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                             static_cast<std::size_t>(bytes.size())),
                                   keyColour);
    if (!runs)
        return std::nullopt;
    if (runs->runs.empty())  // every pixel keyed: a region that shows nothing
        return QRegion(-1, -1, 1, 1);
    std::vector<QRect> rects;
    rects.reserve(runs->runs.size());
    for (const MaskRun& run : runs->runs)
        rects.emplace_back(run.left, run.row, run.right - run.left, 1);
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

int ApplyMaskRegion(QWidget* window, const QString& maskFile, std::uint32_t keyColour)
{
    if (!window)
        return 0;
    if (const auto region = ReadMaskRegion(maskFile, keyColour))
        window->setMask(*region);
    else
        window->clearMask();
    return 1;
}

TSkin* LoadSkin(const QString& folder, const QString& fileName, QWidget* form, SkinImage* image,
                TSkinItemEvent onItemEvent, int left, int top, int maxWidth, int maxHeight)
{
    auto* skin = new TSkin;
    skin->onItemEvent_ = std::move(onItemEvent);
    if (!skin->load(folder, fileName, form, image, left, top, maxWidth, maxHeight)) {
        delete skin;
        return nullptr;
    }
    return skin;
}

bool TSkin::load(const QString& folder, const QString& fileName, QWidget* form, SkinImage* image,
                 int left, int top, int maxWidth, int maxHeight)
{
    windowDrag_ = true;
    form_ = form;
    const QString path = joinPath(folder, fileName);
    const QString pictureFolder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    fontName_ = QApplication::font().family();

    IniFile ini(path.toStdString());
    if (!ini.exists()) {
        qCDebug(lcSkin) << "skin file not found:" << path;
        return false;
    }
    auto pictureFile = [&](const char* key) {
        const std::string name = ini.readString("SCREEN", key, "");
        return name.empty() ? QString() : joinPath(pictureFolder, QString::fromStdString(name));
    };
    // Decoded whole once: it becomes the work picture, and the layers keep what drawing reads.
    QImage normal;
    {
        PictureRows rows;
        if (const QString file = pictureFile("Normal"); !file.isEmpty() && rows.load(file))
            normal = rows.toImage(maxWidth, maxHeight);
    }
    if (normal.isNull()) {
        qCDebug(lcSkin) << "skin without a usable Normal picture:" << path;
        return false;
    }
    work_ = normal;
    if (form_) {
        // The first skin built on a window (its main skin) shapes it; skins placed on it later
        // (the pages) must not recolour it or replace its mask.
        const QVariant shaper = form_->property(kFormShaperProperty);
        shapesForm_ = !shaper.isValid() || shaper.value<quintptr>() == 0;
        if (shapesForm_)
            form_->setProperty(kFormShaperProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
        std::uint32_t key = 0;
        if (parseTransparentColor(ini.readString("SCREEN", "TransparentColor", ""), key)) {
            hasTransparentColor_ = true;
            transparentColor_ = key;
        }
        if (hasTransparentColor_ && shapesForm_) {
            // The form's own colour is the key as well, so what the image leaves bare is
            // see-through too (cut away in updateColorKey).
            QPalette palette = form_->palette();
            palette.setColor(QPalette::Window, ToQColor(transparentColor_));
            form_->setPalette(palette);
            form_->setAutoFillBackground(true);
        }
    }
    maskFile_ = pictureFolder + NormalizeSkinPath(QString::fromStdString(ini.readString("SCREEN", "Mask", "")));
    const int offsetX = ini.readInteger("SCREEN", "OffsetX", 0);
    const int offsetY = ini.readInteger("SCREEN", "OffsetY", 0);

    for (int i = 0; i < kArrowCount; ++i) {
        arrows_[i] = LoadPictureFile(joinPath(folder, QLatin1String(kArrowFiles[i])));
        const QImage& a = arrows_[i];
        switch (i / 2) {
        case 0: arrowKeys_[i] = pixelAt(a, 0, a.height() / 2); break;
        case 1: arrowKeys_[i] = pixelAt(a, a.width() - 1, a.height() / 2); break;
        case 2: arrowKeys_[i] = pixelAt(a, a.width() / 2, 0); break;
        default: arrowKeys_[i] = pixelAt(a, a.width() / 2, a.height() - 1); break;
        }
    }

    hoverTimer_ = new QTimer;
    hoverTimer_->setInterval(kHoverIntervalMs);
    QObject::connect(hoverTimer_, &QTimer::timeout, [this] { hoverTick(); });

    if (image) {
        image_ = image;
        imageSupplied_ = true;
    } else {
        image_ = new SkinImage(form);
    }
    image_->setEnabled(true);
    image_->setVisible(form != nullptr);
    image_->unsetCursor();
    image_->setMouseHandler([this](int x, int y, bool leftDown, bool press) {
        // A press event means the button was released in between, even when no release reached
        // this image: it is a new press, not one still held over a callback.
        if (press)
            swallowPress_ = false;
        MouseEvent(x, y, leftDown);
    });

    createItems(ini.sectionEntries("BUTTONPOS"), normal, offsetX, offsetY);

    // The pictures, kept where the items draw them.
    const QRegion area = drawnArea();
    normalLayer_.buildNormal(normal, area);
    const std::pair<const char*, SkinLayer*> layers[] = {
        {"Over", &over_}, {"Down", &down_}, {"Disable", &disable_}, {"Hide", &hide_}, {"ColorMask", &colorMask_},
    };
    for (const auto& [key, layer] : layers) {
        PictureRows rows;
        if (const QString file = pictureFile(key); !file.isEmpty() && rows.load(file))
            layer->build(&normalLayer_, normal, rows, maxWidth, maxHeight, area);
    }
    normal = QImage();  // the work picture is the only copy now

    image_->showPicture(&work_);
    image_->move(left, top);
    dirty_ = false;
    updateColorKey();
    return true;
}

void TSkin::createItems(const std::vector<std::pair<std::string, std::string>>& lines, const QImage& normal,
                        int offsetX, int offsetY)
{
    const int width = normal.width(), height = normal.height();
    for (const auto& entry : lines) {
        const auto line = ParseItemLine(entry.second);
        if (!line || line->name.empty() || line->w <= 0 || line->h <= 0)
            continue;
        auto item = std::make_unique<TSkinButton>();
        item->name = QString::fromStdString(line->name);
        item->once = line->once();
        auto clampTo = [](long long v, int limit) {
            return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, limit));
        };
        SkinRect r;
        r.left = clampTo(static_cast<long long>(line->x) + offsetX, INT_MAX / 2);
        r.top = clampTo(static_cast<long long>(line->y) + offsetY, INT_MAX / 2);
        r.right = clampTo(static_cast<long long>(line->x) + line->w + offsetX, INT_MAX / 2);
        r.bottom = clampTo(static_cast<long long>(line->y) + line->h + offsetY, INT_MAX / 2);
        if (r.right >= width)
            r.right = width - 1;
        if (r.bottom >= height)
            r.bottom = height - 1;
        item->definedRect = r;
        item->main.setRect(r);
        item->textRect = r;
        if (line->a != kItemLineAbsentAB) {
            if (line->c < 0 && line->d < 0) {
                item->slantLeft = line->a;
                item->slantRight = line->b != kItemLineAbsentAB ? line->b : line->a;
                if (item->slantLeft > 0)
                    item->textRect.left += item->slantLeft;
                if (item->slantRight < 0)
                    item->textRect.right += item->slantRight;
            } else {
                const long long a = line->a, b = line->b, c = line->c, d = line->d;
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
        item->backColor = pixelAt(normal, r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
        item->textColor = item->backColor ^ 0xFFFFFF;
        for (auto& style : item->styles)
            style.color = item->textColor;
        item->udText = item->udUp = item->udDown = item->thumb = item->track = item->main;
        items_.push_back(std::move(item));
    }
}

std::optional<std::uint32_t> TSkin::NormalPixel(int x, int y) const
{
    if (work_.isNull() || x < 0 || y < 0 || x >= work_.width() || y >= work_.height())
        return std::nullopt;
    // Outside the items the work picture is the Normal picture.
    uchar p[3];
    std::memcpy(p, work_.constScanLine(y) + 3 * x, 3);
    normalLayer_.readRow(y, x, x + 1, p);
    return MakeColor(p[2], p[1], p[0]);
}

QRegion TSkin::drawnArea() const
{
    QRegion area;
    for (const auto& item : items_) {
        const SkinRect& r = item->definedRect;
        area += QRect(QPoint(r.left + std::min(0, item->slantLeft), r.top),
                      QPoint(r.right + std::max(0, item->slantRight) - 1, r.bottom - 1));
    }
    return area;
}

TSkin::~TSkin()
{
    *alive_ = false;
    if (form_ && shapesForm_)
        form_->setProperty(kFormShaperProperty, QVariant());
    delete hoverTimer_;
    // A balloon this skin shows must not outlive it (the window may close under the pointer).
    BalloonHint* balloon = balloon_ ? balloon_.data() : BalloonHint::sharedIfCreated();
    if (balloon && balloon->isShowing() && balloon->owner() == this)
        balloon->CancelHint();
    if (image_) {
        image_->setMouseHandler({});
        image_->setPicture(work_);  // the image may outlive the skin: it keeps the last picture
        if (!imageSupplied_) {
            // Later: the skin may be destroyed from inside the image's own mouse event.
            image_->hide();
            image_->deleteLater();
        }
    }
}

BalloonHint* TSkin::balloonHint() const { return balloon_ ? balloon_.data() : BalloonHint::shared(); }

bool TSkin::hoverTimerActive() const { return hoverTimer_ && hoverTimer_->isActive(); }

int TSkin::PlaceWindow(int left, int top, int right, int bottom, bool centre, std::uint32_t maskKeyColour)
{
    if (!form_ || !image_)
        return 0;
    const int w = image_->width(), h = image_->height();
    if (right - left > 0 && bottom - top > 0) {
        int x = left, y = top;
        if (centre) {
            x += (right - left - w) / 2;
            y += (bottom - top - h) / 2;
        }
        QScreen* screen = form_->screen() ? form_->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 15, 1 << 15);
        if (x + w > area.x() + area.width())
            x = area.x() + area.width() - w;
        if (y + h > area.y() + area.height())
            y = area.y() + area.height() - h;
        if (x < area.x())
            x = area.x();
        if (y < area.y())
            y = area.y();
        form_->setGeometry(x, y, w, h);
    }
    maskRegion_ = ReadMaskRegion(maskFile_, maskKeyColour).value_or(QRegion());
    updateColorKey();
    return 1;
}

// The form's shape: the mask region (or the whole form) without the pixels of the colour key.
void TSkin::updateColorKey()
{
    if (!form_ || !shapesForm_)
        return;
    if (maskRegion_.isEmpty() && !hasTransparentColor_) {
        if (!appliedMask_.isEmpty()) {
            form_->clearMask();
            appliedMask_ = QRegion();
        }
        return;
    }
    QRegion shape = maskRegion_.isEmpty() ? QRegion(QRect(QPoint(0, 0), form_->size().expandedTo(work_.size())))
                                          : maskRegion_;
    if (hasTransparentColor_ && image_ && !work_.isNull()) {
        // The bare form has the key colour: only the image and other controls on it stay.
        const QPoint imageAt = image_->mapTo(form_, QPoint(0, 0));
        QRegion bare = QRegion(shape.boundingRect()) - QRect(imageAt, image_->size());
        for (QWidget* child : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != image_.data() && !child->isHidden() && !child->isWindow())
                bare -= child->geometry();
        shape -= bare;
        const uchar b = ColorBlue(transparentColor_), g = ColorGreen(transparentColor_),
                    r = ColorRed(transparentColor_);
        std::vector<QRect> keyed;
        for (int y = 0; y < work_.height(); ++y) {
            const uchar* line = work_.constScanLine(y);
            int start = -1;
            for (int x = 0; x <= work_.width(); ++x) {
                const uchar* p = line + 3 * x;
                const bool key = x < work_.width() && p[0] == b && p[1] == g && p[2] == r;
                if (key && start < 0)
                    start = x;
                else if (!key && start >= 0) {
                    keyed.emplace_back(start, y, x - start, 1);
                    start = -1;
                }
            }
        }
        if (!keyed.empty()) {
            QRegion keyRegion;
            keyRegion.setRects(keyed.data(), static_cast<int>(keyed.size()));
            shape -= keyRegion.translated(image_->mapTo(form_, QPoint(0, 0)));
        }
    }
    if (shape != appliedMask_ || appliedMask_.isEmpty()) {
        form_->setMask(shape);
        appliedMask_ = shape;
    }
}

void TSkin::SetFont(const QString& fontName, int charset, bool relayout)
{
    if (work_.isNull())
        return;
    bool changed = false;
    if (!fontName.isEmpty() && fontName != fontName_) {
        fontName_ = fontName;
        changed = true;
    }
    if (charset != charset_) {
        charset_ = charset;
        changed = true;
    }
    if (relayout && changed)
        RedrawItems(QString(), true);
}

void TSkin::BringToFront()
{
    if (image_)
        image_->raise();
}

void TSkin::SetWindowDrag(bool on)
{
    windowDrag_ = on;
    dragging_ = false;
}

void TSkin::markDirty(const SkinRect& area)
{
    dirty_ = true;
    dirtyArea_ |= area.toQRect().intersected(work_.rect());
}

void TSkin::Refresh(bool force)
{
    if (!force && !dirty_)
        return;
    dirty_ = false;
    if (image_) {
        if (force)
            image_->showPicture(&work_);
        else
            image_->showArea(dirtyArea_);
    }
    dirtyArea_ = QRect();
    if (hasTransparentColor_)
        updateColorKey();
}
