/*
 * Gives popup menus their dark drawn look and runs them. A call to show a menu first applies the
 * shared style to it and its sub-menus, then stores the click handler and the widths, sets a font
 * on each entry and runs the menu until it closes. The widths reach the style through a property
 * on the menu, so they must be set before Qt measures the entries. The chosen entry's tag is then
 * passed to the handler.
 */
#include "shell/popup_menus.h"

#include "shell/language_fonts.h"
#include "skin/skin.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionMenuItem>

namespace {

// Colours of the drawn look, as 0x00BBGGRR values.
constexpr std::uint32_t kMenuBack = 0x323232;
constexpr std::uint32_t kMenuBorder = 0x808080;
constexpr std::uint32_t kEntryText = 0xC0C0C0;
constexpr std::uint32_t kDefaultText = 0xFFFFFF;
constexpr std::uint32_t kDisabledText = 0x808080;
constexpr std::uint32_t kHighlightText = 0xFBB720;
constexpr std::uint32_t kHighlightFill = 0x646464;
constexpr std::uint32_t kHighlightFrame = 0x808080;
constexpr std::uint32_t kSeparator = 0x808080;

// Leaves room for the 16-pixel check picture, which starts 2 pixels in and ends at 18.
constexpr int kTextLeft = 22;
// The sub-menu triangle lies in this margin, from 10 to 7 pixels before the right edge.
constexpr int kTextRight = 12;
constexpr int kPanelWidth = 3;  // a 1-pixel border, the rest in the panel colour
constexpr int kCheckSize = 16;
constexpr int kSeparatorHeight = 9;

}  // namespace

PopupMenuStyle::PopupMenuStyle() : QProxyStyle() {}

// One style object serves all menus, because QWidget::setStyle does not take ownership. The
// application owns it; the QPointer turns null when it is deleted, and a later call makes a new
// one.
PopupMenuStyle* PopupMenuStyle::shared()
{
    static QPointer<PopupMenuStyle> style;
    if (!style) {
        style = new PopupMenuStyle;
        style->setParent(qApp);
    }
    return style;
}

void PopupMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const
{
    if (element == PE_PanelMenu) {
        painter->fillRect(option->rect, ToQColor(kMenuBack));
        return;
    }
    if (element == PE_FrameMenu) {
        const QRect r = option->rect;
        painter->save();
        painter->setPen(ToQColor(kMenuBack));
        painter->setBrush(Qt::NoBrush);
        // Fills the rings at 1 and 2 pixels in with the panel colour; the border follows at the
        // very edge. An outline drawn with a pen covers one pixel more than its QRect, hence the
        // extra 1 on the right and bottom.
        for (int i = 1; i < kPanelWidth; ++i)
            painter->drawRect(r.adjusted(i, i, -i - 1, -i - 1));
        painter->setPen(ToQColor(kMenuBorder));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void PopupMenuStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, ToQColor(kMenuBack));
        return;
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect r = item->rect;
    // R and B lie one past the last pixel, since QRect::right() and bottom() are the last pixel
    // themselves.
    const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
    painter->save();
    painter->fillRect(r, ToQColor(kMenuBack));

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(ToQColor(kSeparator));
        const int y = T + (B - T) / 2;
        painter->drawLine(L + 1, y, R - 2, y);
        painter->restore();
        return;
    }

    // Disabled wins over highlighted, and highlighted over default. A disabled entry under the
    // mouse gets no highlight fill either.
    const bool enabled = item->state & State_Enabled;
    const bool highlighted = enabled && (item->state & State_Selected);
    const bool isDefault = item->menuItemType == QStyleOptionMenuItem::DefaultItem;
    std::uint32_t textColour = kEntryText;
    if (!enabled)
        textColour = kDisabledText;
    else if (highlighted)
        textColour = kHighlightText;
    else if (isDefault)
        textColour = kDefaultText;

    if (highlighted) {
        painter->setPen(ToQColor(kHighlightFrame));
        painter->setBrush(ToQColor(kHighlightFill));
        // Covers (L, T) up to, not including, (R - 1, B - 1); an outlined QRect is one pixel wider.
        painter->drawRect(QRect(QPoint(L, T), QPoint(R - 3, B - 3)));
    }

    // Check picture or drawn check mark.
    if (!item->icon.isNull()) {
        // A picture takes precedence over the drawn mark. It is centred in height: in a row of 24
        // pixels it starts 4 below the top.
        const QRect box(L + 2, T + (B - T - kCheckSize) / 2, kCheckSize, kCheckSize);
        item->icon.paint(painter, box, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
    } else if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        painter->setPen(ToQColor(textColour));
        // Three copies of the tick, each one pixel lower, make a thick stroke. In a row of 24
        // pixels, (24 - 7) / 2 + 2 gives y = T + 10, and the mark covers T + 7 to T + 14.
        const int y = T + (B - T - 7) / 2 + 2;
        for (int i = 0; i < 3; ++i) {
            const QPoint points[] = {{L + 4, y + i}, {L + 6, y + 2 + i}, {L + 11, y - 3 + i}};
            painter->drawPolyline(points, 3);
        }
    }

    // Sub-menu triangle.
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        const int y = T + (B - T - 6) / 2;
        painter->setPen(ToQColor(textColour));
        painter->setBrush(ToQColor(textColour));
        painter->drawPolygon(QPolygon({QPoint(R - 10, y), QPoint(R - 10, y + 6), QPoint(R - 7, y + 3)}));
    }

    QFont font = item->font;
    // sizeFromContents makes the same change before measuring; if only one of them did, bold text
    // could be cut off.
    if (isDefault)
        font.setBold(true);
    painter->setFont(font);
    painter->setPen(ToQColor(textColour));
    // Drops what follows a tab, where Qt puts the shortcut text. The measuring code leaves it out
    // as well.
    const QString text = item->text.section(QLatin1Char('\t'), 0, 0);
    const QRect textRect(QPoint(L + kTextLeft, T), QPoint(R - kTextRight - 1, B - 1));
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
                                    Qt::TextShowMnemonic, text);
    painter->restore();
}

int PopupMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuPanelWidth: return kPanelWidth;
    // No margins, so entries reach right up to the panel frame.
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize PopupMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // Separators keep the size of the desktop's menus, at least as tall as a classic one.
        QSize separator = QProxyStyle::sizeFromContents(type, option, size, widget);
        separator.setHeight(std::max(separator.height(), kSeparatorHeight));
        return separator;
    }
    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    const QFontMetrics metrics(font);
    const QString text = item->text.section(QLatin1Char('\t'), 0, 0);
    // The mnemonic sign is not drawn and must not be measured. A text 60 pixels wide needs 60 + 22
    // + 12 = 94; with a minimum of 101 the entry becomes 101 wide.
    int width = metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + kTextLeft + kTextRight;
    if (widget) {
        // A menu without the property gives 0, which sets no minimum.
        const int minimum = widget->property(kMinEntryWidthProperty).toInt();
        width = std::max(width, minimum);
    }
    return {width, kMenuEntryHeight};
}

// A style set on a widget is not passed on to its children, so each sub-menu needs its own call.
void ApplyPopupMenuStyle(QMenu& menu)
{
    menu.setStyle(PopupMenuStyle::shared());
    for (QAction* entry : menu.actions())
        if (QMenu* sub = entry->menu())
            ApplyPopupMenuStyle(*sub);
}

// ---- entries ----------------------------------------------------------------------------------

QAction* AddMenuEntry(QMenu* menu, const QString& caption, int tag)
{
    if (!menu)
        return nullptr;
    QAction* entry = menu->addAction(caption);
    // The tag travels in the action's data; MenuEntryTag reads it back for the click handler.
    entry->setData(tag);
    return entry;
}

// The index counts separators too. A null menu or an index out of range gives null.
QAction* MenuEntry(QMenu* menu, int index)
{
    if (!menu || index < 0 || index >= menu->actions().size())
        return nullptr;
    return menu->actions().at(index);
}

bool SetMenuEntry(QMenu* menu, int index, const QString& caption, bool isDefault)
{
    QAction* entry = MenuEntry(menu, index);
    if (!entry)
        return false;
    entry->setText(caption);
    // The default is cleared only if this entry held it, so updating entries one by one does not
    // take it from another: with entry 2 as default, setting entry 0 to non-default leaves entry 2
    // alone.
    if (isDefault)
        menu->setDefaultAction(entry);
    else if (menu->defaultAction() == entry)
        menu->setDefaultAction(nullptr);
    return true;
}

