/*
 * Lets the user pick a colour in HSV on two linked widgets. The panel owns hue, saturation and
 * value; the bar keeps a copy of the value for its arrow and reads hue and saturation from the
 * panel for its gradient. A click on the panel changes hue and saturation and repaints the bar,
 * while a click on the bar passes its value to the panel, which rebuilds its picture. Colours set
 * by the program do not emit colourChanged; picks that change the colour do.
 */
#include "platform/ui/colour_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

std::uint32_t toWindowsColour(const QColor& c)
{
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

QColor fromWindowsColour(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Position along an axis of length n (0..n-1) as 0..max, reversed.
int reversedAxis(int pos, int n, int max)
{
    // With n 360 and max 359, position 0 gives 359 and position 359 gives 0. The clamp keeps a
    // drag that leaves the widget at the nearest edge, and the early return avoids a division by
    // zero.
    if (n <= 1)
        return max;
    pos = std::clamp(pos, 0, n - 1);
    return max - pos * max / (n - 1);
}

int axisPosition(int v, int n, int max)
{
    // The inverse of reversedAxis, up to integer truncation: with n 101 and max 255, value 128
    // lands on position 49, which reads back as 131. Positions are therefore used for drawing
    // only, and the stored components stay exact.
    if (n <= 1 || max <= 0)
        return 0;
    return (max - v) * (n - 1) / max;
}

}  // namespace

// ---- ColourPanel ------------------------------------------------------------------------------

ColourPanel::ColourPanel(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

std::uint32_t ColourPanel::colour() const { return toWindowsColour(qcolor()); }

void ColourPanel::setColour(std::uint32_t c)
{
    const QColor colour = fromWindowsColour(c);
    int h = 0, s = 0, v = 0;
    colour.getHsv(&h, &s, &v);
    // getHsv reports hue -1 for a colour without saturation.
    if (h < 0)
        h = hue;  // grey keeps the hue it had
    const bool valueChanged = v != value;
    hue = h;
    saturation = s;
    value = v;
    // The picture depends on the size and the value only; a new hue or saturation just moves the
    // cross.
    if (valueChanged)
        rebuild();
    // setValue may emit the bar's valueChanged but does not call back into the panel, so there is
    // no loop.
    if (bar) {
        bar->setValue(value);
        bar->update();  // its gradient follows hue and saturation
    }
    update();
}

void ColourPanel::setCrossColour(const QColor& colour)
{
    cross = colour;
    update();
}

void ColourPanel::setBackground(const QColor& colour)
{
    background = colour;
    update();
}

void ColourPanel::setAxisBar(ColourAxisBar* axisBar)
{
    bar = axisBar;
    // setAxisBar and setPanel call each other to link both sides. Each stores its own pointer
    // before it checks the other's, which ends the recursion after one round.
    if (bar && bar->panel != this)
        bar->setPanel(this);
}

QColor ColourPanel::colourAt(const QPoint& pos) const
{
    return QColor::fromHsv(reversedAxis(pos.x(), width(), 359),
                           reversedAxis(pos.y(), height(), 255), value);
}

void ColourPanel::rebuild()
{
    if (width() <= 0 || height() <= 0) {
        picture = QImage();
        return;
    }
    picture = QImage(size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        // Format_RGB32 holds one 32-bit QRgb per pixel, so a scan line can be written as an array
        // of them.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = colourAt({x, y}).rgb();
    }
}

void ColourPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void ColourPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), background);
    // Catches a picture that does not match the widget's current size before it is drawn.
    if (picture.size() != size())
        rebuild();
    painter.drawImage(0, 0, picture);
    if (!isEnabled()) {
        // Nothing to pick: the field dims and shows no cross.
        painter.fillRect(rect(), QColor(0, 0, 0, 170));
        return;
    }
    const int x = axisPosition(hue, width(), 359);
    const int y = axisPosition(saturation, height(), 255);
    painter.setPen(cross);
    painter.drawLine(x - 5, y, x - 2, y);
    painter.drawLine(x + 2, y, x + 5, y);
    painter.drawLine(x, y - 5, x, y - 2);
    painter.drawLine(x, y + 2, x, y + 5);
}

