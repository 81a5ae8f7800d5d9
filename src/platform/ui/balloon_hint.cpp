/*
 * Sizes, places and paints a tooltip-like window whose tail tip touches a given screen point.
 * ActivateHint stores the text, direction and tip, measures the text in bold and moves the window
 * so that the tail meets the tip; paintEvent later draws from those stored values and the window
 * size. Both rely on the same padding and tail constants, so a change to one calculation has to be
 * matched in the other.
 */
#include "platform/ui/balloon_hint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kTail = 10;     // height of the pointer triangle
constexpr int kPadding = 8;
constexpr int kTailOffset = 14;  // tip distance from the balloon's left edge
constexpr int kMaxTextWidth = 360;
}  // namespace

BalloonHint::BalloonHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

namespace {
QPointer<BalloonHint>& sharedBalloon()
{
    static QPointer<BalloonHint> balloon;
    return balloon;
}
}  // namespace

BalloonHint* BalloonHint::shared()
{
    QPointer<BalloonHint>& balloon = sharedBalloon();
    // QPointer turns null when the balloon is deleted, so a later call makes a new one instead of
    // returning a dangling pointer.
    if (!balloon) {
        balloon = new BalloonHint;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, balloon.data(), &QObject::deleteLater);
    }
    return balloon;
}

BalloonHint* BalloonHint::sharedIfCreated() { return sharedBalloon(); }

void BalloonHint::ActivateHint(QWidget* anchor, QPoint anchorPoint, const QString& title,
                               Direction direction, const void* owner)
{
    owner_ = owner;
    title_ = title;
    direction_ = direction;
    tip_ = anchor ? anchor->mapToGlobal(anchorPoint) : anchorPoint;
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // Measured after setFont, so that the metrics are those of the bold font used for painting. A
    // text of 100 by 16 gives a window of 117 by 43; with the tip at y 200 and AboveRight, its top
    // is at 157.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, kMaxTextWidth, 10000),
                                                  Qt::TextWordWrap, title_);
    const QSize size(text.width() + 2 * kPadding + 1, text.height() + 2 * kPadding + kTail + 1);
    const int x = tip_.x() - kTailOffset;
    const int y = direction == Direction::BelowRight ? tip_.y() : tip_.y() - size.height();
    setGeometry(x, y, size.width(), size.height());
    showing_ = true;
    show();
    update();
}

void BalloonHint::CancelHint()
{
    showing_ = false;
    owner_ = nullptr;
    hide();
}

void BalloonHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool below = direction_ == Direction::BelowRight;
    // The half-pixel offset centres the one-pixel outline on whole pixels, which is what the extra
    // pixel in the window size is for.
    const QRectF body(0.5, below ? kTail + 0.5 : 0.5, width() - 1, height() - kTail - 1);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPainterPath tail;
    if (below) {
        tail.moveTo(kTailOffset, 0.5);
        // The tail's base reaches one pixel into the body, so that united() merges both into a
        // single outline.
        tail.lineTo(kTailOffset - 6, body.top() + 1);
        tail.lineTo(kTailOffset + 8, body.top() + 1);
    } else {
        tail.moveTo(kTailOffset, height() - 0.5);
        tail.lineTo(kTailOffset - 6, body.bottom() - 1);
        tail.lineTo(kTailOffset + 8, body.bottom() - 1);
    }
    tail.closeSubpath();
    path = path.united(tail);
    painter.setPen(QColor(0x20, 0xB7, 0xFB));
    painter.setBrush(QColor(0x28, 0x28, 0x28, 240));
    painter.drawPath(path);
    painter.setPen(QColor(0xE0, 0xE0, 0xE0));
    painter.drawText(body.adjusted(kPadding, kPadding, -kPadding, -kPadding).toRect(),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, title_);
}
