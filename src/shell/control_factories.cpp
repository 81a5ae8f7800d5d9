#include "shell/control_factories.h"

#include "formats/colour/colour_choice_record.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/colour_panel.h"
#include "skin/skin.h"
#include "skin/skin_accessible.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace {

constexpr char kColourChoiceSkin[] = "skin_color_choice.ini";
constexpr char kCustomColourFile[] = "customDefineColor.txt";
constexpr int kColourEditLength = 3;
// The text whose height sets the height of an edit box laid over an item.
constexpr char kLineHeightSample[] = "jqglih";

// The limit holds per table: a full edit table does not stop new timers.
template <typename Table>
bool tableFull(const Table& table)
{
    return table.size() >= std::size_t(kMaxRuntimeControls);
}

}  // namespace

// Brings the text of a colour number box into 0 to 255: an empty text, "abc" or "-5" gives "0",
// and "300" gives "255". A number too large for 64 bits fails to convert and so gives "0", not
// "255".
QString CorrectColourText(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        return QStringLiteral("0");
    if (value >= 256)
        return QStringLiteral("255");
    // Returned as typed, not rebuilt from the number: "007" stays "007", and the caller then sees
    // no difference and leaves the box alone.
    return text;
}

ControlFactories::ControlFactories(QWidget* window) : QObject(window), mainWindow(window) {}

ControlFactories::~ControlFactories()
{
    // Controls that outlive the factories must no longer reach them.
    for (QMenu* menu : menus)
        disconnect(menu, nullptr, this, nullptr);
    for (const EditEntry& entry : edits)
        disconnect(entry.edit, nullptr, this, nullptr);
    for (const TimerEntry& entry : timers)
        disconnect(entry.timer, nullptr, this, nullptr);
    for (const PanelEntry& entry : panels)
        disconnect(entry.group->panel, nullptr, this, nullptr);
}

QWidget* ControlFactories::ownerOr(QWidget* owner) const { return owner ? owner : mainWindow.data(); }

// Runs from the destroyed signal, when the derived part of the control is already gone. The
// pointer may therefore be compared but not used as a menu, edit, timer or panel.
void ControlFactories::forget(QObject* object)
{
    std::erase(menus, object);
    std::erase_if(edits, [object](const EditEntry& e) { return e.edit == object; });
    std::erase_if(timers, [object](const TimerEntry& e) { return e.timer == object; });
    // The entry owns the group, so erasing it frees the group. The slot is cleared before that,
    // and only if it still points at this group, because the caller may have stored another one
    // there.
    std::erase_if(panels, [object](const PanelEntry& e) {
        if (e.group->panel != object)
            return false;
        // The caller's slot would point at the freed group.
        if (*e.slot == e.group.get())
            *e.slot = nullptr;
        return true;
    });
}

// ---- factories --------------------------------------------------------------------------------

bool ControlFactories::NewPopupMenu(QMenu*& slot, QWidget* owner)
{
    // A filled slot counts as success and its control is left as it is, so callers may ask again
    // before each use. The other factories do the same.
    if (slot)
        return true;
    if (tableFull(menus))
        return false;
    auto* menu = new QMenu(ownerOr(owner));
    menus.push_back(menu);
    connect(menu, &QObject::destroyed, this, &ControlFactories::forget);
    slot = menu;
    return true;
}

bool ControlFactories::NewEdit(CenterEdit*& slot, bool readOnly, QWidget* owner,
                               KeyHandler keyHandler, ChangeHandler changeHandler, int maxLength)
{
    if (slot)
        return true;
    if (tableFull(edits))
        return false;
    auto* edit = new CenterEdit(ownerOr(owner));
    edit->hide();
    edit->setReadOnly(readOnly);
    // Zero or a negative length keeps the edit box's own limit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // Noted before the move below, since a moved-from std::function can no longer be asked whether
    // it held a handler. The change handler is treated the same way.
    const bool routesKeys = static_cast<bool>(keyHandler);
    if (routesKeys)
        edit->setKeyFilter(std::move(keyHandler));
    const bool routesChanges = static_cast<bool>(changeHandler);
    edits.push_back({edit, std::move(changeHandler), routesKeys});
    if (routesChanges)
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { editChanged(edit); });
    connect(edit, &QObject::destroyed, this, &ControlFactories::forget);
    slot = edit;
    return true;
}