// An entry without data also gives 0, the same as a real tag 0.
int MenuEntryTag(const QAction* entry) { return entry ? entry->data().toInt() : 0; }

// ---- presentation -----------------------------------------------------------------------------

PopupMenus::PopupMenus(std::function<QFont()> font) : mainFont(std::move(font))
{
    // Blocks until the menu closes and gives the chosen action, or null when it was dismissed.
    // Being a member, it can be replaced by another way of running a menu.
    runMenu = [](QMenu& menu, const QPoint& pos) { return menu.exec(pos); };
}

void PopupMenus::setLanguageMenu(QMenu* menu, MenuFontRoutine routine)
{
    languageMenu = menu;
    languageRoutine = std::move(routine);
}

void PopupMenus::ApplyMenuFont(QFont& font) const
{
    SetMenuEntryFont(font, mainFont ? mainFont().family() : QString());
}

QPoint PopupMenus::PopupAnchor(const TSkinButton& item, bool besides)
{
    const SkinRect r = item.main.rect();
    // For an item from (100, 40) to (220, 64) this gives (221, 40) beside it or (101, 64) below
    // it, in skin coordinates.
    return besides ? QPoint(r.right + 1, r.top) : QPoint(r.left + 1, r.bottom);
}

namespace {

// Runs at each showing, so a changed main font takes effect the next time. Every entry starts from
// its menu's font, which the routine then adjusts; sub-menus get the same routine and minimum
// width.
void applyFonts(QMenu& menu, const MenuFontRoutine& routine, int minEntryWidth)
{
    menu.setProperty(kMinEntryWidthProperty, minEntryWidth);
    for (QAction* entry : menu.actions()) {
        if (entry->isSeparator())
            continue;
        QFont font = menu.font();
        routine(font, entry);
        entry->setFont(font);
        if (QMenu* sub = entry->menu())
            applyFonts(*sub, routine, minEntryWidth);
    }
}

}  // namespace

bool PopupMenus::PopupAtItem(QMenu* menu, TSkin* skin, const QString& itemName, bool besides,
                             ClickHandler clickHandler)
{
    // The skin's image is needed to turn the anchor into screen coordinates.
    if (!menu || !skin || !skin->image())
        return false;
    TSkinButton* item = skin->FindItem(itemName);
    if (!item)
        return false;

    ApplyPopupMenuStyle(*menu);
    handler = std::move(clickHandler);
    const SkinRect r = item->main.rect();
    // For an item 120 wide the menu is at least 119 wide and its entries at least 101.
    menuItemWidth = r.width() - 1;
    menuMinEntryWidth = r.width() - 19;
    const QPoint anchor = skin->image()->mapToGlobal(PopupAnchor(*item, besides));

    // An open menu takes the mouse, so the skin is told beforehand; otherwise the item could keep
    // its hover look.
    skin->MouseLeave();
    return show(menu, anchor);
}

bool PopupMenus::PopupAtPoint(QMenu* menu, const QPoint& screenPos, ClickHandler clickHandler)
{
    if (!menu)
        return false;
    ApplyPopupMenuStyle(*menu);
    handler = std::move(clickHandler);
    // Clears the widths left by an earlier PopupAtItem, which would otherwise widen this menu.
    menuItemWidth = 0;
    menuMinEntryWidth = 0;
    return show(menu, screenPos);
}

bool PopupMenus::show(QMenu* menu, const QPoint& anchor)
{
    // Set even when 0, so a menu shown at an item before loses that minimum width.
    menu->setMinimumWidth(std::max(0, menuItemWidth));
    const bool isLanguageMenu = languageMenu && menu == languageMenu.data();
    const MenuFontRoutine routine = isLanguageMenu && languageRoutine
                                        ? languageRoutine
                                        : MenuFontRoutine([this](QFont& font, const QAction*) {
                                              ApplyMenuFont(font);
                                          });
    applyFonts(*menu, routine, menuMinEntryWidth);

    shown = true;
    // Turns null if the action is deleted before the test below.
    QPointer<QAction> chosen = runMenu(*menu, anchor);
    shown = false;
    // Called through a copy, because the handler may show another menu, which overwrites the
    // member while the call is still running.
    const ClickHandler call = handler;
    if (chosen && !chosen->isSeparator() && !chosen->menu() && call)
        call(MenuEntryTag(chosen));
    // True means the menu was shown, not that something was chosen.
    return true;
}
