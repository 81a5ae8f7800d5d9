/*
 * Paints either its own picture or one that belongs to the caller, and passes mouse events on to a
 * handler. Code here reads through picture(), which prefers the caller's picture, so switching
 * between the two modes means changing shown_ and picture_ together. Handlers and the paint hook
 * are called through copies, because replacing a std::function while it runs would destroy the
 * code being executed.
 */
#include "platform/ui/skin_image.h"

#include <QHideEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QPainter>

#include <cstring>

SkinImage::SkinImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SkinImage::setPicture(const QImage& picture)
{
    // Compared before shown_ is cleared, because picture() must still give the picture shown so
    // far.
    const bool resized = picture.size() != this->picture().size();
    shown_ = nullptr;
    picture_ = picture;
    if (resized)
        resize(picture_.size());
    update();
}

void SkinImage::showPicture(const QImage* picture)
{
    // A null pointer ends the borrowing and leaves an empty picture, which shrinks the widget to
    // nothing. A pointer to a null image keeps the size instead.
    if (!picture) {
        setPicture(QImage());
        return;
    }
    const bool resized = !picture->isNull() && picture->size() != this->picture().size();
    shown_ = picture;
    picture_ = QImage();
    if (resized)
        resize(picture->size());
    update();
}

void SkinImage::showArea(const QRect& area)
{
    const QRect r = area.intersected(picture().rect());
    if (!r.isEmpty())
        update(r);
}

void SkinImage::updateArea(const QImage& source, const QRect& area)
{
    // A borrowed picture is const and cannot be written to, and pixels smaller than a byte cannot
    // be copied by byte offset; both cases take the whole source.
    if (shown_ || source.size() != picture_.size() || source.format() != picture_.format() || source.depth() % 8) {
        setPicture(source);
        return;
    }
    const QRect r = area.intersected(picture_.rect());
    if (r.isEmpty())
        return;
    const int bytes = source.depth() / 8;
    // QRect::bottom() is the last row inside, hence <=. At 24 bits per pixel, a left edge of 10
    // starts 30 bytes into the line. scanLine first detaches picture_ if it still shares its data
    // with another image.
    for (int y = r.top(); y <= r.bottom(); ++y)
        std::memcpy(picture_.scanLine(y) + r.left() * bytes, source.constScanLine(y) + r.left() * bytes,
                    static_cast<std::size_t>(r.width()) * bytes);
    update(r);
}

void SkinImage::showEvent(QShowEvent* event)
{
    if (!event->spontaneous() && shownHandler_) {
        const auto handler = shownHandler_;  // a copy: the handler may detach itself
        handler(true);
    }
}

void SkinImage::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous() && shownHandler_) {
        const auto handler = shownHandler_;
        handler(false);
    }
}

void SkinImage::paintEvent(QPaintEvent* event)
{
    // Runs before picture() is read, so the hook may still draw into the picture or switch it.
    if (paintHook_) {
        const auto hook = paintHook_;
        hook();
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), picture(), event->rect());
}

void SkinImage::forward(QMouseEvent* event)
{
    if (!handler_)
        return;
    const QPoint p = event->position().toPoint();
    // A move with the left button held gives leftDown true and press false. On release, buttons()
    // no longer contains the released button, so leftDown is false.
    const bool press = event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton;
    // A copy: the handler may detach itself (its skin destroyed by an item callback).
    const MouseHandler handler = handler_;
    handler(p.x(), p.y(), event->buttons().testFlag(Qt::LeftButton), press);
}

void SkinImage::mousePressEvent(QMouseEvent* event) { forward(event); }
void SkinImage::mouseMoveEvent(QMouseEvent* event) { forward(event); }
void SkinImage::mouseReleaseEvent(QMouseEvent* event) { forward(event); }
