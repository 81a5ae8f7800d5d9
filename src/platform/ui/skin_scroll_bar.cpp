#include "platform/ui/skin_scroll_bar.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <vector>

Q_LOGGING_CATEGORY(lcScrollBar, "qtx.ui.scrollbar")

namespace {

// Picture columns of the bitmap, per orientation: first arrow, last arrow, thumb, track.
constexpr int kColumnsVertical[] = {0, 1, 2, 3};
constexpr int kColumnsHorizontal[] = {4, 5, 6, 7};
constexpr int kBitmapColumns = 8, kBitmapRows = 3;
// The thumb keeps caps of this many pixels of its picture at both ends when it is long.
constexpr int kThumbCap = 4;
// Below this length the whole thumb cell is scaled; from it on, the middle between the two caps
// gets at least 10 pixels.
constexpr int kSlicedThumbFrom = 18;
// A thumb drag holds while the pointer stays this close to the bar (left and right, above and below).
constexpr int kDragSlackSide = 120, kDragSlackEnds = 30;

// a * b / c with a wide intermediate, rounded half away from zero; 0 when c is 0.
int mulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // Magnitudes are divided and the sign is put back afterwards, because integer division
    // truncates towards zero. For -7 * 1 / 2 this gives (7 + 1) / 2 = 4 and so -4, where adding
    // the half to -7 directly would give -3.
    const std::int64_t n = static_cast<std::int64_t>(a) * b;
    const bool negative = (n < 0) != (c < 0);
    const std::int64_t num = n < 0 ? -n : n;
    const std::int64_t den = c < 0 ? -static_cast<std::int64_t>(c) : c;
    const std::int64_t q = (num + den / 2) / den;
    return static_cast<int>(negative ? -q : q);
}

// Process-wide: the bitmap's path, the bitmap while any list carries the bars, and the lists.
class QelSkinScrollBarInfo;
struct ScrollBarSkin {
    QString path;
    std::shared_ptr<const QImage> bitmap;
    std::shared_ptr<const QImage> dense;  // "<name>@2x.bmp", exactly twice the size, when there is one
    std::vector<QelSkinScrollBarInfo*> lists;
};

ScrollBarSkin& skin()
{
    static ScrollBarSkin s;
    return s;
}

std::shared_ptr<const QImage> loadBitmap(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || file.suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0)
        return nullptr;
    QImage image(path, "BMP");
    // An image that could not be decoded has size 0 by 0, so this test covers a failed load as
    // well.
    if (image.width() < kBitmapColumns * SkinScrollBar::kCell || image.height() < kBitmapRows * SkinScrollBar::kCell) {
        qCInfo(lcScrollBar) << "scroll-bar bitmap" << path << "is missing or too small:" << image.size();
        return nullptr;
    }
    // The target format has no alpha channel, so the cells cover what is beneath them, as a widget
    // with WA_OpaquePaintEvent must do.
    return std::make_shared<const QImage>(image.convertToFormat(QImage::Format_BGR888));
}

// The bitmap for screens of twice the density, beside it: nothing unless exactly twice its size.
std::shared_ptr<const QImage> loadDenseBitmap(const QString& path, const QImage& single)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QImage image(path.left(dot) + QStringLiteral("@2x") + path.mid(dot), "BMP");
    if (image.size() != single.size() * 2)
        return nullptr;
    return std::make_shared<const QImage>(image.convertToFormat(QImage::Format_BGR888));
}

// An item view also listens to its bars (for fetching more rows and the hovered row); a bar put in
// later must be heard the same way.
void connectToView(QAbstractScrollArea* area, QScrollBar* bar)
{
    if (!qobject_cast<QAbstractItemView*>(area))
        return;
    // These slots are protected in QAbstractItemView, so they are connected by name; a member
    // function pointer would not compile here. UniqueConnection prevents a second delivery if the
    // same bar is connected again.
    if (bar->orientation() == Qt::Vertical) {
        QObject::connect(bar, SIGNAL(actionTriggered(int)), area, SLOT(verticalScrollbarAction(int)),
                         Qt::UniqueConnection);
        QObject::connect(bar, SIGNAL(valueChanged(int)), area, SLOT(verticalScrollbarValueChanged(int)),
                         Qt::UniqueConnection);
    } else {
        QObject::connect(bar, SIGNAL(actionTriggered(int)), area, SLOT(horizontalScrollbarAction(int)),
                         Qt::UniqueConnection);
        QObject::connect(bar, SIGNAL(valueChanged(int)), area, SLOT(horizontalScrollbarValueChanged(int)),
                         Qt::UniqueConnection);
    }
}

