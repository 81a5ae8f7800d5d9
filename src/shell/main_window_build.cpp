// The main window built from "skin_main.ini": placement and shape, the model pages, item styles,
// the click dispatcher, page switching, page buttons and the update buttons.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "platform/files/ini_file.h"
#include "shell/control_factories.h"
#include "shell/popup_menus.h"
#include "shell/status_text.h"
#include "skin/skin.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QUrl>

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

namespace {

constexpr std::uint32_t kSilver = 0xC0C0C0, kWhite = 0xFFFFFF, kGrey = 0x808080, kDark = kDisabledCaptionColor,
                        kBlue = 0xFBB720, kYellow = 0x00FFFF;

// Text look of one skin item. How the four colours compare with each other decides which skin call
// styleItem makes, so changing one of them can also change the call.
struct ItemStyle {
    const char* name;
    int align;  // 0 centred, -1 left, 1 right
    int size;   // points
    std::uint32_t normal, over, down, disabled;
    bool bold;
};

constexpr ItemStyle kLanguageStyle{"Language", 0, 11, kSilver, kWhite, kBlue, kSilver, true};
// One style serves all four page buttons, so it has no name of its own and must go through the
// styleItem overload that takes the item name separately.
constexpr ItemStyle kPageButtonStyle{nullptr, 0, 14, kSilver, kWhite, kWhite, kDark, true};
// Applied apart from the table below, after the profile menu is filled, because styleItem carries
// over the text the item has at that moment.
constexpr ItemStyle kProfileSelectStyle{"Profile Select", 0, 14, kSilver, kWhite, kWhite, kDark, true};

// The remaining styled items, in the order they are styled at build time.
constexpr ItemStyle kItemStyles[] = {
    {"Profile Management", 0, 14, kGrey, kSilver, kBlue, kDark, true},
    {"Device Caption1", 0, 10, kGrey, kGrey, kGrey, kGrey, true},
    {"Device Caption", 1, 10, kGrey, kGrey, kGrey, kGrey, true},
    {"Page Caption", -1, 10, kGrey, kGrey, kGrey, kGrey, true},
    {"Device Select Popup", 0, 14, kGrey, kSilver, kWhite, kGrey, true},
    {"SW/FW Version", -1, 10, kWhite, kWhite, kWhite, kWhite, true},
    {"SW Version", 0, 10, kWhite, kWhite, kWhite, kWhite, true},
    {"HW Version", 0, 10, kWhite, kWhite, kWhite, kWhite, true},
    {"Not Support Caption", 0, 12, kYellow, kYellow, kYellow, kYellow, true},
    {"Ok", 0, 14, kSilver, kWhite, kWhite, kDark, true},
    {"Apply", 0, 14, kSilver, kWhite, kWhite, kDark, true},
    {"Cancel", 0, 14, kSilver, kWhite, kWhite, kDark, true},
    {"Reset", 0, 14, kSilver, kWhite, kWhite, kDark, true},
    {"Import", 0, 11, kSilver, kWhite, kWhite, kDark, true},
    {"Export", 0, 11, kSilver, kWhite, kWhite, kDark, true},
    {"Update Tool", 0, 7, kWhite, kWhite, kWhite, kWhite, false},
    {"Update Button", 0, 11, kYellow, kSilver, kWhite, kDark, true},
    {"Light Sync", 0, 14, kGrey, kSilver, kWhite, kDark, true},
    {"RESET DEFAULT", 0, 14, kSilver, kWhite, kWhite, kDark, true},
};

// The click dispatcher's names, by index.
enum MainItem {
    // The order must follow kMainItemNames, since the position of a name there is the value
    // switched on. kMainItemCount stays last.
    kMin, kExit, kOk, kApply, kCancel, kHelp, kWeb, kPagePos, kLanguage, kPrevDevice, kNextDevice,
    kProfileSelect, kProfileManagement, kUpdateTool, kDeviceSelectPopup, kResetDefault, kReset,
    kImport, kExport, kLightSync, kUpdateButton, kMainItemCount
};
// Compared whole and with case, so "Reset" and "RESET DEFAULT" are two items. The assertion below
// checks the number of names but not their order: two swapped names would still compile and send
// clicks to the wrong case.
constexpr const char* kMainItemNames[] = {
    "Min", "Exit", "Ok", "Apply", "Cancel", "Help", "Web", "Page Pos", "Language",
    "Prev Device Page", "Next Device Page", "Profile Select", "Profile Management", "Update Tool",
    "Device Select Popup", "RESET DEFAULT", "Reset", "Import", "Export", "Light Sync", "Update Button"};
static_assert(std::size(kMainItemNames) == kMainItemCount);

// Gives an item its text style, keeping its text and enabled state.
void styleItem(TSkin* skin, const QString& name, const ItemStyle& s)
{
    // A skin may leave items out; a missing one is passed over, so the whole style table can run
    // over any skin.
    TSkinButton* item = skin ? skin->FindItem(name) : nullptr;
    if (!item)
        return;
    // The caption calls below set text and disabled state together with the style, so both are
    // read from the item first and handed back. Note that the calls take "disabled", the reverse
    // of the item's flag.
    const std::uint32_t style = s.bold ? std::uint32_t(kFontBold) : 0u;
    const QString text = item->text;
    const bool off = !item->enabled;
    // Picks the call by the number of distinct colours needed: "Device Caption" is grey in all
    // four states and takes the single-colour call, "Language" has disabled equal to normal and
    // takes three colours, "Ok" turns dark when disabled and needs all four.
    if (s.normal == s.over && s.over == s.down && s.down == s.disabled)
        skin->SetCaptionStyle(name, text, s.align, s.size, s.normal, style, off);
    else if (s.disabled == s.normal)
        skin->SetCaptionColors(name, text, s.align, s.size, s.normal, s.over, s.down, style, off);
    else
        skin->SetCaptionColors4(name, text, s.align, s.size, s.normal, s.over, s.down, s.disabled,
                                style, off);
}

// For styles that carry their own item name; kPageButtonStyle, whose name is null, does not belong
// here.
void styleItem(TSkin* skin, const ItemStyle& s)
{
    styleItem(skin, QLatin1String(s.name), s);
}

}  // namespace

