// The mouse step: item states from pointer and button, captured items, window dragging, cursor
// shape, balloon hints, item events and the hover timer.
#include "skin/skin.h"

#include "platform/ui/balloon_hint.h"
#include "platform/ui/skin_image.h"
#include "platform/ui/skinned_window.h"
#include "platform/ui/window_message.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QTimer>

QPoint TSkin::cursorPosition() const { return QCursor::pos(); }

bool TSkin::formIsActive() const { return form_ && form_->isActiveWindow(); }

void TSkin::MouseEvent(int x, int y, bool leftDown) { HandleMouse(x, y, leftDown, formIsActive()); }

// With active false no part counts as hit, so (0, 0) is not taken for a point on an item. A window
// drag ends here too.
void TSkin::MouseLeave() { HandleMouse(0, 0, false, false); }

// Moves one part through its states. A press inside sets pressed and held, and a release inside
// turns them into clicked, which fireEvents uses up. Sliding off with the button down clears
// pressed but leaves held, so coming back presses the part again; a release outside clears held
// with no click.
bool TSkin::updatePart(TSkinButton& item, TSkinPart& part, bool isMain, int x, int y, bool leftDown,
                       bool active)
{
    bool changed = false;
    const bool hits = isMain ? item.hitsMain(x, y) : (!part.isEmpty() && part.contains(x, y));
    // A disabled item with truncated text still gets hover, which decideBalloon needs to show the
    // full text; the press below asks for item.enabled.
    if (active && item.visible && (item.effectiveEnabled() || item.truncated) && hits) {
        if (!part.hover) {
            part.hover = true;
            changed = true;
        }
        if (part.pressed) {
            if (!leftDown && part.held) {
                part.pressed = part.held = false;
                part.clicked = true;
                changed = true;
            }
        } else if (leftDown && item.enabled && (!item.once || item.armed)) {
            part.pressed = part.held = true;
            changed = true;
        }
    } else {
        if (part.pressed || part.hover)
            changed = true;
        part.pressed = part.hover = false;
        if (!(active && leftDown))
            part.held = false;
    }
    return changed;
}

bool TSkin::updateSubPart(TSkinButton& item, TSkinPart& part, int x, int y, bool leftDown, bool active)
{
    // While one part is held the others are skipped, so sliding from udUp to udDown with the
    // button down does not press the second.
    if (item.capturedPart && item.capturedPart != &part)
        return false;
    const bool changed = updatePart(item, part, false, x, y, leftDown, active);
    if (part.held)
        item.capturedPart = &part;
    else if (item.capturedPart == &part)
        item.capturedPart = nullptr;
    return changed;
}