void setBar(QAbstractScrollArea* area, QScrollBar* bar)
{
    // The area copies range, page, position and visibility from the bar it replaces, then deletes it.
    if (bar->orientation() == Qt::Vertical)
        area->setVerticalScrollBar(bar);
    else
        area->setHorizontalScrollBar(bar);
    connectToView(area, bar);
}

// The record of one list box with skinned bars: a child of the list box, so that it goes with it.
class QelSkinScrollBarInfo : public QObject {
public:
    QelSkinScrollBarInfo(QAbstractScrollArea* listBox, const std::shared_ptr<const QImage>& bitmap)
        : QObject(listBox), listBox_(listBox)
    {
        setObjectName(QStringLiteral("Velmor Skin ScrollBar"));
        skin().lists.push_back(this);
        for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
            auto* bar = new SkinScrollBar(o, bitmap, nullptr, skin().dense);
            bar->setCursor(listBox->cursor());
            bars_[o == Qt::Vertical ? 0 : 1] = bar;
            setBar(listBox, bar);
        }
    }

    ~QelSkinScrollBarInfo() override
    {
        auto& lists = skin().lists;
        lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
        if (lists.empty()) {
            skin().bitmap.reset();
            skin().dense.reset();
        }
    }

    QAbstractScrollArea* listBox() const { return listBox_; }

    // Plain bars again, in the state the skinned ones had.
    void restorePlainBars()
    {
        // Only a bar that is still the installed one is replaced; a bar that other code has put in
        // since stays.
        if (bars_[0] && listBox_->verticalScrollBar() == bars_[0])
            setBar(listBox_, new QScrollBar(Qt::Vertical));
        if (bars_[1] && listBox_->horizontalScrollBar() == bars_[1])
            setBar(listBox_, new QScrollBar(Qt::Horizontal));
    }

private:
    QAbstractScrollArea* listBox_;  // the parent
    QPointer<SkinScrollBar> bars_[2];
};

// Compares addresses only. Looking up null finds nothing, because AttachSkinScrollBars creates no
// record for a null list box.
QelSkinScrollBarInfo* infoOf(const QAbstractScrollArea* listBox)
{
    for (QelSkinScrollBarInfo* info : skin().lists)
        if (info->listBox() == listBox)
            return info;
    return nullptr;
}

}  // namespace

void SetScrollBarBitmap(const QString& path)
{
    // Takes effect at the next load, which happens only once no list carries skinned bars. Lists
    // attached before that still share the bitmap already loaded.
    skin().path = path;
}

bool AttachSkinScrollBars(QAbstractScrollArea* listBox)
{
    if (!listBox)
        return false;
    if (infoOf(listBox))
        return true;
    ScrollBarSkin& s = skin();
    if (s.lists.empty() && !s.bitmap) {
        s.bitmap = loadBitmap(s.path);
        // Only where a screen is dense enough to use it (elsewhere the bitmap is scaled smoothly).
        const QList<QScreen*> screens = QGuiApplication::screens();
        const bool dense = std::any_of(screens.begin(), screens.end(),
                                       [](const QScreen* screen) { return screen->devicePixelRatio() > 1; });
        s.dense = s.bitmap && dense ? loadDenseBitmap(s.path, *s.bitmap) : nullptr;
    }
    if (!s.bitmap)
        return false;  // the list keeps its plain bars
    new QelSkinScrollBarInfo(listBox, s.bitmap);
    return true;
}

void DetachSkinScrollBars(QAbstractScrollArea* listBox)
{
    if (QelSkinScrollBarInfo* info = infoOf(listBox)) {
        // The bars are restored first, since the plain ones take over range and position from the
        // skinned ones, which the area then deletes.
        info->restorePlainBars();
        delete info;
    }
}

bool HasSkinScrollBars(const QAbstractScrollArea* listBox)
{
    return listBox && infoOf(listBox) != nullptr;
}

int SkinScrollBarListCount()
{
    return static_cast<int>(skin().lists.size());
}

bool ScrollBarBitmapLoaded()
{
    return skin().bitmap != nullptr;
}

// ---- the bar ------------------------------------------------------------------------------------

