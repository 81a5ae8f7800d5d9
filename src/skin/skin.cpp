// Loading, destruction, window placement and shape, fonts and refresh of a skin.
#include "skin/skin.h"
#include "skin/skin_accessible.h"

#include "platform/ui/balloon_hint.h"
#include "platform/ui/skin_image.h"
#include "platform/ui/skinned_window.h"
#include "skin/bmp_mask.h"
#include "skin/picture_file.h"
#include "skin/skin_log.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSkin, "qtx.skin")

namespace {

// The window property naming the skin that shapes the window.
constexpr char kFormShaperProperty[] = "qtxShapingSkin";

constexpr int kHoverIntervalMs = 100;

}  // namespace

std::optional<QRegion> ReadMaskRegion(const QString& maskFile, std::uint32_t keyColour)
{
    // Opened without blocking and read only when it is a regular file: a FIFO in its place cannot
    // hang the start (nor the read-ahead thread that reads the main window's mask).
    const QByteArray name = QFile::encodeName(NormalizeSkinPath(maskFile));
    const int fd = name.isEmpty() ? -1 : ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    QFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > (64 << 20)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // Mapped: the rows are read straight from the page cache, without a copy.
    QByteArray bytes;
    std::span<const std::uint8_t> data;
    if (const uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
        data = std::span(mapped, static_cast<std::size_t>(file.size()));
    } else {
        bytes = file.readAll();
        data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    }
    const auto runs = ReadMaskRuns(data, keyColour);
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
    SetSkinnedWindowShape(window, ReadMaskRegion(maskFile, keyColour).value_or(QRegion()));
    return 1;
}

TSkin* LoadSkin(const QString& folder, const QString& fileName, QWidget* form, SkinImage* image,
                TSkinItemEvent onItemEvent, int left, int top, int maxWidth, int maxHeight)
{
    // Drawn at the density of the screen the form is on (the primary screen before it is shown).
    const int scale = SkinScaleFor(form ? form->devicePixelRatioF() : qApp ? qApp->devicePixelRatio() : 1.0);
    std::unique_ptr<SkinFiles> files = TakePreloadedSkin(SkinJoinPath(folder, fileName), maxWidth, maxHeight, scale);
    QString failure;
    if (!files)
        files = ReadSkinFiles(folder, fileName, maxWidth, maxHeight, {}, PictureRows::Decoders::Any, &failure, scale);
    if (!files) {
        qCWarning(lcSkin).noquote() << "skin cannot be loaded:" << failure;
        return nullptr;
    }
    return LoadSkin(std::move(files), form, image, std::move(onItemEvent), left, top);
}

TSkin* LoadSkin(std::unique_ptr<SkinFiles> files, QWidget* form, SkinImage* image, TSkinItemEvent onItemEvent,
                int left, int top)
{
    if (!files)
        return nullptr;
    auto* skin = new TSkin;
    skin->onItemEvent_ = std::move(onItemEvent);
    skin->load(std::move(files), form, image, left, top);
    return skin;
}

