// The widget that shows a skin's composed picture and reports the mouse on it: the image control
// of a skinned window. It sizes itself to its picture.
#pragma once

#include <QImage>
#include <QWidget>

class QKeyEvent;
class QPainter;

#include <functional>

class SkinImage : public QWidget {
    Q_OBJECT
public:
    // x, y in picture coordinates; leftDown: the primary button is down; press: the event is a
    // new press of the primary button (not a move or a release).
    using MouseHandler = std::function<void(int x, int y, bool leftDown, bool press)>;

    explicit SkinImage(QWidget* parent = nullptr);

    // Shows a copy of picture (shared until either side changes).
    void setPicture(const QImage& picture);
    // Copies area of source (same size and format as the picture shown) into the picture shown;
    // anything else replaces the whole picture.
    void updateArea(const QImage& source, const QRect& area);
    // Shows the caller's picture itself, without a copy: the caller draws into it, calls
    // showArea for what it wants shown, and hands over a copy (setPicture) before it goes away.
    // While the caller's picture is null the widget keeps its size.
    void showPicture(const QImage* picture);
    void showArea(const QRect& area);
    const QImage& picture() const { return shown_ ? *shown_ : picture_; }

    // Receives press, move and release; an empty handler detaches.
    void setMouseHandler(MouseHandler handler) { handler_ = std::move(handler); }
    bool hasMouseHandler() const { return static_cast<bool>(handler_); }
    // Called with true when the widget becomes visible and with false when it stops being
    // visible (shown or hidden itself or with its window; not when the window is only minimised).
    void setShownHandler(std::function<void(bool shown)> handler) { shownHandler_ = std::move(handler); }
    // Called at the start of every paint, before the picture shown is read: the owner of a picture
    // shown without a copy may make it there.
    void setPaintHook(std::function<void()> hook) { paintHook_ = std::move(hook); }
    // Called at the end of every paint with a painter in picture coordinates: what the owner
    // draws over the picture (a focus mark) and never into it.
    void setOverlayPainter(std::function<void(QPainter&)> painter) { overlay_ = std::move(painter); }

    // Keyboard. The key handler sees every key press first; false passes the key on to the
    // window. The focus step handler is asked for Tab and Shift+Tab (next: Tab) and moves the
    // focus among the owner's items; from the edge (true when the focus comes from another widget
    // or wraps around) it starts at the first or last one. False: nothing to move to, the focus
    // goes on to the next widget. The focus handler hears the widget gaining or losing the focus.
    void setKeyHandler(std::function<bool(QKeyEvent* event)> handler) { keyHandler_ = std::move(handler); }
    void setFocusStepHandler(std::function<bool(bool next, bool fromEdge)> handler)
    {
        focusStep_ = std::move(handler);
    }
    void setFocusHandler(std::function<void(bool in)> handler) { focusHandler_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void forward(QMouseEvent* event);

    QImage picture_;
    const QImage* shown_ = nullptr;  // the caller's picture, shown in place of picture_
    MouseHandler handler_;
    std::function<void(bool)> shownHandler_;
    std::function<void()> paintHook_;
    std::function<void(QPainter&)> overlay_;
    std::function<bool(QKeyEvent*)> keyHandler_;
    std::function<bool(bool, bool)> focusStep_;
    std::function<void(bool)> focusHandler_;
};