SkinScrollBar::SkinScrollBar(Qt::Orientation orientation, std::shared_ptr<const QImage> bitmap, QWidget* parent,
                             std::shared_ptr<const QImage> dense)
    : QScrollBar(orientation, parent), bitmap_(std::move(bitmap)), dense_(std::move(dense))
{
    setObjectName(orientation == Qt::Vertical ? QStringLiteral("SkinScrollBarVertical")
                                              : QStringLiteral("SkinScrollBarHorizontal"));
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    repeat_.setSingleShot(true);
    repeat_.setTimerType(Qt::PreciseTimer);
    repeat_.setInterval(kRepeatMs);
    connect(&repeat_, &QTimer::timeout, this, [this] { repeatTimeout(); });
}

SkinScrollBar::~SkinScrollBar() = default;

// Splits the bar into five adjoining parts. Example: a vertical bar 16 wide and 200 long, range 0
// to 100, page 25, position 50. The arrows take 16 each, leaving a track from 16 to 184, 168 long.
// The thumb is 168 * 25 / 125, rounded to 34, and starts at 16 + 50 * 134 / 100 = 83. The track
// before it is 16 to 83 and the track after it 117 to 184.
SkinScrollBar::Layout SkinScrollBar::layout() const
{
    Layout l;
    const bool vertical = orientation() == Qt::Vertical;
    const int length = vertical ? height() : width();
    const int thickness = vertical ? width() : height();
    // Returned without setting valid, which callers check before they use the parts.
    if (length <= 0 || thickness <= 0)
        return l;
    // Square arrows, as long as the bar is thick; a short bar shares its length between them.
    const int arrow = std::min(thickness, length / 2);
    l.trackStart = arrow;
    l.trackEnd = length - arrow;
    const int trackLength = l.trackEnd - l.trackStart;
    const int range = maximum() - minimum();
    const int page = std::max(0, pageStep());
    int thumbStart = l.trackStart;
    l.thumbLength = trackLength;
    // With nothing to scroll, the thumb fills the whole track and both track parts are empty.
    if (range > 0) {
        l.thumbLength = std::clamp(mulDiv(trackLength, page, range + page), 0, trackLength);
        // sliderPosition rather than value, so that the thumb follows a drag even when tracking is
        // off and the value changes only on release.
        const int position = std::clamp(sliderPosition(), minimum(), maximum()) - minimum();
        thumbStart = l.trackStart + mulDiv(position, trackLength - l.thumbLength, range);
    }
    // from is inside and to is outside, so neighbouring parts share a boundary without gap or
    // overlap.
    const auto span = [&](int from, int to) {
        return vertical ? QRect(0, from, thickness, to - from) : QRect(from, 0, to - from, thickness);
    };
    l.parts[kFirstArrow] = span(0, arrow);
    l.parts[kLastArrow] = span(length - arrow, length);
    l.parts[kTrackBefore] = span(l.trackStart, thumbStart);
    l.parts[kThumb] = span(thumbStart, thumbStart + l.thumbLength);
    l.parts[kTrackAfter] = span(thumbStart + l.thumbLength, l.trackEnd);
    l.valid = true;
    return l;
}

std::array<QRect, 5> SkinScrollBar::partRects() const
{
    return layout().parts;
}

int SkinScrollBar::hitTest(QPoint point) const
{
    if (!rect().contains(point))
        return kNoPart;
    const Layout l = layout();
    if (!l.valid)
        return kNoPart;
    // The parts tile the bar, so a point inside it that is in none of these four is on the thumb.
    for (int part : {kFirstArrow, kLastArrow, kTrackBefore, kTrackAfter})
        if (l.parts[part].contains(point))
            return part;
    return kThumb;
}

// ---- painting -----------------------------------------------------------------------------------