bool TSkin::updateItem(TSkinButton& item, int x, int y, bool leftDown, bool active)
{
    bool changed = false;
    const bool dragThumb = item.kind == TSkinItemKind::TrackBar && item.capturedPart == &item.thumb &&
                           item.thumb.held && item.visible && item.effectiveEnabled();
    if (dragThumb) {
        // The thumb follows the pointer inside the track.
        const SkinRect t = item.track.rect();
        if (item.useThumb) {
            SkinRect th = item.thumb.rect();
            if (item.vertical) {
                const int top = std::clamp(y - th.height() / 2, t.top, std::max(t.top, t.bottom - th.height()));
                th = {th.left, top, th.right, top + th.height()};
            } else {
                // The thumb is centred on the pointer: a track from 10 to 110, a thumb 20 wide and
                // the pointer at 105 give 95, held back to 90. std::max keeps clamp's bounds in
                // order when the thumb is longer than the track.
                const int left = std::clamp(x - th.width() / 2, t.left, std::max(t.left, t.right - th.width()));
                th = {left, th.top, left + th.width(), th.bottom};
            }
            if (th != item.thumb.rect()) {
                item.thumb.setRect(th);
                item.thumbPos = QPoint(th.left, th.top);
                changed = true;
            }
        } else {
            const QPoint p(std::clamp(x, t.left, std::max(t.left, t.right - 1)),
                           std::clamp(y, t.top, std::max(t.top, t.bottom - 1)));
            if (p != item.thumbPos) {
                item.thumbPos = p;
                changed = true;
            }
        }
        // Would the value change here? Worked out without setting it.
        if (item.trackMin < item.trackMax) {
            const int before = item.trackPos;
            int start = item.vertical ? t.top : t.left, end = item.vertical ? t.bottom : t.right;
            if (item.useThumb) {
                const int size = item.vertical ? item.thumb.height() : item.thumb.width();
                start += size / 2;
                end -= size / 2;
            }
            const int length = std::max(1, end - start);
            const int p = std::clamp(item.vertical ? y : x, start, std::max(start, end));
            const int offset = item.vertical ? end - p : p - start;
            // With a horizontal track from 10 to 110, a thumb 20 wide and values 0 to 100, start
            // is 20 and length 80; the pointer at 60 gives 40 * 100 / 80 = 50. Adding 0.5 rounds
            // to the nearest value.
            const int m = static_cast<int>(double(offset) * (item.trackMax - item.trackMin) / length + 0.5);
            const int pos = std::clamp(item.reversed ? item.trackMax - m : item.trackMin + m,
                                       item.trackMin, item.trackMax);
            if (pos != before)
                item.thumb.clicked = true;
        }
    }

    changed |= updatePart(item, item.main, true, x, y, leftDown, active);
    // The item stays held while its thumb is dragged, even with the pointer outside it, so
    // HandleMouse keeps it captured. Marking main as clicked gets the item past the first test in
    // fireEvents, so events can fire during the drag.
    if (dragThumb && leftDown) {
        item.main.held = true;
        if (item.thumb.clicked)
            item.main.clicked = true;
    }

    if (item.kind == TSkinItemKind::UDBox) {
        changed |= updateSubPart(item, item.udText, x, y, leftDown, active);
        changed |= updateSubPart(item, item.udUp, x, y, leftDown, active);
        changed |= updateSubPart(item, item.udDown, x, y, leftDown, active);
    } else if (item.kind == TSkinItemKind::TrackBar) {
        const bool wasHeld = item.thumb.held;
        const bool pending = item.thumb.clicked;
        const bool thumbChanged = updateSubPart(item, item.thumb, x, y, leftDown, active);
        if (pending)
            item.thumb.clicked = true;
        // A step in which the thumb changes belongs to it alone: the track loses hover and press,
        // and is updated only in steps where the thumb stays as it was.
        if (thumbChanged) {
            changed = true;
            if (item.track.pressed || item.track.hover)
                item.track.pressed = item.track.hover = false;
            if (!(active && leftDown))
                item.track.held = false;
            if (item.capturedPart == &item.track && !item.track.held)
                item.capturedPart = nullptr;
        } else {
            changed |= updateSubPart(item, item.track, x, y, leftDown, active);
        }
        if (wasHeld && !item.thumb.held) {
            PosToThumb(&item);  // snaps back to trackPos after release
            changed = true;
        }
    }
    item.changed = changed;
    return changed;
}

void TSkin::updateCursor(const TSkinButton* item)
{
    if (!image_)
        return;
    auto active = [](const TSkinButton& i, bool anyState) {
        const TSkinPart& m = i.main;
        return i.visible && i.effectiveEnabled() &&
               (m.hover || m.pressed || (anyState && (m.held || m.clicked)));
    };
    bool hand = false;
    if (item) {
        hand = active(*item, false);
    } else {
        for (const auto& i : items_)
            if (active(*i, true)) {
                hand = true;
                break;
            }
    }
    if (hand)
        image_->setCursor(Qt::PointingHandCursor);
    else
        image_->unsetCursor();
}

void TSkin::cancelBalloon()
{
    BalloonHint* balloon = balloonHint();
    if (balloon && balloon->isShowing())
        balloon->CancelHint();
}

