// Popup menus: where they open, what a click reports, the entry helpers and the drawn look.
#include "shell/language_fonts.h"
#include "shell/popup_menus.h"
#include "shell_ui_support.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

// A menu of three entries, "One" with tag 11, a separator and the submenu "More" with "Deep" at
// tag 42, opened from the single skin item "Edge". A menu runner set by each test takes the place
// of the real menu loop.
class Popup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Left 80, top 10, width 39 and height 20 put the item's right edge at 119 and its bottom
        // at 30, from which the expected positions are worked out.
        skins.writeSkin(QStringLiteral("main.ini"), "Edge=Edge, 80,10,39,20\n");
        skin.reset(LoadSkin(skins.folder(), QStringLiteral("main.ini"), &form, nullptr, {}, 5, 7));
        ASSERT_TRUE(skin);
        form.resize(200, 120);
        AddMenuEntry(&menu, QStringLiteral("One"), 11);
        menu.addSeparator();
        // The submenu is owned by menu, so sub must not be deleted.
        sub = menu.addMenu(QStringLiteral("More"));
        AddMenuEntry(sub, QStringLiteral("Deep"), 42);
    }

    QWidget form;
    ScratchSkinFolder skins;
    SkinPtr skin;
    QMenu menu;
    QMenu* sub = nullptr;
    // The family of this font is used for the entries, but its 9 points are replaced by
    // kMenuFontPoints.
    PopupMenus popups{[] { return QFont(QStringLiteral("Main Face"), 9); }};
};

TEST_F(Popup, OpensBelowTheItemOrBesideItWhenAsked)
{
    QList<QPoint> positions;
    bool shownDuringRun = false;
    // isShown is sampled inside the runner because it is true only while the menu is up; after the
    // calls it must be false again.
    popups.setMenuRunner([&](QMenu&, const QPoint& pos) -> QAction* {
        positions << pos;
        shownDuringRun = popups.isShown();
        return nullptr;
    });
    ASSERT_TRUE(popups.PopupAtItem(&menu, skin.get(), QStringLiteral("Edge"), false, {}));
    ASSERT_TRUE(popups.PopupAtItem(&menu, skin.get(), QStringLiteral("Edge"), true, {}));
    // The expected points are relative to the image's place on the screen, so the test does not
    // depend on where the form stands.
    const QPoint image = skin->image()->mapToGlobal(QPoint(0, 0));
    ASSERT_EQ(positions.size(), 2);
    EXPECT_EQ(positions[0], image + QPoint(81, 30));   // left + 1, bottom
    EXPECT_EQ(positions[1], image + QPoint(120, 10));  // right + 1, top
    EXPECT_TRUE(shownDuringRun);
    EXPECT_FALSE(popups.isShown());
    // The item is 39 wide and its reported width is 38, which also becomes the menu's minimum
    // width. The smaller minimum for entries travels to the style as a property of the menu.
    EXPECT_EQ(popups.itemWidth(), 38);
    EXPECT_EQ(popups.minEntryWidth(), 20);
    EXPECT_EQ(menu.property(kMinEntryWidthProperty).toInt(), 20);
    EXPECT_EQ(menu.minimumWidth(), 38);
    EXPECT_EQ(menu.actions()[0]->font().pointSize(), kMenuFontPoints);
    EXPECT_EQ(menu.actions()[0]->font().family(), QStringLiteral("Main Face"));
    EXPECT_EQ(menu.style(), PopupMenuStyle::shared());
    // The submenu must get the style too, or it would open with the platform's look.
    EXPECT_EQ(sub->style(), PopupMenuStyle::shared());
}

// An entry of a submenu reports its own tag just like one at the top level. A separator or a
// dismissed menu makes no call, though PopupAtItem still returns true because the menu was shown.
TEST_F(Popup, AChosenLeafReportsItsTagAndNothingElseDoes)
{
    struct Case {
        QAction* chosen;
        int calls;
        int tag;
    } cases[] = {
        {menu.actions()[0], 1, 11},
        {sub->actions()[0], 1, 42},
        {menu.actions()[1], 0, 0},  // separator
        {nullptr, 0, 0},            // dismissed
    };
    for (const Case& c : cases) {
        popups.setMenuRunner([&](QMenu&, const QPoint&) { return c.chosen; });
        // Reset for each case, so a tag of 0 means that the callback did not run.
        int calls = 0, tag = 0;
        ASSERT_TRUE(popups.PopupAtItem(&menu, skin.get(), QStringLiteral("Edge"), false,
                                       [&](int t) { ++calls, tag = t; }));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(tag, c.tag);
    }
}

TEST_F(Popup, NothingIsShownWithoutMenuSkinOrItem)
{
    int runs = 0;
    popups.setMenuRunner([&](QMenu&, const QPoint&) { ++runs; return static_cast<QAction*>(nullptr); });
    EXPECT_FALSE(popups.PopupAtItem(nullptr, skin.get(), QStringLiteral("Edge"), false, {}));
    EXPECT_FALSE(popups.PopupAtItem(&menu, nullptr, QStringLiteral("Edge"), false, {}));
    // Item names are case-sensitive: "edge" does not find "Edge".
    EXPECT_FALSE(popups.PopupAtItem(&menu, skin.get(), QStringLiteral("edge"), false, {}));
    EXPECT_EQ(runs, 0);
}