void SkinScrollBar::drawPart(QPainter& painter, int part, QRect rect) const
{
    const int* columns = orientation() == Qt::Vertical ? kColumnsVertical : kColumnsHorizontal;
    const int column = part == kFirstArrow ? columns[0]
                       : part == kLastArrow ? columns[1]
                       : part == kThumb     ? columns[2]
                                            : columns[3];
    const int row = part == hovered_ ? state_ : kNormal;
    const QRect cell(column * kCell, row * kCell, kCell, kCell);
    // On a denser screen the cells of the bitmap made for it (the same cells at twice the size).
    const bool dense = dense_ && devicePixelRatioF() > 1;
    const QImage& picture = dense ? *dense_ : *bitmap_;
    const int scale = dense ? 2 : 1;
    auto from = [scale](const QRect& r) { return QRect(r.topLeft() * scale, r.size() * scale); };
    const bool vertical = orientation() == Qt::Vertical;
    const int length = vertical ? rect.height() : rect.width();
    if (part != kThumb || length < kSlicedThumbFrom) {
        painter.drawImage(rect, picture, from(cell));
        return;
    }
    // A long thumb: its picture's end caps unstretched, the middle stretched between them.
    const int middle = kCell - 2 * kThumbCap;
    if (vertical) {
        painter.drawImage(QRect(rect.left(), rect.top(), rect.width(), kThumbCap), picture,
                          from(QRect(cell.left(), cell.top(), kCell, kThumbCap)));
        painter.drawImage(QRect(rect.left(), rect.top() + kThumbCap, rect.width(), length - 2 * kThumbCap), picture,
                          from(QRect(cell.left(), cell.top() + kThumbCap, kCell, middle)));
        painter.drawImage(QRect(rect.left(), rect.bottom() + 1 - kThumbCap, rect.width(), kThumbCap), picture,
                          from(QRect(cell.left(), cell.bottom() + 1 - kThumbCap, kCell, kThumbCap)));
    } else {
        painter.drawImage(QRect(rect.left(), rect.top(), kThumbCap, rect.height()), picture,
                          from(QRect(cell.left(), cell.top(), kThumbCap, kCell)));
        painter.drawImage(QRect(rect.left() + kThumbCap, rect.top(), length - 2 * kThumbCap, rect.height()), picture,
                          from(QRect(cell.left() + kThumbCap, cell.top(), middle, kCell)));
        painter.drawImage(QRect(rect.right() + 1 - kThumbCap, rect.top(), kThumbCap, rect.height()), picture,
                          from(QRect(cell.right() + 1 - kThumbCap, cell.top(), kThumbCap, kCell)));
    }
}

void SkinScrollBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Layout l = layout();
    // With WA_OpaquePaintEvent Qt does not clear the background, so the area has to be filled here
    // even when there is nothing to draw.
    if (!bitmap_ || !l.valid) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int part = kFirstArrow; part <= kLastArrow; ++part)
        if (!l.parts[part].isEmpty())
            drawPart(painter, part, l.parts[part]);
}

// ---- mouse --------------------------------------------------------------------------------------

void SkinScrollBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // Accepted so that the click does not travel on to the parent widget.
        event->accept();
        return;
    }
    mouseInput(Input::Down, event->position().toPoint(), true);
}

void SkinScrollBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second of two quick presses as a double click; treating it as a press makes
    // each quick click on an arrow step.
    mousePressEvent(event);
}

void SkinScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    // button() is empty for a move, so the held state comes from buttons().
    mouseInput(Input::Move, event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void SkinScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    mouseInput(Input::Up, event->position().toPoint(), false);
}

void SkinScrollBar::leaveEvent(QEvent*)
{
    // A leave event has no position of its own; the Leave branch does not read the point either.
    mouseInput(Input::Leave, lastPoint_, false);
}

void SkinScrollBar::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();  // the skinned bar has no menu
}

void SkinScrollBar::hideEvent(QHideEvent* event)
{
    reset();
    QScrollBar::hideEvent(event);
}

void SkinScrollBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        reset();
    QScrollBar::changeEvent(event);
}

// A bar that goes away or is disabled in the middle of a click lets go of it.
void SkinScrollBar::reset()
{
    // The timer, the slider's down state and the part fields are cleared together; otherwise a bar
    // shown again could go on repeating or draw a part as pressed.
    repeat_.stop();
    if (isSliderDown())
        setSliderDown(false);
    pressed_ = hovered_ = painted_ = kNoPart;
    state_ = kNormal;
    update();
}

void SkinScrollBar::repeatTimeout()
{
    // Only while the button is still held; the release ends the repetition otherwise.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        mouseInput(Input::Repeat, lastPoint_, true);
}