void TSkin::load(std::unique_ptr<SkinFiles> files, QWidget* form, SkinImage* image, int left, int top)
{
    windowDrag_ = true;
    form_ = form;
    fontName_ = QApplication::font().family();

    scale_ = files->scale;
    folder_ = files->folder;
    fileName_ = files->path.mid(SkinJoinPath(files->folder, QString()).size());
    maxWidth_ = files->maxWidth;
    maxHeight_ = files->maxHeight;
    workSize_ = files->size;
    work_ = std::move(files->normal);
    work_.setDevicePixelRatio(scale_);
    if (form_) {
        // The first skin built on a window (its main skin) shapes it; skins placed on it later
        // (the pages) must not recolour it or replace its mask.
        const QVariant shaper = form_->property(kFormShaperProperty);
        shapesForm_ = !shaper.isValid() || shaper.value<quintptr>() == 0;
        if (shapesForm_) {
            form_->setProperty(kFormShaperProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
            PrepareSkinnedWindow(form_);
        }
        if (files->hasTransparentColor) {
            hasTransparentColor_ = true;
            transparentColor_ = files->transparentColor;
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
    maskFile_ = std::move(files->maskFile);
    readMaskKey_ = files->maskKey;
    readMaskRegion_ = std::move(files->maskRegion);
    arrows_ = std::move(files->arrows);
    denseArrows_ = std::move(files->denseArrows);
    arrowKeys_ = files->arrowKeys;

    hoverTimer_ = new QTimer;
    hoverTimer_->setInterval(kHoverIntervalMs);
    QObject::connect(hoverTimer_, &QTimer::timeout, [this] { hoverTick(); });

    SkinAccessibleInstall();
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
        if (press) {
            swallowPress_ = false;
            pressedHere_ = true;
        }
        // A press on the image acts even when it is what makes the window active (the window
        // manager activates it only after the press arrived): until its release the step counts
        // the window as active.
        const bool active = formIsActive() || pressedHere_;
        if (!leftDown)
            pressedHere_ = false;
        const std::shared_ptr<bool> alive = alive_;
        HandleMouse(x, y, leftDown, active);
        if (*alive && press && capturedItem_ && IsFocusable(*capturedItem_))
            SetFocusItem(capturedItem_, false);
    });
    image_->setShownHandler([this](bool shown) { imageShown(shown); });
    image_->setPaintHook([this] {
        followScreen();
        makeWork();
    });
    image_->setOverlayPainter([this](QPainter& painter) { paintFocusMark(painter); });
    image_->setKeyHandler([this](QKeyEvent* event) { return HandleKey(event->key(), event->modifiers()); });
    image_->setFocusStepHandler([this](bool next, bool fromEdge) { return MoveFocus(next, fromEdge); });
    image_->setFocusHandler([this](bool in) {
        if (in)
            focusChanged();
    });
    SkinAccessibleAdd(this, image_);

    items_ = std::move(files->items);
    takeLayers(*files);

    image_->resize(workSize_);
    image_->showPicture(&work_);
    image_->move(left, top);
    dirty_ = false;
    updateColorKey();
    // An image that cannot be seen yet is drawn when it is painted first.
    if (!keepsWork())
        dropWork();
}

std::optional<std::uint32_t> TSkin::NormalPixel(int x, int y) const
{
    if (normalLayer_.isNull() || x < 0 || y < 0 || x >= workSize_.width() || y >= workSize_.height())
        return std::nullopt;
    uchar p[3] = {};
    normalLayer_.readRow(y * scale_, x * scale_, x * scale_ + 1, p);
    return MakeColor(p[2], p[1], p[0]);
}

QImage TSkin::work() const
{
    if (!work_.isNull() || normalLayer_.isNull())
        return work_;
    // Made for the caller; the picture stays with the copy handed out.
    auto* self = const_cast<TSkin*>(this);
    self->makeWork();
    QImage picture = work_;
    if (!keepsWork())
        self->dropWork();
    return picture;
}

bool TSkin::keepsWork() const { return keepsForGood_ || !form_ || (image_ && image_->isVisible()); }

void TSkin::keepWorkForGood(const char* reason, const TSkinButton& item)
{
    if (keepsForGood_)
        return;
    qCDebug(lcSkin) << "skin keeps its work picture:" << reason << item.name;
    makeWork();  // from the looks so far, while they still tell the picture
    keepsForGood_ = true;
    looks_.clear();
}

void TSkin::makeWork()
{
    if (!work_.isNull() || normalLayer_.isNull() || workSize_.isEmpty())
        return;
    work_ = QImage(workSize_ * scale_, QImage::Format_BGR888);
    if (work_.isNull())
        return;
    work_.setDevicePixelRatio(scale_);
    for (int y = 0; y < work_.height(); ++y)
        normalLayer_.readRow(y, 0, work_.width(), work_.scanLine(y));
    // Every look again, in the order it was drawn in, with the font it was drawn with.
    std::vector<const DrawnLook*> order;
    for (const auto& [item, looks] : looks_) {
        if (looks.drawn)
            order.push_back(looks.drawn.get());
        if (looks.pasted)
            order.push_back(looks.pasted.get());
    }
    std::sort(order.begin(), order.end(), [](const DrawnLook* a, const DrawnLook* b) { return a->order < b->order; });
    const QString font = fontName_;
    for (const DrawnLook* look : order) {
        fontName_ = look->fontName;
        if (look->pasted)
            pastePixels(look->picture, look->pictureAt);
        else
            paintItem(look->item);
    }
    fontName_ = font;
    dirty_ = false;
    dirtyArea_ = QRect();
    if (hasTransparentColor_)
        updateColorKey();
}

void TSkin::takeLayers(SkinFiles& files)
{
    normalLayer_.takeFrom(files.normalLayer, nullptr);
    over_.takeFrom(files.over, &normalLayer_);
    down_.takeFrom(files.down, &normalLayer_);
    disable_.takeFrom(files.disable, &normalLayer_);
    hide_.takeFrom(files.hide, &normalLayer_);
    colorMask_.takeFrom(files.colorMask, &normalLayer_);
}

void TSkin::followScreen()
{
    if (!image_ || normalLayer_.isNull())
        return;
    const int scale = SkinScaleFor(image_->devicePixelRatioF());
    if (scale == scale_)
        unreadScale_ = 0;
    if (scale == scale_ || scale == unreadScale_)
        return;
    std::unique_ptr<SkinFiles> files =
        ReadSkinFiles(folder_, fileName_, maxWidth_, maxHeight_, {}, PictureRows::Decoders::Any, nullptr, scale);
    if (!files || files->size != workSize_) {
        // The pictures cannot be read again: the skin stays at its scale, and is not read again
        // at every paint while the window stays on this screen.
        unreadScale_ = scale;
        return;
    }
    qCDebug(lcSkin) << "skin drawn again at scale" << scale << fileName_;
    scale_ = scale;
    takeLayers(*files);
    denseArrows_ = std::move(files->denseArrows);
    // The items' pasted pictures again, at the new scale.
    for (const auto& item : items_) {
        SkinLayer* const layers[] = {&normalLayer_, &over_, &down_, &disable_};
        for (int slot = 0; slot < 4; ++slot) {
            if (item->imageFiles[slot].isEmpty() || layers[slot]->isNull())
                continue;
            const QImage source = LoadDensePicture(item->imageFiles[slot], scale_, nullptr, pictureScaling(), transparentColor_);
            if (!source.isNull())
                pasteInto(*layers[slot], *item, source, item->imagesSameCoordinates);
        }
    }
    for (SkinLayer* layer : {&normalLayer_, &over_, &down_, &disable_, &hide_, &colorMask_})
        layer->share();
    // Shown pictures are read again for their looks.
    for (auto& [item, looks] : looks_)
        if (looks.pasted && !looks.pasted->picture.isNull()) {
            SkinRect at;
            looks.pasted->picture = picturePixels(*item, &at);
            looks.pasted->pictureAt = at;
        }
    const bool held = !work_.isNull();
    dropWork();
    if (keepsForGood_) {
        // No looks to replay: every item is drawn again over the Normal picture.
        keepsForGood_ = false;
        makeWork();
        keepsForGood_ = true;
        for (const auto& item : items_) {
            if (item->kind == TSkinItemKind::Picture) {
                SkinRect at;
                const QImage pixels = picturePixels(*item, &at);
                pastePixels(pixels, at);
            } else {
                DrawItem(item.get());
            }
        }
    } else if (held) {
        makeWork();
    }
    if (image_)
        image_->showPicture(&work_);
}

void TSkin::dropWork()
{
    work_ = QImage();
    dirty_ = false;
    dirtyArea_ = QRect();
}

void TSkin::imageShown(bool shown)
{
    if (!shown) {
        if (form_ && !keepsForGood_)
            dropWork();
        return;
    }
    windowShown();
    // The window's shape follows the key colour's pixels: known before the window is mapped.
    if (shapesForm_ && hasTransparentColor_)
        makeWork();
}

TSkin::~TSkin()
{
    *alive_ = false;
    SkinAccessibleRemove(this);
    detachDialogKeys();
    if (form_ && shapesForm_)
        form_->setProperty(kFormShaperProperty, QVariant());
    delete hoverTimer_;
    // A balloon this skin shows must not outlive it (the window may close under the pointer).
    BalloonHint* balloon = balloon_ ? balloon_.data() : BalloonHint::sharedIfCreated();
    if (balloon && balloon->isShowing() && balloon->owner() == this)
        balloon->CancelHint();
    if (image_) {
        image_->setMouseHandler({});
        image_->setShownHandler({});
        image_->setPaintHook({});
        image_->setOverlayPainter({});
        image_->setKeyHandler({});
        image_->setFocusStepHandler({});
        image_->setFocusHandler({});
        // The image may outlive the skin: it keeps the last picture.
        image_->setPicture(imageSupplied_ ? work() : work_);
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
        PlaceSkinnedWindow(form_, QRect(x, y, w, h));
    }
    if (readMaskKey_ == maskKeyColour)
        maskRegion_ = readMaskRegion_.value_or(QRegion());
    else
        maskRegion_ = ReadMaskRegion(maskFile_, maskKeyColour).value_or(QRegion());
    readMaskKey_.reset();
    readMaskRegion_.reset();
    updateColorKey();
    return 1;
}

// The form's shape: the mask region (or the whole form) without the pixels of the colour key.
void TSkin::updateColorKey()
{
    if (!form_ || !shapesForm_)
        return;
    // The key colour's pixels are known once the work picture is made (before the form is shown).
    if (hasTransparentColor_ && work_.isNull())
        return;
    if (maskRegion_.isEmpty() && !hasTransparentColor_) {
        if (!appliedMask_.isEmpty()) {
            SetSkinnedWindowShape(form_, QRegion());
            appliedMask_ = QRegion();
        }
        return;
    }
    QRegion shape = maskRegion_.isEmpty() ? QRegion(QRect(QPoint(0, 0), form_->size().expandedTo(workSize_)))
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
        // In window pixels: a pixel is see-through when all of its device pixels have the key.
        const int scale = scale_;
        auto isKey = [&](int x, int y) {
            for (int dy = 0; dy < scale; ++dy) {
                const uchar* p = work_.constScanLine(y * scale + dy) + 3 * x * scale;
                for (int dx = 0; dx < scale; ++dx, p += 3)
                    if (p[0] != b || p[1] != g || p[2] != r)
                        return false;
            }
            return true;
        };
        std::vector<QRect> keyed;
        for (int y = 0; y < workSize_.height(); ++y) {
            int start = -1;
            for (int x = 0; x <= workSize_.width(); ++x) {
                const bool key = x < workSize_.width() && isKey(x, y);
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
        SetSkinnedWindowShape(form_, shape);
        appliedMask_ = shape;
    }
}

void TSkin::SetFont(const QString& fontName, int charset, bool relayout)
{
    if (normalLayer_.isNull())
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
    dirtyArea_ |= area.toQRect().intersected(QRect(QPoint(0, 0), workSize_));
}

void TSkin::Refresh(bool force)
{
    if (!force && !dirty_)
        return;
    dirty_ = false;
    if (work_.isNull())
        return;  // drawn when the image is painted next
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
