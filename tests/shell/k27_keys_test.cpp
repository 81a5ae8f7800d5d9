// The keys of the K27's assignment page with the button-function menu: which clicks open the
// menu, the hint that keeps one "Left Click", the FN layer and its selector.
#include "k27_rig.h"
#include "shell_ui_support.h"

#include "device/k27/k27_page_assignment_keys.h"
#include "formats/lang/text_tables.h"
#include "formats/menu/function_catalogue.h"
#include "shell/button_menu.h"
#include "shell/popup_menus.h"

#include <QAction>
#include <QMenu>

namespace {

QString english(int index)
{
    return QString::fromStdU16String(Text(&GetTextTable(TextLanguage::English), index));
}

QByteArray pageItems()
{
    QByteArray lines;
    for (int k = 0; k < 8; ++k)
        lines += QStringLiteral("Btn%1=Btn%1, %2,0,10,10\n").arg(k + 1).arg(12 * k).toLatin1();
    return lines + "Key FN PageSel=Key FN PageSel, 0,20,60,10\n";
}

}  // namespace

class K27Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.host.textLookup = [](int index) { return Text(&GetTextTable(TextLanguage::English), index); };
        page.reset(LoadSkin(skins.folder(), skins.writeSkin(QStringLiteral("page.ini"), pageItems()), &form,
                            nullptr, {}));
        ASSERT_TRUE(page);
        page->MakeToggle(QString::fromLatin1(kFnSelectorItem), -1);
        popups.setMenuRunner([this](QMenu& shown, const QPoint&) -> QAction* {
            ++menusShown;
            shiftOffered = menu.Entry("Shift")->isVisible();
            (void)shown;
            return choice.isEmpty() ? nullptr : menu.Entry(choice.toStdString());
        });
        K27KeyAssignment::Services services;
        services.page = [this] { return page.get(); };
        services.text = english;
        services.openMenu = [this](TSkin* skin, const QString& item, int index, std::function<void(bool)> done) {
            openedFor << index;
            return menu.OpenButtonMenu(skin, item, index, [done](int, bool changed) { done(changed); });
        };
        services.displayName = [this](int index) {
            return QString::fromStdU16String(menu.FunctionDisplayName(rig.k27, index));
        };
        services.showHint = [this](const QString& skinFile, const QString& message) {
            hints << skinFile + QLatin1Char('|') + message;
        };
        keys = std::make_unique<K27KeyAssignment>(*rig.k27, std::move(services));
        keys->RefreshKeyCaptions(-1);
    }

    void click(int k, const QString& entry = {})
    {
        choice = entry;
        keys->OnItem(page->FindItem(KeyButtonName(k)));
    }
    void toggleFnLayer(bool on)
    {
        page->SetChecked(QString::fromLatin1(kFnSelectorItem), on);
        keys->OnItem(page->FindItem(QString::fromLatin1(kFnSelectorItem)));
    }
    QString caption(int k) { return page->FindItem(KeyButtonName(k))->text; }
    std::uint8_t code(int index) { return rig.k27->GetKeyRecord(index, -1)->action.functionCode; }

    K27Rig rig;
    QWidget form;
    ScratchSkinFolder skins;
    SkinPtr page;
    PopupMenus popups{[] { return QFont(); }};
    ButtonFunctionMenu menu{rig.host, popups, &form};
    std::unique_ptr<K27KeyAssignment> keys;
    QString choice;
    int menusShown = 0;
    bool shiftOffered = false;
    QList<int> openedFor;
    QStringList hints;
};

TEST_F(K27Keys, OnlyLeftClickKeyShowsTheHintAndKeepsItsFunction)
{
    EXPECT_EQ(caption(0), QStringLiteral("Left Click"));
    EXPECT_EQ(caption(3), QStringLiteral("Browser backward"));
    click(0, QStringLiteral("KeyDisabled"));
    EXPECT_EQ(menusShown, 0);
    EXPECT_EQ(hints, QStringList{QStringLiteral("skin_message_hint.ini|") + english(240)});
    EXPECT_EQ(code(0), kFunctionLeftClick);

    // Any other key opens the menu; a second "Left Click" frees the first one.
    click(2, QStringLiteral("MouseBtnLeft"));
    EXPECT_EQ(caption(2), QStringLiteral("Left Click"));
    click(0, QStringLiteral("KeyDisabled"));
    EXPECT_EQ(caption(0), QStringLiteral("Button off"));
    EXPECT_EQ(openedFor, (QList<int>{2, 0}));
    EXPECT_EQ(hints.size(), 1);
    click(2, QStringLiteral("KeyDisabled"));
    EXPECT_EQ(hints.size(), 2) << "key 2 holds the last Left Click now";
    EXPECT_EQ(code(2), kFunctionLeftClick);
}