void TSkin::decideBalloon(const TSkinButton& item)
{
    const TSkinPart& m = item.main;
    const bool wanted = m.hover && !m.pressed && !m.held && !m.clicked &&
                        (item.showHint || (item.hintWhenTruncated && item.truncated));
    BalloonHint* balloon = balloonHint();
    if (!wanted || !form_ || !image_) {
        cancelBalloon();
        return;
    }
    // showHint can be false here only when the text was truncated, so the balloon then shows the
    // full text instead of the hint.
    const QString text = item.hintFromCaption || !item.showHint ? item.text : item.hint;
    if (text.isEmpty()) {
        cancelBalloon();
        return;
    }
    if (!balloon || balloon->isShowing())
        return;
    const QPoint imagePos = image_->mapTo(form_, QPoint(0, 0));
    const int x = imagePos.x() + m.left + m.width() / 2;
    QScreen* screen = form_->screen() ? form_->screen() : QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 0;
    const int formTop = form_->mapToGlobal(QPoint(0, 0)).y();
    // Items whose top lies in the top eighth of the screen height get the balloon below them: at
    // 1080 pixels the limit is 1087 / 8 = 135. Without a screen the limit is 0.
    if (formTop + m.top + imagePos.y() < (screenHeight + 7) / 8)
        balloon->ActivateHint(form_, QPoint(x, imagePos.y() + m.bottom), text,
                              BalloonHint::Direction::BelowRight, this);
    else
        balloon->ActivateHint(form_, QPoint(x, imagePos.y() + m.top), text,
                              BalloonHint::Direction::AboveRight, this);
}

void TSkin::dragStep(bool leftDown, bool active)
{
    if (!active || !leftDown) {
        dragging_ = false;
        return;
    }
    const QPoint cursor = cursorPosition();
    if (cursor != lastMouse_ && windowDrag_) {
        // Once the pointer moves with the button held, the window system takes the drag where it
        // can (a press alone starts none: a click must not leave a move running). The press is
        // then done for the skin: what the toolkit still reports of it is ignored until a release.
        if (form_ && StartSystemMove(form_)) {
            dragging_ = false;
            swallowPress_ = true;
            QObject* receiver = messageReceiver_ ? messageReceiver_.data() : form_.data();
            PostWindowMessage(receiver, UM_WINDOW_MOVED, INSTANCE_KEY, INSTANCE_MAGIC);
            return;
        }
        if (form_) {
            form_->move(form_->pos() + (cursor - lastMouse_));
            QObject* receiver = messageReceiver_ ? messageReceiver_.data() : form_.data();
            PostWindowMessage(receiver, UM_WINDOW_MOVED, INSTANCE_KEY, INSTANCE_MAGIC);
        }
        lastMouse_ = cursor;
    }
}

// Runs one step in a fixed order: states, drawing, then events. The step goes to one of three: a
// window drag, the captured item, or, with neither, all items.
void TSkin::HandleMouse(int x, int y, bool leftDown, bool active)
{
    if (normalLayer_.isNull())
        return;
    // After an event fired on release, a press is treated as no press until a call reports the
    // button up.
    if (!leftDown)
        swallowPress_ = false;
    else if (swallowPress_)
        leftDown = false;

    bool anything = false;
    if (dragging_) {
        dragStep(leftDown, active);
        anything = true;
    } else if (capturedItem_) {
        TSkinButton* item = capturedItem_;
        if (updateItem(*item, x, y, leftDown, active)) {
            anything = true;
            item->changed = false;
            updateCursor(item);
            DrawItem(item);
        }
        if (!item->main.held)
            capturedItem_ = nullptr;
    } else {
        TSkinButton* captured = nullptr;
        for (const auto& item : items_) {
            if (updateItem(*item, x, y, leftDown, active)) {
                anything = true;
                // Changed items the pointer is not on are drawn and the shown balloon cancelled
                // here, since decideBalloon in the pass below starts none while one is showing.
                if (!item->main.hover) {
                    DrawItem(item.get());
                    cancelBalloon();
                }
            }
            if (!captured && item->main.held)
                captured = item.get();
        }
        capturedItem_ = captured;
        for (const auto& item : items_) {
            if (!item->changed)
                continue;
            item->changed = false;
            DrawItem(item.get());
            decideBalloon(*item);
        }
        updateCursor(nullptr);
        if (windowDrag_ && active && leftDown && !capturedItem_) {
            lastMouse_ = cursorPosition();
            dragging_ = true;
        }
    }
    Refresh(false);
    if (!fireEvents(x, y, leftDown, active))
        return;  // a callback destroyed the skin
    if (anything)
        restartHoverTimer();
}