void ColourPanel::pick(const QPoint& pos)
{
    // The colour is compared before and after, so a drag that stays on the same colour emits
    // nothing.
    const QColor before = qcolor();
    hue = reversedAxis(pos.x(), width(), 359);
    saturation = reversedAxis(pos.y(), height(), 255);
    update();
    if (bar)
        bar->update();
    if (qcolor() != before)
        emit colourChanged(colour());
}

void ColourPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void ColourPanel::setValueFromBar(int v)
{
    // The bar calls this on each pick, even when its value did not change; the check saves the
    // rebuild and the signal. The bar has already repainted itself by then.
    if (v == value)
        return;
    value = v;
    rebuild();
    update();
    emit colourChanged(colour());
}

void ColourPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pick(event->position().toPoint());
}

void ColourPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(event->position().toPoint());
}

// ---- ColourAxisBar ----------------------------------------------------------------------------

ColourAxisBar::ColourAxisBar(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void ColourAxisBar::setPanel(ColourPanel* p)
{
    panel = p;
    if (panel) {
        // Taken over directly instead of through setValue, so linking the two does not emit
        // valueChanged.
        current = panel->value;
        if (panel->bar != this)
            panel->setAxisBar(this);
    }
    update();
}

void ColourAxisBar::setOrientation(Qt::Orientation orientation)
{
    axis = orientation;
    update();
}

void ColourAxisBar::setArrowColour(const QColor& colour)
{
    arrow = colour;
    update();
}

void ColourAxisBar::setValue(int v)
{
    v = std::clamp(v, 0, 255);
    if (v == current)
        return;
    current = v;
    update();
    emit valueChanged(current);
}

void ColourAxisBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Full brightness of the panel's hue and saturation, so the band shows what each value would
    // give; without a panel it runs from white.
    const QColor full = panel ? QColor::fromHsv(panel->hue, panel->saturation, 255) : Qt::white;
    const bool horizontal = axis == Qt::Horizontal;
    QLinearGradient gradient(0, 0, horizontal ? width() : 0, horizontal ? 0 : height());
    gradient.setColorAt(0, full);  // reversed: the full value at the start
    gradient.setColorAt(1, Qt::black);
    const int inset = arrowWidth;
    // The strip left free beside the band holds the arrow. In a horizontal bar of height 20 with
    // arrow width 5, the band covers rows 0 to 14 and the arrow runs from its tip at row 15 to its
    // base at row 19.
    const QRect band = horizontal ? rect().adjusted(0, 0, 0, -inset) : rect().adjusted(0, 0, -inset, 0);
    painter.fillRect(band, gradient);
    if (!isEnabled()) {
        painter.fillRect(rect(), QColor(0, 0, 0, 170));
        return;
    }
    painter.setPen(arrow);
    painter.setBrush(arrow);
    const int length = horizontal ? width() : height();
    const int at = axisPosition(current, length, 255);
    if (horizontal) {
        const int y = height() - 1;
        painter.drawPolygon(QPolygon({QPoint(at, y - inset + 1), QPoint(at - inset / 2, y), QPoint(at + inset / 2, y)}));
    } else {
        const int x = width() - 1;
        painter.drawPolygon(QPolygon({QPoint(x - inset + 1, at), QPoint(x, at - inset / 2), QPoint(x, at + inset / 2)}));
    }
}

void ColourAxisBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void ColourAxisBar::pick(const QPoint& pos)
{
    const bool horizontal = axis == Qt::Horizontal;
    // setValue comes first, so listeners get the bar's valueChanged before the panel's
    // colourChanged.
    setValue(reversedAxis(horizontal ? pos.x() : pos.y(), horizontal ? width() : height(), 255));
    if (panel)
        panel->setValueFromBar(current);
}

void ColourAxisBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pick(event->position().toPoint());
}

void ColourAxisBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(event->position().toPoint());
}
