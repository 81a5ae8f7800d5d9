#include "device/k27/k27_page_assignment.h"

#include "device/k27/class_device_qtxk27.h"
#include "device/k27/k27_pages.h"
#include "skin/skin.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFBB720, kDark = 0x323232;
constexpr int kKeys = 8;
// The numbers printed on the mouse, key 0 to key 7.
constexpr int kKeyNumbers[kKeys] = {1, 2, 3, 5, 4, 6, 7, 8};

QString keyButton(int k) { return QStringLiteral("Btn%1").arg(k + 1); }

}  // namespace

void K27AssignmentPage::SetUp(TSkin* page)
{
    for (int k = 0; k < kKeys; ++k) {
        const QString button = keyButton(k);
        const QString number = QString::number(kKeyNumbers[k]);
        page->SetCaptionColors4(button, QString(), 0, 11, kWhite, kWhite, kWhite, kRed, kFontBold);
        for (const QString& label : {button + QStringLiteral("-Num"), QStringLiteral("ExtBtn%1").arg(k + 1)})
            page->SetCaptionStyle(label, number, 0, 10, kWhite, kFontBold);
        // The number on the mouse picture shares the state of its button.
        page->LinkLabel(button, QStringLiteral("ExtBtn%1").arg(k + 1), true, true, false);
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
    if (!item || !page)
        return;
    if (item->name == QLatin1String("Device ComboKey Caption"))
        pages.Settings().comboKey = page->IsChecked(item->name) ? 1 : 0;
}

void K27AssignmentPage::Refresh()
{
    if (TSkin* page = pages.Page(kK27AssignmentPage))
        page->SetChecked(QStringLiteral("Device ComboKey Caption"), pages.Settings().comboKey != 0);
}

void K27AssignmentPage::UpdateTexts()
{
    TSkin* page = pages.Page(kK27AssignmentPage);
    if (!page)
        return;
    page->SetCaption(QStringLiteral("Page Caption"), pages.Text(116));
    page->SetCaption(QStringLiteral("Device ComboKey Caption"), pages.Text(289));
    page->SetCaption(QStringLiteral("Key FN PageSel"), pages.Text(116));
}