bool ControlFactories::NewNumericEdit(CenterEdit*& slot, bool readOnly, QWidget* owner,
                                      ChangeHandler changeHandler, int maxLength)
{
    // An edit box that was already in the slot keeps its input rule; digits-only is set on a newly
    // made one.
    const bool wasFilled = slot != nullptr;
    if (!NewEdit(slot, readOnly, owner, {}, std::move(changeHandler), maxLength))
        return false;
    if (!wasFilled)
        slot->setDigitsOnly(true);
    return true;
}

bool ControlFactories::NewTimer(QTimer*& slot, int intervalMs, QObject* owner, TimerHandler handler,
                                bool enabled)
{
    if (slot)
        return true;
    if (tableFull(timers))
        return false;
    auto* timer = new QTimer(owner ? owner : mainWindow.data());
    timer->setInterval(intervalMs);
    timers.push_back({timer, std::move(handler)});
    connect(timer, &QTimer::timeout, this, [this, timer] { timerTick(timer); });
    connect(timer, &QObject::destroyed, this, &ControlFactories::forget);
    // Started after the entry and the connections exist. The first tick comes from the event loop,
    // so the slot is filled by then, even with an interval of 0.
    if (enabled)
        timer->start();
    slot = timer;
    return true;
}

bool ControlFactories::NewColourPanel(ColourPanelGroup*& slot, ColourHandler colourHandler,
                                      QWidget* owner, ColourEditHandler editHandler)
{
    if (slot)
        return true;
    if (tableFull(panels))
        return false;
    QWidget* parent = ownerOr(owner);
    auto group = std::make_unique<ColourPanelGroup>();
    // The number boxes belong to the group (its dispatcher corrects them), not to the edit table.
    for (CenterEdit** edit : {&group->red, &group->green, &group->blue}) {
        *edit = new CenterEdit(parent);
        (*edit)->hide();
        (*edit)->setDigitsOnly(true);
        (*edit)->setMaxLength(kColourEditLength);
        connect(*edit, &QLineEdit::textChanged, this, [this, e = *edit] { colourEditChanged(e); });
    }

    group->panel = new ColourPanel(parent);
    group->panel->hide();
    group->panel->setBackground(Qt::black);
    group->panel->setCrossColour(Qt::white);
    group->trackBar = new ColourAxisBar(parent);
    group->trackBar->hide();
    group->trackBar->setArrowColour(group->panel->crossColour());
    group->trackBar->setArrowWidth(5);
    // Links the bar to the panel it serves; both must exist by now.
    group->panel->setAxisBar(group->trackBar);

    // Taken before the group moves into the table. The group lives on the heap, so this pointer
    // stays good when the table grows and its entries move.
    ColourPanelGroup* made = group.get();
    // The address of the caller's slot is kept for forget(), so that variable must stay in place
    // for as long as the panel's entry exists.
    panels.push_back({std::move(group), &slot, std::move(colourHandler), std::move(editHandler)});
    connect(made->panel, &ColourPanel::colourChanged, this, [this, panel = made->panel](std::uint32_t colour) {
        if (PanelEntry* entry = panelOf(panel); entry && entry->colourHandler)
            entry->colourHandler(entry->group.get(), colour);
    });
    connect(made->panel, &QObject::destroyed, this, &ControlFactories::forget);
    slot = made;
    return true;
}

// ---- dispatchers ------------------------------------------------------------------------------

void ControlFactories::editChanged(CenterEdit* edit)
{
    for (const EditEntry& entry : edits) {
        if (entry.edit == edit) {
            if (entry.change) {
                const ChangeHandler handler = entry.change;  // the handler may add edits
                handler(edit);
            }
            // Leaves at once, because a handler that added or removed edits may have invalidated
            // the loop's iterators.
            return;
        }
    }
}

void ControlFactories::timerTick(QTimer* timer)
{
    for (const TimerEntry& entry : timers) {
        if (entry.timer == timer) {
            if (entry.handler) {
                // Copied for the same reason as in editChanged: a handler that makes or deletes
                // timers can move or erase this entry while it runs.
                const TimerHandler handler = entry.handler;
                handler(timer);
            }
            return;
        }
    }
}