namespace {

constexpr char kMainSkinFile[] = "skin_main.ini";
constexpr std::uint32_t kMainMaskKey = 0xFFFFFF;  // white is see-through in the mask

}  // namespace

// Uses the same file name and mask key as BuildMainWindow, so what is read ahead matches what the
// build asks for. Change them through the constants, not in one place.
SkinPreload TForm1::MainSkinReadAhead(const QString& skinsFolder)
{
    return {skinsFolder, QLatin1String(kMainSkinFile), 0, 0, kMainMaskKey};
}

// Turns the zero-based page index into the one-based item name: 0 gives "Page1", 3 gives "Page4".
static QString PageButtonName(int index)
{
    return QStringLiteral("Page%1").arg(index + 1);
}

bool TForm1::BuildMainWindow()
{
    // 1. The device list menu.
    if (!controls->NewPopupMenu(deviceMenu, this))
        return false;
    // 2.
    DestroySkins();
    // 3.
    const QString skins = QString::fromStdU16String(host.skinsFolder);
    mainSkin = LoadSkin(skins, QLatin1String(kMainSkinFile), this, nullptr,
                        [this](TSkin* skin, TSkinButton* item) { OnMainItemClick(skin, item); });
    if (!mainSkin) {
        qCWarning(lcShell) << "cannot build the main window from" << skins + QLatin1String(kMainSkinFile);
        return false;
    }
    // The device's picture is drawn into "Device Image" by the status display.
    mainSkin->MakePicture(QStringLiteral("Device Image"), QString());
    // 4. Centred on the work area, inside the screen, shaped with white as the key colour.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    mainSkin->PlaceWindow(area.left(), area.top(), area.left() + area.width(),
                          area.top() + area.height(), true, kMainMaskKey);
    // 5. The model pages at the page origin.
    if (TSkinButton* pagePos = mainSkin->FindItem(QStringLiteral("Page Pos"))) {
        pageOrigin = QPoint(pagePos->main.left, pagePos->main.top);
        mainSkin->SetVisible(pagePos->name, false);
        for (int i = 0; i < host.deviceTable.Count(); ++i) {
            TClassDevice* model = host.deviceTable.At(i);
            if (!model)
                continue;
            QCoreApplication::processEvents();
            if (model->BuildPages(host.skinsFolder, this, pageOrigin.x(), pageOrigin.y()) == 0) {
                qCWarning(lcShell) << "model" << i << "cannot build its pages";
                DestroySkins();
                return false;
            }
        }
    }
    // 6.
    styleItem(mainSkin, kLanguageStyle);
    // 7. One radio group of page buttons, hidden until the page buttons are refreshed.
    QStringList pageNames;
    for (int i = 0; i < 4; ++i)
        pageNames << PageButtonName(i);
    mainSkin->MakeToggle(pageNames, 0);
    for (int i = 0; i < 4; ++i) {
        pageButtons[i] = mainSkin->FindItem(pageNames[i]);
        if (pageButtons[i])
            pageButtons[i]->pageTab = true;
        if (!pageButtons[i])
            continue;
        styleItem(mainSkin, pageNames[i], kPageButtonStyle);
        mainSkin->SetVisible(pageNames[i], false);
    }
    // 8. The profile menu.
    if (!profileMenu)
        profileMenu = new QMenu(this);
    profileMenu->clear();
    if (mainSkin->FindItem(QStringLiteral("Profile Select"))) {
        for (int i = 0; i < 5; ++i)
            AddMenuEntry(profileMenu, QString(), i);
        RefreshProfileCaptions();
        styleItem(mainSkin, kProfileSelectStyle);
    }
    // 9.
    for (const ItemStyle& s : kItemStyles) {
        styleItem(mainSkin, s);
        if (QLatin1String(s.name) == QLatin1String("Update Button"))
            mainSkin->SetEnabled(QStringLiteral("Update Button"), false);
    }
    // 10.
    host.deviceTable.currentDeviceIndex = 0;
    return true;
}