TEST_F(K27Keys, FnLayer)
{
    // No key holds "FN": the selector is off and stays in the normal layer.
    EXPECT_FALSE(page->IsEnabled(QString::fromLatin1(kFnSelectorItem)));
    toggleFnLayer(true);
    EXPECT_FALSE(keys->FnLayerSelected());
    EXPECT_FALSE(page->IsChecked(QString::fromLatin1(kFnSelectorItem)));

    // Key 4 becomes the layer key; the menu offered "FN" in the normal layer.
    click(4, QStringLiteral("Shift"));
    EXPECT_TRUE(shiftOffered);
    EXPECT_EQ(caption(4), QStringLiteral("FN"));
    EXPECT_TRUE(page->IsEnabled(QString::fromLatin1(kFnSelectorItem)));
    EXPECT_EQ(page->FindItem(QString::fromLatin1(kFnSelectorItem))->text, QStringLiteral("Key Setting"));

    toggleFnLayer(true);
    ASSERT_TRUE(keys->FnLayerSelected());
    EXPECT_EQ(page->FindItem(QString::fromLatin1(kFnSelectorItem))->text, QStringLiteral("Key Setting [FN + ]"));
    EXPECT_FALSE(page->IsEnabled(KeyButtonName(4))) << "the layer key itself";
    EXPECT_EQ(caption(4), QStringLiteral("FN"));
    EXPECT_TRUE(page->IsEnabled(KeyButtonName(0)));

    // Every key opens the menu for its FN-layer index, key 0 too, and "FN" is not offered.
    click(0, QStringLiteral("VolInc"));
    click(3, QStringLiteral("AssignLaunch"));  // no editor here: unchanged
    EXPECT_EQ(openedFor.mid(1), (QList<int>{8, 11}));
    EXPECT_FALSE(shiftOffered);
    EXPECT_EQ(caption(0), QStringLiteral("Volume +"));
    EXPECT_EQ(code(8), 28);
    EXPECT_EQ(code(0), kFunctionLeftClick);
    EXPECT_TRUE(hints.isEmpty());

    // Back in the normal layer the normal functions show; with no "FN" left anywhere the page
    // leaves the FN layer by itself.
    toggleFnLayer(false);
    EXPECT_EQ(caption(0), QStringLiteral("Left Click"));
    toggleFnLayer(true);
    rig.k27->GetKeyRecord(4, -1)->action = CatalogueBlock(kRowButtonOff);
    keys->RefreshKeyCaptions(-1);
    EXPECT_FALSE(keys->FnLayerSelected());
    EXPECT_FALSE(page->IsEnabled(QString::fromLatin1(kFnSelectorItem)));
    EXPECT_FALSE(page->IsChecked(QString::fromLatin1(kFnSelectorItem)));
    EXPECT_EQ(caption(0), QStringLiteral("Left Click"));
    EXPECT_EQ(caption(4), QStringLiteral("Button off"));
    EXPECT_TRUE(page->IsEnabled(KeyButtonName(4)));
}

TEST_F(K27Keys, AnotherKeyHasLeftClick)
{
    const struct {
        int index;
        bool expected;
    } cases[] = {{0, false}, {1, true}, {8, true}, {15, true}};
    for (const auto& c : cases)
        EXPECT_EQ(keys->AnotherKeyHasLeftClick(c.index), c.expected) << c.index;
    // A profile without any Left Click (read from elsewhere) can still be mended.
    rig.k27->GetKeyRecord(0, -1)->action = CatalogueBlock(kRowButtonOff);
    click(5, QStringLiteral("MouseBtnLeft"));
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_EQ(code(5), kFunctionLeftClick);
}