// First works out which part is hovered and how it looks, then acts on the pressed part. pressed_
// is set on Down and kept until Up, Leave or reset, so the action belongs to the part where the
// click began, wherever the pointer goes meanwhile.
void SkinScrollBar::mouseInput(Input input, QPoint point, bool buttonDown)
{
    const int oldState = state_;
    if (input == Input::Leave) {
        // The bar holds the mouse while a button is down, so this ends a click only when the
        // window system took the mouse away; the list lets go of the thumb then.
        repeat_.stop();
        if (isSliderDown())
            setSliderDown(false);
        hovered_ = pressed_ = kNoPart;
        state_ = kNormal;
    } else {
        lastPoint_ = point;
        hovered_ = hitTest(point);
        if (input == Input::Down)
            pressed_ = hovered_;
        // While the button is held, only the part that was pressed can look pressed, and other
        // parts stay normal instead of lighting up. Without the button, the part under the pointer
        // is hot.
        if (hovered_ == kNoPart)
            state_ = kNormal;
        else if (hovered_ == pressed_)
            state_ = buttonDown ? kPressed : kHot;
        else
            state_ = buttonDown ? kNormal : kHot;
    }
    // Comparing the state alone would miss a move from one hot part to another, where the state
    // stays the same but the highlighted part changes.
    if (hovered_ != painted_ || state_ != oldState)
        update();
    painted_ = hovered_;
    // Plain hovering ends here, and so does Leave, which has just cleared pressed_.
    if (pressed_ == kNoPart)
        return;
    if (input == Input::Up) {
        // For the thumb the final position is committed as the value before the slider is let go,
        // which matters when tracking is off.
        repeat_.stop();
        if (pressed_ == kThumb)
            setValue(sliderPosition());
        if (isSliderDown())
            setSliderDown(false);
        pressed_ = kNoPart;
        return;
    }
    if (pressed_ == kThumb)
        drag(input, along(point));
    else
        stepPressedPart(input);
}

void SkinScrollBar::drag(Input input, int c)
{
    const Layout l = layout();
    if (!l.valid)
        return;
    // The press records where the pointer and the value were. The travelled distance is then 0, so
    // the thumb does not jump to the pointer. Setting the slider down comes before
    // setSliderPosition, which emits sliderMoved only while it is down.
    if (input == Input::Down) {
        dragOrigin_ = c;
        dragStart_ = value();
        setSliderDown(true);
    }
    int target = dragStart_;
    // Far away from the bar the list goes back to where the drag began, until the pointer returns.
    const QRect near = rect().adjusted(-kDragSlackSide, -kDragSlackEnds, kDragSlackSide, kDragSlackEnds);
    if (near.contains(lastPoint_)) {
        // Pixels the thumb can move. With a track of 168, a thumb of 34 and a range of 100, travel
        // is 134, so dragging 67 pixels changes the position by 50. The distance is measured from
        // the press each time, so rounding errors do not add up.
        const int travel = (l.trackEnd - l.trackStart) - l.thumbLength;
        if (travel > 0)
            target = dragStart_ + mulDiv(c - dragOrigin_, maximum() - minimum(), travel);
        target = std::clamp(target, minimum(), maximum());
    }
    setSliderPosition(target);
}

void SkinScrollBar::stepPressedPart(Input input)
{
    // Only the press and the timer step; otherwise each small pointer movement on a held arrow
    // would scroll.
    if (input == Input::Move)
        return;
    // The state is worked out anew for each repeat. When paging brings the thumb under the
    // pointer, the hovered part is no longer the pressed one, the state becomes normal and the
    // paging stops there.
    if (state_ == kPressed) {
        const int page = std::max(1, pageStep());
        SliderAction action = SliderNoAction;
        int step = 0;
        switch (pressed_) {
        case kFirstArrow: action = SliderSingleStepSub; step = -singleStep(); break;
        case kTrackBefore: action = SliderPageStepSub; step = -page; break;
        case kTrackAfter: action = SliderPageStepAdd; step = page; break;
        case kLastArrow: action = SliderSingleStepAdd; step = singleStep(); break;
        default: break;
        }
        // At the end of the range the target equals the value and no action is sent. With value
        // 95, page 25 and maximum 100 the target is 100, so the action still runs; at 100 it does
        // not. triggerAction is used instead of setValue because it emits actionTriggered, to
        // which item views are connected.
        const int target = std::clamp(value() + step, minimum(), maximum());
        if (action != SliderNoAction && target != value())
            triggerAction(action);
    }
    // Restarted even when no step was made, so that scrolling resumes if the pointer returns to
    // the pressed part while the button is still down.
    repeat_.start();
}