// Looks the item's name up in kMainItemNames and switches on its position. Page buttons are not in
// that table, so they keep index -1 and are matched in the default branch.
void TForm1::OnMainItemClick(TSkin*, TSkinButton* item)
{
    if (!item)
        return;
    const QString name = item->name;
    int index = -1;
    for (int i = 0; i < kMainItemCount; ++i) {
        if (name == QLatin1String(kMainItemNames[i])) {
            index = i;
            break;
        }
    }
    switch (index) {
    case kMin:
        showMinimized();
        break;
    case kExit:
    case kCancel:
        Close();
        break;
    case kOk:
    case kApply:
        {
            // A switch by program arriving while the mouse is written waits for the write's end.
            const bool switching = std::exchange(selectingProfile, true);
            // Ok and Apply write the changes of every model, not just the current one.
            for (int i = 0; i < host.deviceTable.Count(); ++i) {
                if (TClassDevice* model = host.deviceTable.At(i))
                    model->ApplyChanges(true);
            }
            // The index -1 is outside the device table, so every model gets its heartbeat. The
            // call also restarts the tick timer if a present model wants ticks, which puts the
            // next one ten seconds after this write.
            SendTickCount(-1);
            // The earlier value goes back in, not plain false: when an outer step had already set
            // the flag, it stays set until that step ends. The waiting switches are run after
            // this.
            selectingProfile = switching;
            RunPendingSelections();
        }
        if (index == kOk)
            Close();
        break;
    case kHelp:
    case kWeb:
        OpenWebPage();
        break;
    // The marker is hidden and has no action; listing it keeps it out of the default branch.
    case kPagePos:
        break;
    case kLanguage:
        PopupAtItem(languageMenu, item, [this](int tag) { SwitchLanguage(tag); });
        // Runs once the menu has closed. SwitchLanguage resets the hover state too, but only when
        // an entry was chosen; this covers a menu that was dismissed.
        ResetSkinHover();
        break;
    case kPrevDevice:
        SelectPreviousDevice();
        break;
    case kNextDevice:
        SelectNextDevice();
        break;
    case kProfileSelect:
        PopupAtItem(profileMenu, item, [this](int tag) { ProfileMenuClick(tag); });
        break;
    case kProfileManagement:
        {
            // The manager gets the window's own rectangle moved right by the item's right edge.
            // With the window at x 100 and 800 wide and the item ending at 180, it gets left 280
            // and right 1080.
            QRect bounds = geometry();
            bounds.translate(item->main.right, 0);
            OpenProfileManager(0, bounds.left(), bounds.top(), bounds.left() + bounds.width(),
                               bounds.top() + bounds.height());
        }
        break;
    case kUpdateTool:
    case kUpdateButton:
        // The argument is true for "Update Button" and false for "Update Tool". Without a known
        // update, or without a handler, the click does nothing.
        if (updateCount > 0 && actions.showUpdateWindow)
            actions.showUpdateWindow(index == kUpdateButton);
        break;
    case kDeviceSelectPopup:
        DeviceSelectPopupClick(item);
        break;
    case kResetDefault:
        // Only an answer of 1 goes ahead, and without a confirmation handler nothing is reset.
        // This touches the current model alone, whereas "Reset" below goes over all of them.
        if (actions.confirmResetDefault && actions.confirmResetDefault() == 1) {
            if (TClassDevice* model = host.deviceTable.Current())
                model->ResetProfile();
            RefreshProfileCaptions();
        }
        break;
    case kReset:
        for (int i = 0; i < host.deviceTable.Count(); ++i) {
            if (TClassDevice* model = host.deviceTable.At(i))
                model->RevertChanges(false);
        }
        // Selects the same device again after the revert, so that the window follows the models'
        // reverted state.
        SelectDevice(host.deviceTable.currentDeviceIndex, true);
        break;
    case kImport:
    case kExport:
        if (TClassDevice* model = host.deviceTable.Current()) {
            if (index == kImport)
                ImportProfile(model->editedProfile);
            else
                ExportProfile(model->editedProfile);
        }
        break;
    case kLightSync:
        if (TClassDevice* model = host.deviceTable.Current()) {
            if (model->SupportsLightSync())
                EditLightSync();
        }
        break;
    default:
        // A button that RefreshPageButtons renamed matches none of the four names, so a click on
        // it opens nothing.
        for (int i = 0; i < 4; ++i) {
            if (name == PageButtonName(i)) {
                OpenPage(i);
                break;
            }
        }
        break;
    }
}

