// Skinned scroll bars for the list boxes of skinned windows. A list box keeps its own scrolling
// logic (range, page and position stay the list's own); its scroll-bar widgets are replaced by
// bars that paint themselves from one bitmap of 18 x 18 cells ("ScrollBar.bmp": 8 columns of
// pictures, 3 rows of states) and turn clicks, held buttons and thumb drags into the list's
// ordinary scroll actions. Without a usable bitmap a list keeps its plain bars.
#pragma once

#include <QRect>
#include <QScrollBar>
#include <QTimer>

#include <array>
#include <memory>

class QAbstractScrollArea;
class QImage;

// Where the bitmap lies; read when the first list box is attached.
void SetScrollBarBitmap(const QString& path);
// Gives listBox skinned bars (both orientations); true when it has them afterwards.
bool AttachSkinScrollBars(QAbstractScrollArea* listBox);
// Gives listBox plain bars again. Happens by itself when the list box is destroyed.
void DetachSkinScrollBars(QAbstractScrollArea* listBox);
bool HasSkinScrollBars(const QAbstractScrollArea* listBox);
// Number of list boxes that carry skinned bars; the bitmap is held while it is not 0.
int SkinScrollBarListCount();
bool ScrollBarBitmapLoaded();

// One bar of one orientation. Parts along the bar: first arrow, track before the thumb, thumb,
// track after the thumb, last arrow.
class SkinScrollBar : public QScrollBar {
    Q_OBJECT
public:
    enum Part : int { kFirstArrow = 0, kTrackBefore = 1, kThumb = 2, kTrackAfter = 3, kLastArrow = 4, kNoPart = 5 };
    enum State : int { kNormal = 0, kHot = 1, kPressed = 2 };
    static constexpr int kCell = 18;
    static constexpr int kRepeatMs = 50;

    // dense: the bitmap for screens above 1 device pixel per window pixel (twice the size), if any.
    SkinScrollBar(Qt::Orientation orientation, std::shared_ptr<const QImage> bitmap, QWidget* parent = nullptr,
                  std::shared_ptr<const QImage> dense = nullptr);
    ~SkinScrollBar() override;

    // The parts' rectangles in bar coordinates; all empty when the bar has no room.
    std::array<QRect, 5> partRects() const;
    // The part under point (bar coordinates), kNoPart outside the bar.
    int hitTest(QPoint point) const;
    int hoveredPart() const { return hovered_; }
    int pressedPart() const { return pressed_; }
    int state() const { return state_; }
    bool repeating() const { return repeat_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Input { Move, Down, Up, Leave, Repeat };
    struct Layout {
        std::array<QRect, 5> parts;
        int trackStart = 0, trackEnd = 0, thumbLength = 0;
        bool valid = false;
    };
    Layout layout() const;
    int along(QPoint point) const { return orientation() == Qt::Vertical ? point.y() : point.x(); }
    void mouseInput(Input input, QPoint point, bool buttonDown);
    void drag(Input input, int c);
    void stepPressedPart(Input input);
    void repeatTimeout();
    void reset();
    void drawPart(class QPainter& painter, int part, QRect rect) const;

    std::shared_ptr<const QImage> bitmap_;
    std::shared_ptr<const QImage> dense_;
    QTimer repeat_;
    QPoint lastPoint_;  // where the pointer was last seen; the bar holds the mouse while a button is down
    int pressed_ = kNoPart;
    int hovered_ = kNoPart;
    int painted_ = kNoPart;
    int state_ = kNormal;
    int dragOrigin_ = 0;
    int dragStart_ = 0;
};
