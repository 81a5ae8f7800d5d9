// The keyboard on a skin: a focus among the items that act, moved by Tab in reading order and by
// the mouse, drawn as a mark over the picture (never into it), and the keys that press, step and
// move the focused item.
#include "skin/skin.h"
#include "skin/skin_accessible.h"

#include "platform/ui/skin_image.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// The skins' accent colour (0x00BBGGRR).
constexpr std::uint32_t kFocusAccent = 0xFBB720;
constexpr int kFocusMargin = 2;

bool isActingKind(TSkinItemKind kind)
{
    switch (kind) {
    case TSkinItemKind::Button:
    case TSkinItemKind::Toggle:
    case TSkinItemKind::ColorBox:
    case TSkinItemKind::ColorMask:
    case TSkinItemKind::UDBox:
    case TSkinItemKind::TrackBar:
        return true;
    case TSkinItemKind::Progress:
    case TSkinItemKind::Picture:
        return false;
    }
    return false;
}

// Hands the key presses that reach a skinned window (from any of its widgets) to its skin.
class DialogKeyFilter : public QObject {
public:
    DialogKeyFilter(QWidget* form, std::function<bool(QKeyEvent*)> onKey) : QObject(form), form_(form), onKey_(std::move(onKey))
    {
        form->installEventFilter(this);
    }
    void detach()
    {
        onKey_ = {};
        if (form_)
            form_->removeEventFilter(this);
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == form_ && event->type() == QEvent::KeyPress && onKey_) {
            const auto onKey = onKey_;  // a copy: the skin may go in the call
            return onKey(static_cast<QKeyEvent*>(event));
        }
        return false;
    }

private:
    QPointer<QWidget> form_;
    std::function<bool(QKeyEvent*)> onKey_;
};

}  // namespace

void TSkin::windowShown()
{
    // A skinned window is named by its title caption (the program's name follows it in the
    // title bar), as a dialog when it is modal; Esc and Enter are its Cancel and Ok.
    if (!form_ || !shapesForm_ || !form_->isWindow())
        return;
    const bool modal = form_->windowModality() != Qt::NonModal;
    if (const TSkinButton* title = FindItem(QStringLiteral("Caption Title")); title && !title->text.isEmpty())
        SetSkinWindowIdentity(form_, title->text.simplified(), modal);
    if (modal && !dialogKeys_)
        dialogKeys_ = new DialogKeyFilter(form_, [this](QKeyEvent* event) { return dialogKey(event); });
}

void TSkin::detachDialogKeys()
{
    if (dialogKeys_)
        static_cast<DialogKeyFilter*>(dialogKeys_)->detach();
    dialogKeys_ = nullptr;
}

TSkinButton* TSkin::DialogKeyItem(bool escape) const
{
    const QStringList names = escape ? QStringList{QStringLiteral("Cancel"), QStringLiteral("Close"), QStringLiteral("Exit")}
                                     : QStringList{QStringLiteral("Ok")};
    for (const QString& name : names)
        if (TSkinButton* item = FindItem(name); item && item->visible && item->effectiveEnabled())
            return item;
    return nullptr;
}

bool TSkin::dialogKey(QKeyEvent* event)
{
    if (!form_ || form_->windowModality() == Qt::NonModal || !form_->isVisible())
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier))
        return false;
    const int key = event->key();
    const bool escape = key == Qt::Key_Escape;
    if (!escape && key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (dialogKeysAllowed_ && !dialogKeysAllowed_())
        return false;
    TSkinButton* item = DialogKeyItem(escape);
    if (!item)
        return false;
    PressItem(item);
    return true;
}

bool TSkin::looksActive(const TSkinButton& item) const
{
    // A button whose Over and Down pictures show what Normal shows, and whose caption keeps its
    // colour, is a caption or a frame: the skin gives it no look of an item that acts.
    // A link shows what it does by its text alone: a caption of another colour under the mouse.
    if (!item.text.isEmpty() && (item.styles[kStateOver] != item.styles[kStateNormal] ||
                                 item.styles[kStateDown] != item.styles[kStateNormal]))
        return true;
    const auto found = looksActive_.find(&item);
    if (found != looksActive_.end())
        return found->second;
    bool differs = false;
    const SkinRect logical = item.definedRect.intersected({0, 0, workSize_.width(), workSize_.height()});
    // The layers hold device pixels: the item's rectangle at the skin's scale.
    const SkinRect r{logical.left * scale_, logical.top * scale_, logical.right * scale_, logical.bottom * scale_};
    if (!r.isEmpty() && !normalLayer_.isNull()) {
        std::vector<uchar> normal(static_cast<std::size_t>(r.width()) * 3), other(normal.size());
        for (const SkinLayer* layer : {&over_, &down_}) {
            if (layer->isNull() || layer->width() < r.right || layer->height() < r.bottom)
                continue;
            for (int y = r.top; y < r.bottom && !differs; ++y) {
                normalLayer_.readRow(y, r.left, r.right, normal.data());
                layer->readRow(y, r.left, r.right, other.data());
                differs = normal != other;
            }
            if (differs)
                break;
        }
    }
    looksActive_.emplace(&item, differs);
    return differs;
}