// A negative index asks for the page the current model should be showing: its requested page if
// there is one, else the one shown last. With requestedPage -1 and shownPage 2, OpenPage(-1) opens
// page 2. The floating controls are hidden even when the index turns out to be unusable and the
// method returns early.
void TForm1::OpenPage(int index)
{
    // 1. The page shown places its own floating controls again.
    ControlFactories::HideFloatingControls(this);
    TClassDevice* model = host.deviceTable.Current();
    // 2.
    if (index < 0 && model)
        index = model->requestedPage >= 0 ? model->requestedPage : model->shownPage;
    // 3.
    if (!mainSkin || index < 0 || index > 3)
        return;
    // 4.
    if (model)
        model->ShowPage(index);
    // 5.
    const QString button = PageButtonName(index);
    // The button can be checked already, as when its own page is opened again; the skin is only
    // told on a real change.
    if (!mainSkin->IsChecked(button))
        mainSkin->SetChecked(button, true);
    // 6.
    const int caption = model ? model->GetPageCaptionTextId(index) : -1;
    mainSkin->SetCaption(QStringLiteral("Page Caption"), QString::fromStdU16String(host.Text(caption)));
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab and Ctrl+Page Down open the next page, Ctrl+Shift+Tab and Ctrl+Page Up the one
    // before, around the ends, as a click on its page button does.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    int step = 0;
    if (ctrl && (key == Qt::Key_Tab || key == Qt::Key_PageDown) && !(event->modifiers() & Qt::ShiftModifier))
        step = 1;
    else if (ctrl && (key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                      (key == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier))))
        step = -1;
    if (!step || !mainSkin) {
        QWidget::keyPressEvent(event);
        return;
    }
    std::vector<TSkinButton*> pages;
    int current = -1;
    for (TSkinButton* button : pageButtons) {
        if (!button || !button->visible || !button->enabled)
            continue;
        if (button->checked)
            current = int(pages.size());
        pages.push_back(button);
    }
    event->accept();
    if (pages.empty())
        return;
    const int count = int(pages.size());
    const int next = current < 0 ? 0 : ((current + step) % count + count) % count;
    mainSkin->PressItem(pages[std::size_t(next)]);
}

