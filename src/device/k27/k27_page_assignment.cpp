#include "device/k27/k27_page_assignment.h"

#include "device/k27/class_device_qtxk27.h"
#include "device/k27/k27_pages.h"
#include "shell/button_menu.h"
#include "shell/form1.h"
#include "skin/skin.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFBB720, kDark = kDisabledCaptionColor;
constexpr int kKeys = 8;
// The numbers printed on the mouse, key 0 to key 7.
constexpr int kKeyNumbers[kKeys] = {1, 2, 3, 5, 4, 6, 7, 8};

}  // namespace

K27AssignmentPage::K27AssignmentPage(K27Pages& pages) : pages(pages)
{
    // The keys reach the main window's button-function menu and message window.
    K27KeyAssignment::Services services;
    // The page is looked up at each call instead of being stored, so the keys notice when it is
    // not there. The callbacks hold pages by reference, which must therefore outlive this object.
    services.page = [&pages] { return pages.Page(kK27AssignmentPage); };
    services.text = [&pages](int index) { return pages.Text(index); };
    services.openMenu = [&pages](TSkin* page, const QString& item, int keyIndex, std::function<void(bool)> done) {
        if (!pages.mainForm)
            return false;
        return pages.mainForm->ButtonMenu().OpenButtonMenu(page, item, keyIndex,
                                                           [done = std::move(done)](int, bool changed) {
                                                               // The menu's first result is dropped; the keys need
                                                               // only know whether the assignment changed.
                                                               if (done)
                                                                   done(changed);
                                                           });
    };
    services.displayName = [&pages](int keyIndex) {
        return pages.mainForm ? QString::fromStdU16String(
                                    pages.mainForm->ButtonMenu().FunctionDisplayName(&pages.Model(), keyIndex))
                              : QString();
    };
    services.showHint = [&pages](const QString& skinFile, const QString& message) {
        if (pages.mainForm && pages.mainForm->actions.showHint)
            pages.mainForm->actions.showHint(skinFile, message);
    };
    keys = std::make_unique<K27KeyAssignment>(pages.Model(), std::move(services));
}

K27AssignmentPage::~K27AssignmentPage() = default;

void K27AssignmentPage::SetUp(TSkin* page)
{
    for (int k = 0; k < kKeys; ++k) {
        const QString button = KeyButtonName(k);
        // Button and printed number differ for two keys: Btn4 (key 3) carries 5 and Btn5 (key 4)
        // carries 4.
        const QString number = QString::number(kKeyNumbers[k]);
        page->SetCaptionColors4(button, QString(), 0, 11, kWhite, kWhite, kWhite, kRed, kFontBold);
        for (const QString& label : {KeyNumberName(k), KeyPictureLabelName(k)})
            page->SetCaptionStyle(label, number, 0, 10, kWhite, kFontBold);
        // The number on the mouse picture shares the state of its button.
        page->LinkLabel(button, KeyPictureLabelName(k), true, true, false);
    }
    page->MakeToggle(QStringLiteral("Key FN PageSel"), -1);
    page->SetCaptionColors4(QStringLiteral("Key FN PageSel"), QString(), 0, 12, kWhite, kWhite, kBlue, kDark,
                            kFontBold);
    page->MakeToggle(QStringLiteral("Device ComboKey Caption"), -1);
    page->SetCaptionColors4(QStringLiteral("Device ComboKey Caption"), QString(), -1, 12, kWhite, kWhite,
                            kWhite, kDark, kFontBold);
}

void K27AssignmentPage::OnItem(TSkinButton* item)
{
    TSkin* page = pages.Page(kK27AssignmentPage);
    // The keys get the item first and return true for what they handled, so only other items reach
    // the toggle below.
    if (!item || !page || keys->OnItem(item))
        return;
    if (item->name == QLatin1String("Device ComboKey Caption"))
        pages.Settings().comboKey = page->IsChecked(item->name) ? 1 : 0;
}

void K27AssignmentPage::Refresh()
{
    if (TSkin* page = pages.Page(kK27AssignmentPage))
        page->SetChecked(QStringLiteral("Device ComboKey Caption"), pages.Settings().comboKey != 0);
    // This runs even without a page, as RefreshKeyCaptions looks the page up itself and returns
    // when there is none.
    keys->RefreshKeyCaptions(-1);
}

void K27AssignmentPage::UpdateTexts()
{
    TSkin* page = pages.Page(kK27AssignmentPage);
    if (!page)
        return;
    page->SetCaption(QStringLiteral("Page Caption"), pages.Text(116));
    page->SetCaption(QStringLiteral("Device ComboKey Caption"), pages.Text(289));
    keys->RefreshKeyCaptions(-1);
}