// Accepts any of the group's five controls and finds the entry that holds it. The result points
// into the table, so it must not be kept across a change to it.
ControlFactories::PanelEntry* ControlFactories::panelOf(const QObject* part)
{
    for (PanelEntry& entry : panels) {
        const ColourPanelGroup& g = *entry.group;
        if (part == g.panel || part == g.trackBar || part == g.red || part == g.green || part == g.blue)
            return &entry;
    }
    return nullptr;
}

void ControlFactories::colourEditChanged(CenterEdit* edit)
{
    // setText() below emits textChanged again and comes back here. The flag stops that inner call,
    // so typing "300" sets "255" and calls the handler once, with the corrected text.
    if (correcting)
        return;
    const QString corrected = CorrectColourText(edit->text());
    if (corrected != edit->text()) {
        correcting = true;
        edit->setText(corrected);
        correcting = false;
    }
    if (PanelEntry* entry = panelOf(edit); entry && entry->editHandler) {
        // The handler is copied and the group pointer is read before the call, so the call does
        // not depend on the entry staying in place.
        const ColourEditHandler handler = entry->editHandler;
        handler(entry->group.get(), edit);
    }
}

// ---- placing ----------------------------------------------------------------------------------

namespace {

void setColours(QWidget* control, std::uint32_t fontColour, std::uint32_t backColour)
{
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, ToQColor(fontColour));
    p.setColor(QPalette::Text, ToQColor(fontColour));
    // Other controls get the font colour alone and keep their own background.
    const bool takesBack = qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractItemView*>(control) ||
                           qobject_cast<ColourPanel*>(control) || qobject_cast<ColourAxisBar*>(control);
    if (takesBack) {
        p.setColor(QPalette::Base, ToQColor(backColour));
        p.setColor(QPalette::Window, ToQColor(backColour));
        if (auto* panel = qobject_cast<ColourPanel*>(control))
            panel->setBackground(ToQColor(backColour));
    }
    control->setPalette(p);
}

// Focus is given within the active window alone, so placing a control does not try to take the
// keyboard from another window or program.
bool canTakeFocus(QWidget* control)
{
    if (!QApplication::activeWindow() || !control->isVisible() || !control->isEnabled())
        return false;
    if (control->focusPolicy() == Qt::NoFocus)
        return false;
    return control->window()->isActiveWindow();
}

}  // namespace

bool ControlFactories::PlaceControlOnItem(TSkin* skin, const QString& itemName, QWidget* control,
                                          bool focus, std::uint32_t fontColour,
                                          std::uint32_t backColour)
{
    if (!control)
        return false;
    TSkinButton* item = skin ? skin->FindItem(itemName) : nullptr;
    if (!item || !skin->image()) {
        control->hide();
        return false;
    }

    // The item's rectangle in the coordinates of the control's parent.
    SkinImage* image = skin->image();
    QWidget* parent = control->parentWidget();
    QPoint origin = image->pos();
    if (parent != image->parentWidget())
        origin = parent ? parent->mapFromGlobal(image->mapToGlobal(QPoint(0, 0)))
                        : image->mapToGlobal(QPoint(0, 0));
    QRect rect = item->main.rect().toQRect().translated(origin);
    control->setAccessibleName(SkinControlAccessibleName(*skin, *item));

    if (fontColour == kColorNone)
        fontColour = item->textColor;
    if (backColour == kColorNone)
        backColour = item->backColor;

    skin->SetVisible(itemName, false);

    const TSkinTextStyle& style = item->styles[kStateNormal];
    QFont font = mainWindow ? mainWindow->font() : control->font();
    if (style.size > 0)
        font.setPointSize(style.size);
    font.setBold(style.style & kFontBold);
    font.setItalic(style.style & kFontItalic);
    font.setUnderline(style.style & kFontUnderline);
    font.setStrikeOut(style.style & kFontStrikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    control->setFont(font);

    if (qobject_cast<QLineEdit*>(control)) {
        const int height = QFontMetrics(font).size(Qt::TextSingleLine, QString::fromLatin1(kLineHeightSample)).height();
        if (height < rect.height())
            rect = QRect(rect.left(), rect.top() + (rect.height() - height) / 2, rect.width(), height);
    }
    if (auto* bar = qobject_cast<ColourAxisBar*>(control))
        bar->setOrientation(rect.width() >= rect.height() ? Qt::Horizontal : Qt::Vertical);

    control->setGeometry(rect);
    setColours(control, fontColour, backColour);
    control->show();
    control->raise();
    if (focus && canTakeFocus(control))
        control->setFocus(Qt::OtherFocusReason);
    return true;
}

bool ControlFactories::PlaceControlOnItemPixel(TSkin* skin, const QString& itemName,
                                               QWidget* control, bool focus, int x, int y)
{
    TSkinButton* item = skin ? skin->FindItem(itemName) : nullptr;
    if (!item) {
        if (control)
            control->hide();
        return false;
    }
    // x and y count from the item's top left corner: with left at 40, an x of 5 reads column 45.
    // If there is no pixel to read, the item's own back colour is used.
    const std::uint32_t back = skin->NormalPixel(item->main.left + x, item->main.top + y).value_or(item->backColor);
    return PlaceControlOnItem(skin, itemName, control, focus, item->textColor, back);
}

void ControlFactories::HideFloatingControls(QWidget* form)
{
    if (!form)
        return;
    // findChildren goes down the whole widget tree, so controls inside nested widgets are hidden
    // too.
    for (QWidget* child : form->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<ColourPanel*>(child) ||
            qobject_cast<ColourAxisBar*>(child) || qobject_cast<QAbstractItemView*>(child))
            child->hide();
    }
}