// Fits the four page buttons to the current model. It works through the pageButtons pointers,
// since a button may carry its removed name from an earlier model. Names must be settled before
// the captions, which are set by name.
void TForm1::RefreshPageButtons()
{
    if (!mainSkin)
        return;
    // 1. Hidden without a redraw of each: the whole skin is redrawn at the end.
    std::array<bool, 4> wasVisible{};
    for (int i = 0; i < 4; ++i) {
        if (TSkinButton* button = pageButtons[i]) {
            // Remembered for step 5, which has to draw just those buttons that were on screen and
            // now go away.
            wasVisible[i] = button->visible;
            button->visible = false;
        }
    }
    // 2.
    TClassDevice* model = host.deviceTable.Current();
    int count = 0;
    if (model) {
        // With a null argument the call serves for the number of pages alone. Light sync takes one
        // more button: 3 pages and light sync make 4.
        count = model->GetPageTable(nullptr);
        if (model->SupportsLightSync())
            ++count;
    }
    // The skin has at most four page buttons and the loops below rely on that: 4 pages and light
    // sync would be 5 and are cut to 4.
    count = std::min(count, 4);
    qCDebug(lcShell) << "page buttons:" << count;
    // 3. A button beyond the count is renamed so that it cannot be found by name any more.
    for (int i = 0; i < 4; ++i) {
        TSkinButton* button = pageButtons[i];
        if (!button)
            continue;
        if (i < count) {
            // Gives back the name an earlier model with fewer pages may have taken away. After a
            // two-page model the last two buttons carry removed names; a four-page model makes
            // them "Page3" and "Page4" again.
            button->name = PageButtonName(i);
            button->visible = true;
        } else {
            // The index keeps the removed names apart from each other.
            button->name = QString::asprintf("[Qel-Remove-Page-%d]", i);
            button->visible = false;
        }
    }
    // 4.
    for (int i = 0; i < 4; ++i) {
        const int text = model ? model->GetPageTabTextId(i) : -1;
        mainSkin->SetCaption(PageButtonName(i), QString::fromStdU16String(host.Text(text)));
    }
    // 5. The redraw skips hidden items: a button that goes away is drawn once in its Hide look.
    for (int i = count; i < 4; ++i) {
        TSkinButton* button = pageButtons[i];
        // Without a model the count is 0, so every button that was visible is cleared this way.
        // The item's own drawWhenHidden value is put back afterwards, because the skin's later
        // redraws depend on it.
        if (button && wasVisible[i]) {
            const bool saved = button->drawWhenHidden;
            button->drawWhenHidden = true;
            mainSkin->DrawItem(button);
            button->drawWhenHidden = saved;
        }
    }
    mainSkin->RedrawItems();
}

