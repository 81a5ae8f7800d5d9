#include "skin/skin_accessible.h"

#include "skin/skin.h"

#include "platform/ui/skin_image.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace {

constexpr char kWindowRoleProperty[] = "qtxSkinWindowRole";
constexpr int kRoleDialog = 1;
constexpr int kRoleWindow = 2;
// How far before a track bar or up/down box its caption may lie.
constexpr int kCaptionReach = 40;

struct SkinEntry {
    TSkin* skin = nullptr;
    // The items' interfaces, registered with Qt (which owns them) and deleted with the skin.
    std::unordered_map<const TSkinButton*, QAccessible::Id> children;
};

std::unordered_map<const SkinImage*, SkinEntry>& registry()
{
    static std::unordered_map<const SkinImage*, SkinEntry> entries;
    return entries;
}

SkinEntry* entryOf(const TSkin* skin)
{
    for (auto& [image, entry] : registry())
        if (entry.skin == skin)
            return &entry;
    return nullptr;
}

bool holdsItem(const TSkin* skin, const TSkinButton* item)
{
    for (const auto& own : skin->items())
        if (own.get() == item)
            return true;
    return false;
}

bool isLabel(const TSkin& skin, const TSkinButton& item)
{
    return (item.kind == TSkinItemKind::Button || item.kind == TSkinItemKind::ColorBox ||
            item.kind == TSkinItemKind::ColorMask) &&
           !item.pageTab && !skin.HasActingLook(item);
}

// The items a reader is told of: those that can be seen and say or do something.
std::vector<TSkinButton*> spokenItems(const TSkin& skin)
{
    std::vector<TSkinButton*> items;
    for (const auto& item : skin.items()) {
        if (!item->visible || item->definedRect.isEmpty())
            continue;
        const bool acts = item->kind != TSkinItemKind::Picture && item->kind != TSkinItemKind::Progress &&
                          !isLabel(skin, *item);
        if (!acts && item->kind != TSkinItemKind::Picture && item->kind != TSkinItemKind::Progress &&
            item->text.trimmed().isEmpty())
            continue;  // a frame or an empty caption
        if (item->kind == TSkinItemKind::Picture && item->pictureFile.isEmpty() && item->text.isEmpty())
            continue;
        items.push_back(item.get());
    }
    std::stable_sort(items.begin(), items.end(), [](const TSkinButton* a, const TSkinButton* b) {
        const int am = (a->definedRect.top + a->definedRect.bottom) / 2;
        const int bm = (b->definedRect.top + b->definedRect.bottom) / 2;
        const bool sameRow = am >= b->definedRect.top && am < b->definedRect.bottom &&
                             bm >= a->definedRect.top && bm < a->definedRect.bottom;
        if (sameRow)
            return a->definedRect.left < b->definedRect.left;
        return am < bm;
    });
    return items;
}

QString readableName(const QString& name)
{
    QString words = name;
    words.replace(QLatin1Char('_'), QLatin1Char(' '));
    static const QRegularExpression kinds(QStringLiteral("\\b(BUTTON|Button|Caption|TrackBar|Edit|Popup)\\b"));
    words.replace(kinds, QString());
    words = words.simplified();
    return words.isEmpty() ? name.simplified() : words;
}

