// Skinned popup menus: the owner-drawn look every popup menu of the program shares (a proxy style
// on the menus), the presentation of a menu under or beside the skin item that was clicked, and
// small helpers to fill menus with tagged entries.
#pragma once

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QProxyStyle>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class TSkin;
class TSkinButton;

// Height of every entry that is not a separator.
inline constexpr int kMenuEntryHeight = 19;

// The drawn look: dark panel with a grey border, silver text from 22 px in, blue highlighted
// text on a grey box, bold white default entry, grey disabled entries and separators, a drawn
// check mark and sub-menu triangle.
class PopupMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    PopupMenuStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;

    // The one instance all menus share (owned by the application).
    static PopupMenuStyle* shared();
};

// Gives a menu and all its sub-menus the drawn look.
void ApplyPopupMenuStyle(QMenu& menu);

// Menu property holding the minimum entry width of the popup being shown.
inline constexpr char kMinEntryWidthProperty[] = "qtxMinEntryWidth";

// ---- entries ----------------------------------------------------------------------------------
// Appends an entry with the caption and its tag (the value the click handler receives).
QAction* AddMenuEntry(QMenu* menu, const QString& caption, int tag);
// The entry at index (separators count), null outside the range.
QAction* MenuEntry(QMenu* menu, int index);
// Caption and default mark of an existing entry; false when there is no such entry.
bool SetMenuEntry(QMenu* menu, int index, const QString& caption, bool isDefault);
// The tag of an entry (0 when it has none).
int MenuEntryTag(const QAction* entry);

// ---- presentation -----------------------------------------------------------------------------
// Sets the font of one entry while a popup is shown.
using MenuFontRoutine = std::function<void(QFont& font, const QAction* entry)>;

class PopupMenus {
public:
    using ClickHandler = std::function<void(int tag)>;
    // Shows the menu at a screen position and returns the entry chosen (null: none). Replaceable
    // so that tests can answer without a running popup.
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& screenPos)>;

    // mainFont: the main window's font, whose name the plain font routine takes.
    explicit PopupMenus(std::function<QFont()> mainFont);

    // The language menu draws each entry in its own language's font.
    void setLanguageMenu(QMenu* menu, MenuFontRoutine routine);
    void setMenuRunner(MenuRunner runner) { runMenu = std::move(runner); }

    // Shows menu below the item (left edge + 1, bottom) or, with besides, beside it (right edge
    // + 1, top), at least as wide as the item; a chosen entry calls clickHandler with its tag.
    // False when the menu, the skin, its image or the item is missing.
    bool PopupAtItem(QMenu* menu, TSkin* skin, const QString& itemName, bool besides,
                     ClickHandler clickHandler);

    // Shows menu at a screen position (a menu for the pointer, such as a list's edit menu).
    bool PopupAtPoint(QMenu* menu, const QPoint& screenPos, ClickHandler clickHandler);

    // The plain font routine: the main window's font name, 11 points, smoothed.
    void ApplyMenuFont(QFont& font) const;

    // True while a popup is shown.
    bool isShown() const { return shown; }
    // Metrics of the popup being shown (or last shown).
    int itemWidth() const { return menuItemWidth; }
    int minEntryWidth() const { return menuMinEntryWidth; }

    // Where a popup for the item opens, in the coordinates of the skin's picture.
    static QPoint PopupAnchor(const TSkinButton& item, bool besides);

private:
    bool show(QMenu* menu, const QPoint& anchor);

    std::function<QFont()> mainFont;
    QPointer<QMenu> languageMenu;
    MenuFontRoutine languageRoutine;
    MenuRunner runMenu;
    ClickHandler handler;
    bool shown = false;
    int menuItemWidth = 0;
    int menuMinEntryWidth = 0;
};