bool TSkin::IsFocusable(const TSkinButton& item) const
{
    if (!item.visible || !item.enabled || !isActingKind(item.kind))
        return false;
    if (item.main.isEmpty() && !(item.linkClickable && !item.linkRect.isEmpty()))
        return false;
    switch (item.kind) {
    case TSkinItemKind::Button:
    case TSkinItemKind::ColorBox:
    case TSkinItemKind::ColorMask:
        return looksActive(item);
    default:
        return true;
    }
}

std::vector<TSkinButton*> TSkin::FocusOrder() const
{
    std::vector<TSkinButton*> order;
    for (const auto& item : items_)
        if (IsFocusable(*item))
            order.push_back(item.get());
    // Rows: an item whose middle lies within the first item of a row joins that row.
    std::stable_sort(order.begin(), order.end(), [](const TSkinButton* a, const TSkinButton* b) {
        return a->main.top + a->main.bottom < b->main.top + b->main.bottom;
    });
    std::vector<TSkinButton*> result;
    result.reserve(order.size());
    std::size_t start = 0;
    while (start < order.size()) {
        const TSkinButton* first = order[start];
        std::size_t end = start + 1;
        while (end < order.size()) {
            const int middle = (order[end]->main.top + order[end]->main.bottom) / 2;
            if (middle >= first->main.bottom)
                break;
            ++end;
        }
        std::vector<TSkinButton*> row(order.begin() + long(start), order.begin() + long(end));
        std::stable_sort(row.begin(), row.end(),
                         [](const TSkinButton* a, const TSkinButton* b) { return a->main.left < b->main.left; });
        result.insert(result.end(), row.begin(), row.end());
        start = end;
    }
    return result;
}

TSkinButton* TSkin::FocusItem() const
{
    return focusItem_ && IsFocusable(*focusItem_) ? focusItem_ : nullptr;
}

bool TSkin::FocusMarkShown() const
{
    return focusMarkVisible_ && FocusItem() && image_ && image_->hasFocus();
}

SkinRect TSkin::FocusRect(const TSkinButton& item) const
{
    SkinRect r = item.main.rect();
    if (r.isEmpty())
        r = item.definedRect;
    if (item.hasSlant()) {
        r.left = std::min(r.left, r.left + item.slantLeft);
        r.right = std::max(r.right, r.right + item.slantRight);
    }
    if (item.linkClickable && !item.linkRect.isEmpty()) {
        r = {std::min(r.left, item.linkRect.left), std::min(r.top, item.linkRect.top),
             std::max(r.right, item.linkRect.right), std::max(r.bottom, item.linkRect.bottom)};
    }
    return r;
}

void TSkin::focusChanged()
{
    if (image_)
        image_->update();
    if (TSkinButton* item = FocusItem(); item && image_ && image_->hasFocus())
        SkinAccessibleFocusChanged(this, item);
}

void TSkin::SetFocusItem(TSkinButton* item, bool markVisible)
{
    const bool changed = item != focusItem_ || markVisible != focusMarkVisible_;
    focusItem_ = item;
    focusMarkVisible_ = markVisible && item;
    if (changed)
        focusChanged();
}

bool TSkin::MoveFocus(bool next, bool fromEdge)
{
    const std::vector<TSkinButton*> order = FocusOrder();
    if (order.empty())
        return false;
    TSkinButton* current = fromEdge ? nullptr : FocusItem();
    TSkinButton* target = nullptr;
    if (!current) {
        target = next ? order.front() : order.back();
    } else {
        const auto at = std::find(order.begin(), order.end(), current);
        if (next && at + 1 != order.end())
            target = *(at + 1);
        else if (!next && at != order.begin())
            target = *(at - 1);
    }
    if (!target)
        return false;
    SetFocusItem(target, true);
    return true;
}