class SkinItemAccessible : public QAccessibleInterface,
                           public QAccessibleActionInterface,
                           public QAccessibleValueInterface {
public:
    SkinItemAccessible(SkinImage* image, TSkin* skin, TSkinButton* item) : image_(image), skin_(skin), item_(item) {}

    bool isValid() const override
    {
        if (!image_)
            return false;
        const auto found = registry().find(image_.data());
        return found != registry().end() && found->second.skin == skin_ && holdsItem(skin_, item_);
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return image_ ? image_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return image_ ? QAccessible::queryAccessibleInterface(image_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return SkinItemAccessibleName(*skin_, *item_);
        case QAccessible::Description:
            return item_->hint != SkinItemAccessibleName(*skin_, *item_) ? item_->hint : QString();
        case QAccessible::Value:
            if (item_->kind == TSkinItemKind::TrackBar)
                return QString::number(item_->trackPos);
            if (item_->kind == TSkinItemKind::UDBox)
                return item_->text.isEmpty() ? QString::number(item_->udValue) : item_->text;
            if (item_->kind == TSkinItemKind::Progress)
                return item_->text;
            return {};
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = skin_->FocusRect(*item_).toQRect();
        return QRect(image_->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        if (item_->pageTab)
            return QAccessible::PageTab;
        switch (item_->kind) {
        case TSkinItemKind::Toggle:
            return item_->group >= 0 ? QAccessible::RadioButton : QAccessible::CheckBox;
        case TSkinItemKind::UDBox:
            return QAccessible::SpinBox;
        case TSkinItemKind::TrackBar:
            return QAccessible::Slider;
        case TSkinItemKind::Progress:
            return QAccessible::ProgressBar;
        case TSkinItemKind::Picture:
            return QAccessible::Graphic;
        default:
            return isLabel(*skin_, *item_) ? QAccessible::StaticText : QAccessible::Button;
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !item_->visible || !image_->isVisible();
        s.disabled = !item_->enabled;
        const bool label = isLabel(*skin_, *item_) || item_->kind == TSkinItemKind::Picture ||
                           item_->kind == TSkinItemKind::Progress;
        if (!label) {
            s.focusable = item_->enabled;
            s.focused = skin_->FocusItem() == item_ && image_->hasFocus();
        }
        if (item_->kind == TSkinItemKind::Toggle) {
            s.checkable = true;
            s.checked = item_->checked;
        }
        if (item_->pageTab)
            s.selected = item_->checked;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        if (type == QAccessible::ValueInterface && isValid() &&
            (item_->kind == TSkinItemKind::TrackBar || item_->kind == TSkinItemKind::UDBox))
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // ---- actions ----
    QStringList actionNames() const override
    {
        if (!isValid() || !item_->enabled)
            return {};
        switch (item_->kind) {
        case TSkinItemKind::TrackBar:
        case TSkinItemKind::UDBox:
            return {increaseAction(), decreaseAction()};
        case TSkinItemKind::Toggle:
            return {toggleAction()};
        case TSkinItemKind::Progress:
        case TSkinItemKind::Picture:
            return {};
        default:
            return isLabel(*skin_, *item_) ? QStringList() : QStringList{pressAction()};
        }
    }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        if (name == pressAction() || name == toggleAction())
            skin_->PressItem(item_);
        else if (name == increaseAction() || name == decreaseAction())
            skin_->StepItem(item_, name == increaseAction() ? 1 : -1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // ---- value ----
    QVariant currentValue() const override
    {
        if (!isValid())
            return {};
        return item_->kind == TSkinItemKind::TrackBar ? item_->trackPos : item_->udValue;
    }
    void setCurrentValue(const QVariant& value) override
    {
        if (isValid())
            skin_->SetItemValue(item_, value.toInt());
    }
    QVariant maximumValue() const override
    {
        if (!isValid())
            return {};
        return item_->kind == TSkinItemKind::TrackBar ? item_->trackMax : item_->udMax;
    }
    QVariant minimumValue() const override
    {
        if (!isValid())
            return {};
        return item_->kind == TSkinItemKind::TrackBar ? item_->trackMin : item_->udMin;
    }
    QVariant minimumStepSize() const override { return 1; }

private:
    QPointer<SkinImage> image_;
    TSkin* skin_;
    TSkinButton* item_;
};

QAccessible::Id childId(SkinImage* image, SkinEntry& entry, TSkinButton* item)
{
    const auto found = entry.children.find(item);
    if (found != entry.children.end())
        return found->second;
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(new SkinItemAccessible(image, entry.skin, item));
    entry.children.emplace(item, id);
    return id;
}

class SkinImageAccessible : public QAccessibleWidget {
public:
    explicit SkinImageAccessible(SkinImage* image) : QAccessibleWidget(image, QAccessible::Pane) {}

    SkinImage* image() const { return static_cast<SkinImage*>(widget()); }
    SkinEntry* entry() const
    {
        const auto found = registry().find(image());
        return found == registry().end() ? nullptr : &found->second;
    }
    std::vector<TSkinButton*> items() const
    {
        SkinEntry* e = entry();
        return e ? spokenItems(*e->skin) : std::vector<TSkinButton*>();
    }

    int childCount() const override
    {
        return int(items().size()) + QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<TSkinButton*> list = items();
        if (index >= 0 && index < int(list.size()))
            return QAccessible::accessibleInterface(childId(image(), *entry(), list[std::size_t(index)]));
        return QAccessibleWidget::child(index - int(list.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<TSkinButton*> list = items();
        for (int i = 0; i < int(list.size()); ++i)
            if (QAccessible::accessibleInterface(childId(image(), *entry(), list[std::size_t(i)])) == child)
                return i;
        const int other = QAccessibleWidget::indexOfChild(child);
        return other < 0 ? -1 : other + int(list.size());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint p = image()->mapFromGlobal(QPoint(x, y));
        for (TSkinButton* item : items())
            if (entry()->skin->FocusRect(*item).contains(p.x(), p.y()))
                return QAccessible::accessibleInterface(childId(image(), *entry(), item));
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessibleInterface* focusChild() const override
    {
        SkinEntry* e = entry();
        if (e && image()->hasFocus())
            if (TSkinButton* item = e->skin->FocusItem())
                return QAccessible::accessibleInterface(childId(image(), *e, item));
        return nullptr;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;  // the items take the focus
        if (focusChild())
            s.focused = false;
        return s;
    }
};

QAccessibleInterface* skinAccessibleFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Every image (its interface may be asked for before its skin is built on it): the items are
    // looked up at each call.
    if (auto* image = qobject_cast<SkinImage*>(widget))
        return new SkinImageAccessible(image);
    const QVariant role = widget->property(kWindowRoleProperty);
    if (role.isValid() && widget->isWindow())
        return new QAccessibleWidget(widget, role.toInt() == kRoleDialog ? QAccessible::Dialog : QAccessible::Window);
    return nullptr;
}

QAccessibleInterface* itemInterface(TSkin* skin, TSkinButton* item)
{
    SkinEntry* entry = entryOf(skin);
    if (!entry || !skin->image() || !QAccessible::isActive())
        return nullptr;
    return QAccessible::accessibleInterface(childId(skin->image(), *entry, item));
}

}  // namespace

namespace {

// The caption written just before the item: on its left in the same row, else above it, starting
// where it starts and at least half as wide.
const TSkinButton* captionBefore(const TSkin& skin, const TSkinButton& item)
{
    const TSkinButton* best = nullptr;
    int bestDistance = kCaptionReach + 1;
    const SkinRect& r = item.definedRect;
    for (int pass = 0; pass < 2 && !best; ++pass) {
        for (const auto& other : skin.items()) {
            if (other.get() == &item || !other->visible || other->text.simplified().isEmpty() ||
                !isLabel(skin, *other))
                continue;
            const SkinRect& o = other->definedRect;
            int distance = kCaptionReach + 1;
            const int middle = (o.top + o.bottom) / 2;
            if (pass == 0 && o.right <= r.left + 2 && middle >= r.top && middle < r.bottom)
                distance = r.left - o.right;
            else if (pass == 1 && o.bottom <= r.top + 2 && std::abs(o.left - r.left) <= kCaptionReach / 2 &&
                     o.width() * 2 >= r.width())  // a heading, not the caption of one end
                distance = r.top - o.bottom;
            if (distance >= -2 && distance < bestDistance) {
                best = other.get();
                bestDistance = distance;
            }
        }
    }
    return best;
}

}  // namespace

QString SkinControlAccessibleName(const TSkin& skin, const TSkinButton& item)
{
    if (!item.hint.simplified().isEmpty())
        return item.hint.simplified();
    if (const TSkinButton* caption = captionBefore(skin, item))
        return caption->text.simplified();
    return readableName(item.name);
}

QString SkinItemAccessibleName(const TSkin& skin, const TSkinButton& item)
{
    const QString caption = item.text.simplified();
    if (!caption.isEmpty() && item.kind != TSkinItemKind::UDBox && item.kind != TSkinItemKind::Progress)
        return caption;
    if (item.kind == TSkinItemKind::TrackBar || item.kind == TSkinItemKind::UDBox)
        return SkinControlAccessibleName(skin, item);
    if (!item.hint.simplified().isEmpty())
        return item.hint.simplified();
    // A colour box without words is called by its colour.
    if ((item.kind == TSkinItemKind::ColorBox || item.kind == TSkinItemKind::ColorMask) && item.color != kColorNone)
        return QStringLiteral("#%1%2%3")
            .arg(ColorRed(item.color), 2, 16, QLatin1Char('0'))
            .arg(ColorGreen(item.color), 2, 16, QLatin1Char('0'))
            .arg(ColorBlue(item.color), 2, 16, QLatin1Char('0'))
            .toUpper();
    return readableName(item.name);
}

void SkinAccessibleInstall()
{
    static const bool installed = [] {
        QAccessible::installFactory(skinAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void SkinAccessibleAdd(TSkin* skin, SkinImage* image)
{
    SkinAccessibleInstall();
    if (!skin || !image)
        return;
    registry()[image] = SkinEntry{skin, {}};
}

void SkinAccessibleRemove(TSkin* skin)
{
    for (auto it = registry().begin(); it != registry().end(); ++it) {
        if (it->second.skin != skin)
            continue;
        const auto children = std::move(it->second.children);
        registry().erase(it);
        for (const auto& [item, id] : children)
            QAccessible::deleteAccessibleInterface(id);
        return;
    }
}

void SkinAccessibleFocusChanged(TSkin* skin, TSkinButton* item)
{
    if (QAccessibleInterface* iface = itemInterface(skin, item)) {
        QAccessibleEvent event(iface, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void SkinAccessibleValueChanged(TSkin* skin, TSkinButton* item)
{
    if (QAccessibleInterface* iface = itemInterface(skin, item)) {
        QAccessibleValueChangeEvent event(iface, item->kind == TSkinItemKind::TrackBar ? item->trackPos : item->udValue);
        QAccessible::updateAccessibility(&event);
    }
}

void SkinAccessibleStateChanged(TSkin* skin, TSkinButton* item)
{
    if (QAccessibleInterface* iface = itemInterface(skin, item)) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(iface, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void SetSkinWindowIdentity(QWidget* window, const QString& caption, bool dialog)
{
    if (!window)
        return;
    window->setProperty(kWindowRoleProperty, dialog ? kRoleDialog : kRoleWindow);
    window->setWindowTitle(caption);
    window->setAccessibleName(caption);
}
