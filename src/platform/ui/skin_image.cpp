#include "platform/ui/skin_image.h"

#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QPainter>

#include <cstring>

namespace {

// Pictures may carry a device pixel ratio: the widget's size and every area are in window pixels.
QSize logicalSize(const QImage& picture) { return picture.deviceIndependentSize().toSize(); }

QRect logicalRect(const QImage& picture) { return QRect(QPoint(0, 0), logicalSize(picture)); }

QRect deviceRect(const QRect& r, qreal ratio)
{
    return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect();
}

}  // namespace

SkinImage::SkinImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab reaches it; a press of the primary button takes the focus (see mousePressEvent), others
    // leave it where it is (an edit box open over the picture keeps it).
    setFocusPolicy(Qt::TabFocus);
}

void SkinImage::setPicture(const QImage& picture)
{
    const bool resized = logicalSize(picture) != logicalSize(this->picture());
    shown_ = nullptr;
    picture_ = picture;
    if (resized)
        resize(logicalSize(picture_));
    update();
}

void SkinImage::showPicture(const QImage* picture)
{
    if (!picture) {
        setPicture(QImage());
        return;
    }
    const bool resized = !picture->isNull() && logicalSize(*picture) != logicalSize(this->picture());
    shown_ = picture;
    picture_ = QImage();
    if (resized)
        resize(logicalSize(*picture));
    update();
}

void SkinImage::showArea(const QRect& area)
{
    const QRect r = area.intersected(logicalRect(picture()));
    if (!r.isEmpty())
        update(r);
}

void SkinImage::updateArea(const QImage& source, const QRect& area)
{
    if (shown_ || source.size() != picture_.size() || source.format() != picture_.format() || source.depth() % 8
        || source.devicePixelRatio() != picture_.devicePixelRatio()) {
        setPicture(source);
        return;
    }
    const QRect r = area.intersected(logicalRect(picture_));
    if (r.isEmpty())
        return;
    const QRect d = deviceRect(r, picture_.devicePixelRatio()).intersected(picture_.rect());
    const int bytes = source.depth() / 8;
    for (int y = d.top(); y <= d.bottom(); ++y)
        std::memcpy(picture_.scanLine(y) + d.left() * bytes, source.constScanLine(y) + d.left() * bytes,
                    static_cast<std::size_t>(d.width()) * bytes);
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
    if (paintHook_) {
        const auto hook = paintHook_;
        hook();
    }
    QPainter painter(this);
    const QImage& shown = picture();
    const qreal ratio = shown.devicePixelRatio();
    // A picture denser than the screen (the "@2x" work picture on a screen of 1.5) is scaled down
    // smoothly; at the screen's own density it is copied pixel for pixel.
    if (ratio != devicePixelRatioF())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect r = event->rect();
    painter.drawImage(QRectF(r), shown, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
    if (overlay_) {
        const auto overlay = overlay_;
        overlay(painter);
    }
}

void SkinImage::keyPressEvent(QKeyEvent* event)
{
    if (keyHandler_) {
        const auto handler = keyHandler_;  // a copy: the handler may destroy its owner
        if (handler(event)) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void SkinImage::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && focusStep_) {
        const auto step = focusStep_;
        if (!step(reason == Qt::TabFocusReason, true)) {
            // Nothing here takes the keyboard: on to the next widget.
            QWidget::focusNextPrevChild(reason == Qt::TabFocusReason);
            return;
        }
    }
    if (focusHandler_) {
        const auto handler = focusHandler_;
        handler(true);
    }
    update();
}

void SkinImage::focusOutEvent(QFocusEvent*)
{
    if (focusHandler_) {
        const auto handler = focusHandler_;
        handler(false);
    }
    update();
}

bool SkinImage::focusNextPrevChild(bool next)
{
    if (!focusStep_)
        return QWidget::focusNextPrevChild(next);
    const auto step = focusStep_;
    if (hasFocus() && step(next, false))
        return true;
    const bool moved = QWidget::focusNextPrevChild(next);
    // The only widget of its window that takes the focus: around to its first or last item.
    if (hasFocus() && step(next, true))
        update();
    return moved;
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

void SkinImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    forward(event);
}
void SkinImage::mouseMoveEvent(QMouseEvent* event) { forward(event); }
void SkinImage::mouseReleaseEvent(QMouseEvent* event) { forward(event); }