// ---- colour choice ----------------------------------------------------------------------------

void ControlFactories::setColourChooser(ColourChooser run, QString folder)
{
    // The folder is joined to the file name without a separator, so it must end with one: /cfg/
    // gives /cfg/customDefineColor.txt.
    chooser = std::move(run);
    configFolder = std::move(folder);
}

// Returns true when Ok was chosen and the colour or the extra value differs from before. In all
// other cases colour and extra are left untouched, so callers can use the result as a sign that
// something needs storing.
bool ControlFactories::ChooseColour(std::uint32_t& colour, int value, std::uint8_t* extra)
{
    if (!chooser)
        return false;
    ColorChoiceRecord record{};
    record.customMode = 1;
    record.color.set(colour);
    record.callerTag.set(value);
    if (extra) {
        record.extraSlotMode = 1;
        record.extraSlotChosen = *extra;
    }
    // The window works on a copy; of its changes, just the fields named below are taken over, and
    // a changed caller tag is ignored.
    ColorChoiceRecord edited = record;
    if (chooser(QString::fromLatin1(kColourChoiceSkin), edited,
                configFolder + QString::fromLatin1(kCustomColourFile)) != 1)
        return false;
    // Only the colour fields (and the extra slot) come back.
    record.customMode = edited.customMode;
    record.color = edited.color;
    record.swatchIndex = edited.swatchIndex;
    if (extra)
        record.extraSlotChosen = edited.extraSlotChosen;

    const std::uint32_t newColour = record.color.get();
    const bool colourChanged = newColour != colour;
    // Without an extra slot this is false, and the colour alone decides.
    const bool extraChanged = extra && record.extraSlotChosen != *extra;
    if (!colourChanged && !extraChanged)
        return false;
    colour = newColour;
    if (extra)
        *extra = record.extraSlotChosen;
    return true;
}

void PlaceBoxOnItem(ControlFactories* controls, TSkin* skin, const QString& itemName, QWidget* box, bool focus)
{
    TSkinButton* item = skin ? skin->FindItem(itemName) : nullptr;
    if (!item) {
        box->hide();
        return;
    }
    if (controls) {
        controls->PlaceControlOnItem(skin, itemName, box, focus, kColorNone, kColorNone);
        return;
    }
    box->setAccessibleName(SkinControlAccessibleName(*skin, *item));
    skin->SetVisible(itemName, false);
    const QPoint origin = skin->image() ? skin->image()->pos() : QPoint();
    box->setGeometry(item->main.rect().toQRect().translated(origin));
    box->show();
    box->raise();
    if (focus)
        box->setFocus(Qt::OtherFocusReason);
}