void TSkin::paintFocusMark(QPainter& painter) const
{
    if (!FocusMarkShown())
        return;
    const SkinRect r = FocusRect(*focusItem_);
    const QRect box = r.toQRect()
                          .adjusted(-kFocusMargin, -kFocusMargin, kFocusMargin - 1, kFocusMargin - 1)
                          .intersected(QRect(QPoint(0, 0), workSize_).adjusted(1, 1, -2, -2));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A dark edge under the accent line keeps the mark visible on light pictures as well.
    painter.setPen(QPen(QColor(0, 0, 0, 160), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(box), 3, 3);
    painter.setPen(QPen(ToQColor(kFocusAccent), 2));
    painter.drawRoundedRect(QRectF(box), 3, 3);
    painter.restore();
}

bool TSkin::fireKeyEvent(TSkinButton* item)
{
    DrawItem(item);
    Refresh(false);
    if (!onItemEvent_)
        return true;
    return fireItemAction(item);
}

void TSkin::PressItem(TSkinButton* item)
{
    if (!item || !item->visible || !item->effectiveEnabled())
        return;
    // A click of the main part (of the text part for an up/down box), through the event step.
    item->main.clicked = true;
    if (item->kind == TSkinItemKind::UDBox)
        item->udText.clicked = true;
    if (item->kind == TSkinItemKind::TrackBar) {
        item->main.clicked = false;
        return;
    }
    const QPoint at(item->main.left, item->main.top);
    fireEvents(at.x(), at.y(), false, true);
}

void TSkin::stepTrackBar(TSkinButton* item, int key)
{
    if (item->trackMin >= item->trackMax)
        return;
    const int range = item->trackMax - item->trackMin;
    const int page = std::max(1, range / 10);
    // Arrows move the thumb the way they point; Home and End go to the left (bottom) and right
    // (top) ends, whatever values lie there.
    int towardsEnd = 0;  // steps towards the right or top end
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        towardsEnd = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        towardsEnd = -1;
        break;
    case Qt::Key_PageUp:
        towardsEnd = page;
        break;
    case Qt::Key_PageDown:
        towardsEnd = -page;
        break;
    case Qt::Key_Home:
        towardsEnd = -range;
        break;
    case Qt::Key_End:
        towardsEnd = range;
        break;
    default:
        return;
    }
    setValueByKey(item, item->trackPos + (item->reversed ? -towardsEnd : towardsEnd));
}

void TSkin::setValueByKey(TSkinButton* item, int value)
{
    if (item->kind == TSkinItemKind::TrackBar) {
        if (item->trackMin >= item->trackMax)
            return;
        value = std::clamp(value, item->trackMin, item->trackMax);
        if (value == item->trackPos)
            return;
        setTrackPos(item, value);
    } else if (item->kind == TSkinItemKind::UDBox) {
        if (value < item->udMin || value > item->udMax || value == item->udValue)
            return;
        item->textPartClicked = false;
        item->udValue = value;
        item->text = item->showNumber ? QString::number(value) : QString();
    } else {
        return;
    }
    SkinAccessibleValueChanged(this, item);
    fireKeyEvent(item);
}

void TSkin::StepItem(TSkinButton* item, int steps)
{
    if (!item || !item->visible || !item->effectiveEnabled())
        return;
    if (item->kind == TSkinItemKind::TrackBar)
        setValueByKey(item, item->trackPos + steps);
    else if (item->kind == TSkinItemKind::UDBox)
        setValueByKey(item, item->udValue + steps);
}

void TSkin::SetItemValue(TSkinButton* item, int value)
{
    if (item && item->visible && item->effectiveEnabled())
        setValueByKey(item, value);
}

void TSkin::SetPageTabs(const QStringList& names)
{
    for (const QString& name : names)
        if (TSkinButton* item = FindItem(name))
            item->pageTab = true;
}

void TSkin::stepUDBox(TSkinButton* item, int key)
{
    int value = item->udValue;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        value += 1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        value -= 1;
        break;
    case Qt::Key_Home:
        value = item->udMin;
        break;
    case Qt::Key_End:
        value = item->udMax;
        break;
    default:
        return;
    }
    setValueByKey(item, value);
}

void TSkin::stepRadio(TSkinButton* item, int key)
{
    std::vector<TSkinButton*> group;
    for (TSkinButton* other : FocusOrder())
        if (other->kind == TSkinItemKind::Toggle && other->group == item->group)
            group.push_back(other);
    const auto at = std::find(group.begin(), group.end(), item);
    if (at == group.end())
        return;
    TSkinButton* target = nullptr;
    if (key == Qt::Key_Home)
        target = group.front();
    else if (key == Qt::Key_End)
        target = group.back();
    else if ((key == Qt::Key_Right || key == Qt::Key_Down) && at + 1 != group.end())
        target = *(at + 1);
    else if ((key == Qt::Key_Left || key == Qt::Key_Up) && at != group.begin())
        target = *(at - 1);
    if (!target || target == item)
        return;
    SetFocusItem(target, true);
    PressItem(target);
}

bool TSkin::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    TSkinButton* item = FocusItem();
    if (!item)
        return false;
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!plain)
        return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool menuKey = key == Qt::Key_Menu || (shift && key == Qt::Key_F10);
    if (shift && !menuKey)
        return false;
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || menuKey;
    const bool step = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down ||
                      key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp ||
                      key == Qt::Key_PageDown;
    if (!press && !step)
        return false;
    // Pressed or stepped, the item is the one the keyboard works on: the mark shows.
    if (!focusMarkVisible_)
        SetFocusItem(item, true);
    switch (item->kind) {
    case TSkinItemKind::TrackBar:
        if (!step)
            return false;
        stepTrackBar(item, key);
        return true;
    case TSkinItemKind::UDBox:
        if (press) {
            PressItem(item);
            return true;
        }
        stepUDBox(item, key);
        return true;
    case TSkinItemKind::Toggle:
        if (press) {
            PressItem(item);
            return true;
        }
        if (item->group >= 0 && key != Qt::Key_PageUp && key != Qt::Key_PageDown) {
            stepRadio(item, key);
            return true;
        }
        return false;
    default:
        if (press) {
            PressItem(item);
            return true;
        }
        return false;
    }
}