TEST(MenuEntries, EntriesAreAddressedByIndexWithinRangeOnly)
{
    QMenu menu;
    AddMenuEntry(&menu, QStringLiteral("A"), 1);
    AddMenuEntry(&menu, QStringLiteral("B"), 2);
    EXPECT_EQ(MenuEntry(&menu, -1), nullptr);
    EXPECT_EQ(MenuEntry(&menu, 2), nullptr);
    EXPECT_EQ(MenuEntry(nullptr, 0), nullptr);
    // Index and tag are different things: the entry at index 1 has tag 2.
    EXPECT_EQ(MenuEntryTag(MenuEntry(&menu, 1)), 2);
    // The last argument makes the entry the menu's default action. Passing false for that same
    // entry below clears it again.
    EXPECT_TRUE(SetMenuEntry(&menu, 1, QStringLiteral("Bee"), true));
    EXPECT_EQ(menu.defaultAction(), MenuEntry(&menu, 1));
    EXPECT_EQ(MenuEntry(&menu, 1)->text(), QStringLiteral("Bee"));
    EXPECT_TRUE(SetMenuEntry(&menu, 1, QStringLiteral("B"), false));
    EXPECT_EQ(menu.defaultAction(), nullptr);
    EXPECT_FALSE(SetMenuEntry(&menu, 5, QStringLiteral("X"), false));
}

namespace {

// Draws one entry and returns the colour of a single pixel. The option is taken by value, so
// setting its rectangle leaves the caller's copy alone.
QRgb drawEntry(QStyleOptionMenuItem option, const QPoint& at)
{
    QImage image(120, 19, QImage::Format_RGB32);
    // Magenta is none of the expected colours, so a pixel that the style left unpainted fails the
    // comparison.
    image.fill(Qt::magenta);
    option.rect = image.rect();
    QPainter painter(&image);
    PopupMenuStyle::shared()->drawControl(QStyle::CE_MenuItem, &option, &painter);
    // Painting has to be finished before the image is read. The mask then drops the alpha byte,
    // which leaves 0xRRGGBB.
    painter.end();
    return image.pixel(at) & 0xFFFFFF;
}

}  // namespace

TEST(PopupMenuLook, EntriesAreDrawnAndMeasuredAsTheSkinWants)
{
    QStyleOptionMenuItem entry;
    entry.menuItemType = QStyleOptionMenuItem::Normal;
    entry.state = QStyle::State_Enabled;
    entry.text = QStringLiteral("Entry");
    entry.font = QFont(QStringLiteral("Sans"), 9);

    EXPECT_EQ(drawEntry(entry, {2, 2}), 0x323232u);
    QStyleOptionMenuItem selected = entry;
    selected.state |= QStyle::State_Selected;
    EXPECT_EQ(drawEntry(selected, {0, 0}), 0x808080u);     // outline
    EXPECT_EQ(drawEntry(selected, {5, 5}), 0x646464u);     // fill
    // The image is 120 by 19, so this is its last pixel. The selection box ends one pixel earlier
    // and the background shows here.
    EXPECT_EQ(drawEntry(selected, {119, 18}), 0x323232u);  // outside the box (R - 1, B - 1)
    QStyleOptionMenuItem separator = entry;
    separator.menuItemType = QStyleOptionMenuItem::Separator;
    EXPECT_EQ(drawEntry(separator, {50, 9}), 0x808080u);
    // The separator's line does not reach the left edge.
    EXPECT_EQ(drawEntry(separator, {0, 9}), 0x323232u);
    QStyleOptionMenuItem subMenu = entry;
    subMenu.menuItemType = QStyleOptionMenuItem::SubMenu;
    EXPECT_EQ(drawEntry(subMenu, {110, 9}), 0xC0C0C0u);  // the triangle in the text colour

    QMenu menu;
    // The property is a lower limit for the width: 300 is wider than this entry needs, so it is
    // the result. With 0 the entry keeps its natural width, while the height is kMenuEntryHeight
    // both times.
    menu.setProperty(kMinEntryWidthProperty, 300);
    const QSize size = PopupMenuStyle::shared()->sizeFromContents(QStyle::CT_MenuItem, &entry, {}, &menu);
    EXPECT_EQ(size, QSize(300, kMenuEntryHeight));
    menu.setProperty(kMinEntryWidthProperty, 0);
    const QSize natural = PopupMenuStyle::shared()->sizeFromContents(QStyle::CT_MenuItem, &entry, {}, &menu);
    EXPECT_EQ(natural.height(), kMenuEntryHeight);
    EXPECT_GT(natural.width(), 22 + 12);
}