bool TSkin::fireEvents(int x, int y, bool leftDown, bool active)
{
    for (std::size_t index = 0; index < items_.size(); ++index) {
        TSkinButton* item = items_[index].get();
        if (!item->main.clicked)
            continue;
        item->main.clicked = false;
        if (!item->effectiveEnabled()) {
            item->udText.clicked = item->udUp.clicked = item->udDown.clicked = false;
            item->thumb.clicked = item->track.clicked = false;
            continue;
        }
        bool fire = false;
        switch (item->kind) {
        case TSkinItemKind::Button:
        case TSkinItemKind::ColorBox:
        case TSkinItemKind::ColorMask:
            fire = true;
            break;
        case TSkinItemKind::Toggle:
            if (item->group < 0) {
                setCheckedItem(item, !item->checked);
                fire = true;
            } else if (!item->checked) {
                setCheckedItem(item, true);
                fire = true;
            }
            break;
        case TSkinItemKind::UDBox:
            item->textPartClicked = false;
            if (item->udText.clicked) {
                item->textPartClicked = true;
                fire = true;
            } else if (item->udUp.clicked) {
                if (item->udValue + 1 <= item->udMax) {
                    item->udValue += 1;
                    item->text = item->showNumber ? QString::number(item->udValue) : QString();
                    fire = true;
                }
            } else if (item->udDown.clicked) {
                if (item->udValue - 1 >= item->udMin) {
                    item->udValue -= 1;
                    item->text = item->showNumber ? QString::number(item->udValue) : QString();
                    fire = true;
                }
            }
            item->udText.clicked = item->udUp.clicked = item->udDown.clicked = false;
            break;
        case TSkinItemKind::TrackBar:
            if (item->thumb.clicked) {
                item->thumb.clicked = false;
                fire = PointToPos(item, x, y);
                if (!leftDown || !active) {
                    item->thumb.held = false;
                    PosToThumb(item);
                    DrawItem(item);
                    Refresh(false);
                }
            } else if (item->track.clicked) {
                item->track.clicked = false;
                fire = PointToPos(item, x, y);
            }
            break;
        case TSkinItemKind::Progress:
        case TSkinItemKind::Picture:
            break;
        }
        if (!fire)
            continue;
        DrawItem(item);
        Refresh(false);
        if (!onItemEvent_)
            continue;
        if (!active || !leftDown)
            swallowPress_ = !leftDown;
        if (!fireItemAction(item))
            return false;
    }
    return true;
}

void TSkin::restartHoverTimer()
{
    if (hoverTimer_)
        hoverTimer_->start();
}

void TSkin::hoverTick()
{
    if (!image_ || !form_) {
        hoverTimer_->stop();
        return;
    }
    const bool leftDown = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    // With the button down the pointer may leave the image during a thumb or window drag, and
    // MouseLeave would end that drag.
    if (leftDown)
        return;
    QWidget* under = QApplication::widgetAt(cursorPosition());
    const bool overImage = under == image_.data();
    const bool overForm = under && under->window() == form_->window();
    if (!overImage || !formIsActive() || !overForm) {
        // Stopped before MouseLeave, which starts the timer again if states changed; a later tick
        // then finds nothing left to change and the timer stays stopped.
        hoverTimer_->stop();
        MouseLeave();
    }
}
