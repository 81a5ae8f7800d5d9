#include "platform/ui/skin_image.h"

#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QPainter>

#include <cstring>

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
    const bool resized = picture.size() != this->picture().size();
    shown_ = nullptr;
    picture_ = picture;
    if (resized)
        resize(picture_.size());
    update();
}

void SkinImage::showPicture(const QImage* picture)
{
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
    if (shown_ || source.size() != picture_.size() || source.format() != picture_.format() || source.depth() % 8) {
        setPicture(source);
        return;
    }
    const QRect r = area.intersected(picture_.rect());
    if (r.isEmpty())
        return;
    const int bytes = source.depth() / 8;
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
    if (paintHook_) {
        const auto hook = paintHook_;
        hook();
    }
    QPainter painter(this);
    painter.drawImage(event->rect(), picture(), event->rect());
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