// Shows the number of known updates on "Update Tool": zero or less gives the plain pictures and no
// caption, 3 gives the second set of pictures and the caption "3".
void TForm1::SetUpdateCount(int count)
{
    // Stored before the skin is looked at, so the count is kept even while no window is built; the
    // click dispatcher and RefreshUpdateButtons read it.
    updateCount = count;
    if (mainSkin) {
        const QString skins = QString::fromStdU16String(host.skinsFolder);
        const QString item = QStringLiteral("Update Tool");
        if (count <= 0) {
            mainSkin->SetItemImages(item, skins, QStringLiteral("Main_UpdateToolButton_normal.bmp"),
                                    QStringLiteral("Main_UpdateToolButton_over.bmp"),
                                    QStringLiteral("Main_UpdateToolButton_down.bmp"), QString(), true);
            mainSkin->SetCaption(item, QString());
        } else {
            mainSkin->SetItemImages(item, skins, QStringLiteral("Main_UpdateToolButton-1_normal.bmp"),
                                    QStringLiteral("Main_UpdateToolButton-1_over.bmp"),
                                    QStringLiteral("Main_UpdateToolButton-1_down.bmp"), QString(), true);
            mainSkin->SetCaption(item, QString::number(count));
            mainSkin->SetEnabled(item, true);
        }
    }
    // Settles the enabled states last, since "Update Tool" can also be enabled by an open device
    // when the count is zero.
    RefreshUpdateButtons();
}

void TForm1::RefreshUpdateButtons()
{
    if (!mainSkin)
        return;
    QString hint = QString::fromStdU16String(host.Text(253));
    const QString updates = actions.describeUpdates ? actions.describeUpdates() : QString();
    // The list goes on a new line under the fixed hint, and only if there are updates and the
    // handler described them.
    if (updateCount > 0 && !updates.isEmpty())
        hint += QLatin1Char('\n') + updates;
    mainSkin->SetHint(QStringLiteral("Update Tool"), hint, true, false);
    mainSkin->SetCaption(QStringLiteral("Update Button"), QString::fromStdU16String(host.Text(209)));
    TClassDevice* model = host.deviceTable.Current();
    const bool open = model && model->IsOpen();
    // "Update Tool" needs a known update or an open device. "Update Button" needs a current model
    // that is open and has an update offered, whatever the count is.
    mainSkin->SetEnabled(QStringLiteral("Update Tool"), updateCount > 0 || open);
    mainSkin->SetEnabled(QStringLiteral("Update Button"), model && model->updateOffered && open);
}

// Also called when nothing has been built, since deleting a null skin does nothing. The button
// pointers refer to items of the deleted skin and must be cleared along with it.
void TForm1::DestroySkins()
{
    delete mainSkin;
    mainSkin = nullptr;
    for (TSkinButton*& button : pageButtons)
        button = nullptr;
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* model = host.deviceTable.At(i))
            model->DestroyPages();
    }
}

// Tells the main skin and the pages of all models that the mouse has left, whether or not a page
// is showing, so no item keeps its hover look after a popup menu.
void TForm1::ResetSkinHover()
{
    if (mainSkin)
        mainSkin->MouseLeave();
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* model = host.deviceTable.At(i)) {
            for (TSkin* page : model->pages) {
                if (page)
                    page->MouseLeave();
            }
        }
    }
}

QString TForm1::WebPage() const
{
    // The file name is appended directly, so configFolder has to end with a separator.
    const QString path = QString::fromStdU16String(host.configFolder) + QStringLiteral("config_main.ini");
    const IniFile ini(path.toStdString());
    const std::string address = ini.readString("Setting", "WebPage", "");
    // A missing key and an empty value both lead to the default page.
    return QString::fromStdString(address.empty() ? std::string(kDefaultWebPage) : address);
}

bool TForm1::OpenWebPage()
{
    const QString address = WebPage();
    // The address comes from an ini file that can hold any text, and the desktop service would
    // open other schemes too, such as local files. The test therefore has to stay ahead of both
    // ways of opening.
    if (!IsOpenableWebAddress(address.toStdString())) {
        qCWarning(lcShell) << "web page not opened, not an http or https address:" << address;
        return false;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    // A handler, when set, takes the place of the desktop service, and its result is returned.
    if (actions.openUrl)
        return actions.openUrl(url);
    return QDesktopServices::openUrl(url);
}

// Returns after the menu has closed; onChoice has then already run with the chosen entry's tag, or
// not at all if nothing was chosen. A null menu, item or skin does nothing.
void TForm1::PopupAtItem(QMenu* menu, TSkinButton* item, const std::function<void(int tag)>& onChoice)
{
    if (menu && item && mainSkin)
        popups->PopupAtItem(menu, mainSkin, item->name, false, onChoice);
}

