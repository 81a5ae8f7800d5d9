#include "shell/button_menu.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "formats/lang/text_tables.h"
#include "formats/macro/describe_action.h"
#include "formats/menu/function_catalogue.h"
#include "formats/menu/key_assignment.h"
#include "platform/x11/program_launcher.h"
#include "shell/popup_menus.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcButtons, "qtx.buttons")

namespace {

constexpr int kButtonOffText = 77;
constexpr int kSelectProgramText = 169;
constexpr int kEnterStringText = 170;
constexpr int kSetUpHintText = 178;

// Entries that open the macro window, with its mode and skin file.
struct MacroWindowEntry {
    std::string_view name;
    int mode;
    const char* skinFile;
};
// Searched by name in AssignFromMenu. An entry that is neither here nor a program or text entry is
// written to the key without opening a window.
constexpr MacroWindowEntry kMacroWindowEntries[] = {
    {"HotKey", kModeKeyCombination, "skin_shortcut.ini"},
    {"MouseBtnRepeat", kModeMouseRepeat, "skin_fire_button.ini"},
    {"KeyboardRepeat", kModeKeyRepeat, "skin_fire_keyboard.ini"},
    {"MacroManagement", kModeMacroManager, "skin_macro_manager.ini"},
    {"MacroSelect", kModeMacroSelect, "skin_select_macro.ini"},
};

// Told when what was given for "Launch Program" can be neither started nor opened; the language
// tables have no entry for it, so the text is kept here per language.
constexpr std::array<std::u16string_view, kTextLanguageCount> kNotAProgramText = {
    u"This can be neither started nor opened. Choose a program, a file or a web address.",
    u"Dies kann weder gestartet noch geöffnet werden. Wählen Sie ein Programm, eine Datei oder eine Webadresse.",
    u"无法启动或打开此项。请选择程序、文件或网址。",
    u"無法啟動或開啟此項目。請選擇程式、檔案或網址。",
    u"Ceci ne peut être ni lancé ni ouvert. Choisissez un programme, un fichier ou une adresse web.",
};
// Told when the program's full path is longer than a key's buffer keeps.
constexpr std::array<std::u16string_view, kTextLanguageCount> kPathTooLongText = {
    u"The full path of this program is longer than 520 characters. Choose a program with a shorter path.",
    u"Der vollständige Pfad dieses Programms ist länger als 520 Zeichen. Wählen Sie ein Programm mit kürzerem Pfad.",
    u"此程序的完整路径超过 520 个字符。请选择路径较短的程序。",
    u"此程式的完整路徑超過 520 個字元。請選擇路徑較短的程式。",
    u"Le chemin complet de ce programme dépasse 520 caractères. Choisissez un programme au chemin plus court.",
};

// A caption as a menu shows it: '&' is not an accelerator mark.
QString menuText(QString text)
{
    // "Cut & Copy" becomes "Cut && Copy"; caption() turns it back.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The file-name part of a path, with either separator.
std::u16string fileNamePart(std::u16string_view path)
{
    // C:\Apps/run.exe gives run.exe. A path that ends in a separator gives an empty name, for
    // which FunctionDisplayName has a fallback.
    const std::size_t slash = path.find_last_of(u"/\\");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The key table's own names, for a menu without the layout's names.
const SystemKeyNames& tableKeyNames()
{
    static const SystemKeyNames tableNames;
    return tableNames;
}

}  // namespace

ButtonFunctionMenu::ButtonFunctionMenu(DeviceHost& host, PopupMenus& popups, QWidget* owner)
    : host(host), popups(popups)
{
    TntPopupMenuButtonConfig = new QMenu(owner);
    TntPopupMenuButtonConfig->setObjectName(QStringLiteral("TntPopupMenuButtonConfig"));
    const auto tree = ButtonMenuTree();
    entries.reserve(tree.size());
    QMenu* parent = TntPopupMenuButtonConfig;
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const MenuNode& node = tree[i];
        // The tree is a flat list in which a sub-menu node stands before its children. The next
        // node of depth 0 brings the parent back to the top menu.
        if (node.depth == 0)
            parent = TntPopupMenuButtonConfig;
        QAction* action = nullptr;
        if (node.row < 0) {
            // Sub-menus are attached to the top menu whatever the current parent is, so the menu
            // has at most two levels.
            auto* sub = new QMenu(TntPopupMenuButtonConfig);
            action = TntPopupMenuButtonConfig->addMenu(sub);
            action->setData(static_cast<int>(i));
            parent = sub;
        } else {
            action = AddMenuEntry(parent, QString(), static_cast<int>(i));
        }
        action->setObjectName(QString::fromLatin1(node.name.data(), static_cast<qsizetype>(node.name.size())));
        // Sub-menu nodes are stored as well, which keeps entries[i] in step with tree[i].
        // Captions, visibility and Entry() rely on that.
        entries.push_back(action);
    }
    // Must come after the loop, since it indexes entries for the whole tree.
    UpdateCaptions();
}

ButtonFunctionMenu::~ButtonFunctionMenu() = default;

QString ButtonFunctionMenu::text(int index) const
{
    return QString::fromStdU16String(host.Text(index));
}

const TextTable* ButtonFunctionMenu::textTable() const
{
    // The result is not null, with the English table standing in for a missing service or a null
    // answer, so callers use it without a test.
    const TextTable* table = services_.textTable ? services_.textTable() : nullptr;
    return table ? table : &GetTextTable(TextLanguage::English);
}

int ButtonFunctionMenu::EntryIndex(std::string_view name)
{
    const auto tree = ButtonMenuTree();
    for (std::size_t i = 0; i < tree.size(); ++i) {
        if (tree[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

QAction* ButtonFunctionMenu::Entry(std::string_view name) const
{
    const int index = EntryIndex(name);
    return index < 0 ? nullptr : entries[static_cast<std::size_t>(index)];
}

QString ButtonFunctionMenu::caption(int entry) const
{
    if (entry < 0 || entry >= static_cast<int>(entries.size()))
        return {};
    // Undoes the doubling of menuText(), because the caption also serves as a window title, where
    // "&&" would be shown as it is.
    return entries[static_cast<std::size_t>(entry)]->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void ButtonFunctionMenu::UpdateCaptions()
{
    const auto tree = ButtonMenuTree();
    for (std::size_t i = 0; i < tree.size(); ++i)
        entries[i]->setText(menuText(text(tree[i].captionText)));
}

void ButtonFunctionMenu::ApplyVisibility(TClassDevice* model)
{
    // Without a model the offers keep their default values, and the rules are judged on those.
    MenuOffers offers;
    if (model) {
        offers.mouseButtons = model->OffersMouseButtonFunctions();
        offers.dpi = model->OffersDpiFunctions();
        offers.reportRate = model->OffersReportRateFunctions();
        offers.shift = model->OffersShiftFunction();
    }
    const auto tree = ButtonMenuTree();
    for (std::size_t i = 0; i < tree.size(); ++i)
        entries[i]->setVisible(IsMenuNodeShown(tree[i], offers));
}

bool ButtonFunctionMenu::OpenButtonMenu(TSkin* skin, const QString& itemName, int buttonIndex,
                                        ChoiceHandler handler)
{
    // Refreshed at each opening, because the current model may have changed since the last one.
    ApplyVisibility(host.deviceTable.Current());
    menuTag = buttonIndex;
    return popups.PopupAtItem(TntPopupMenuButtonConfig, skin, itemName, false,
                              [this, handler = std::move(handler)](int tag) {
                                  const auto tree = ButtonMenuTree();
                                  // A sub-menu node has a negative row and so no catalogue block
                                  // to assign; it is dropped without telling the handler.
                                  if (tag < 0 || tag >= static_cast<int>(tree.size()) || tree[tag].row < 0)
                                      return;
                                  // Copied because an editor may run inside AssignFromMenu; if the
                                  // menu were opened for another key meanwhile, menuTag would
                                  // change and the handler would be told the wrong key.
                                  const int button = menuTag;
                                  const bool changed = AssignFromMenu(tag, button, CatalogueBlock(tree[tag].row));
                                  qCDebug(lcButtons) << "key" << button << "entry" << tree[tag].name.data()
                                                     << (changed ? "assigned" : "unchanged");
                                  // Called for an unchanged key too, for example after a cancelled
                                  // editor, with changed set to false.
                                  if (handler)
                                      handler(button, changed);
                              });
}

bool ButtonFunctionMenu::AssignFromMenu(int entry, int buttonIndex, const ActionBlock& catalogueBlock)
{
    const auto tree = ButtonMenuTree();
    if (entry < 0 || entry >= static_cast<int>(tree.size()))
        return false;
    // The key's record is taken from the edited profile, edited in a window and written back:
    // a switch by program meanwhile waits, so that the record stays the shown profile's.
    struct Hold {
        const std::function<void(bool)>& hold;
        explicit Hold(const std::function<void(bool)>& h) : hold(h) { if (hold) hold(true); }
        ~Hold() { if (hold) hold(false); }
    } held(services_.holdProgramSwitches);
    const MenuNode& node = tree[static_cast<std::size_t>(entry)];
    if (node.name == "AssignLaunch" || node.name == "AssignString")
        return AssignProgramOrText(node, buttonIndex, catalogueBlock);
    for (const MacroWindowEntry& macro : kMacroWindowEntries) {
        if (node.name == macro.name)
            return AssignThroughMacroWindow(node, macro.mode, QLatin1String(macro.skinFile), buttonIndex,
                                            catalogueBlock);
    }
    TClassDevice* model = host.deviceTable.Current();
    MacroRecord* record = model && buttonIndex >= 0 ? model->GetKeyRecord(buttonIndex, -1) : nullptr;
    if (!record)
        return false;
    record->action = catalogueBlock;
    return true;
}

bool ButtonFunctionMenu::AssignProgramOrText(const MenuNode& node, int buttonIndex, const ActionBlock& block)
{
    const bool launch = node.name == "AssignLaunch";
    TClassDevice* model = host.deviceTable.Current();
    MacroRecord* record = model && buttonIndex >= 0 ? model->GetKeyRecord(buttonIndex, -1) : nullptr;
    std::uint8_t deviceIndex = 0;
    char16_t* buffer = nullptr;
    if (record)
        buffer = launch ? model->GetLaunchRecord(buttonIndex, &deviceIndex, -1)
                        : model->GetTextRecord(buttonIndex, &deviceIndex, -1);
    if (!record || !buffer || !services_.editProgramOrText)
        return false;

    QString value = QString::fromUtf16(buffer);
    TextCheck check;
    if (launch)
        check = [this](QString& path) { return AcceptProgramPath(path); };
    const int result = services_.editProgramOrText(
        QLatin1String(launch ? kLaunchProgramSkin : kSendStringSkin), value,
        caption(EntryIndex(node.name)), text(launch ? kSelectProgramText : kEnterStringText),
        text(kSetUpHintText), check);
    if (result != 1 || value.isEmpty())
        return false;

    StoreKeyBuffer(buffer, std::u16string_view(reinterpret_cast<const char16_t*>(value.utf16()),
                                                static_cast<std::size_t>(value.size())));
    AssignBufferFunction(*record, block, deviceIndex);
    return true;
}

bool ButtonFunctionMenu::AcceptProgramPath(QString& path) const
{
    // A program (by path or by its name in PATH), a document, a folder or a web address: what
    // the key will start or open, kept as it will be found again.
    const KeyProgramCheck check = CheckKeyProgramPath(path);
    if (check == KeyProgramCheck::Ok)
        return true;
    const std::array<std::u16string_view, kTextLanguageCount>* refusal =
        check == KeyProgramCheck::TooLong ? &kPathTooLongText : &kNotAProgramText;
    qCInfo(lcButtons) << "refused as a program:" << path;
    if (services_.showMessage) {
        const std::u16string_view message = (*refusal)[static_cast<std::size_t>(textTable()->language)];
        services_.showMessage(QLatin1String(kMessageHintSkin), caption(EntryIndex("AssignLaunch")),
                              QString::fromUtf16(message.data(), static_cast<qsizetype>(message.size())), path);
    }
    return false;
}

bool ButtonFunctionMenu::AssignThroughMacroWindow(const MenuNode& node, int mode, const QString& skinFile,
                                                  int buttonIndex, const ActionBlock& block)
{
    TClassDevice* model = host.deviceTable.Current();
    MacroRecord* record = model && buttonIndex >= 0 ? model->GetKeyRecord(buttonIndex, -1) : nullptr;

    MacroRecord work = MacroWindowWorkRecord(record, mode, block);

    if (!services_.openMacroWindow) {
        qCInfo(lcButtons) << "the macro window is not available: key" << buttonIndex
                          << "keeps its function (" << node.name.data() << ")";
        return false;
    }
    if (services_.openMacroWindow(mode, skinFile, work) != 1)
        return false;
    if (record)
        *record = work;
    return true;
}

std::u16string ButtonFunctionMenu::FunctionDisplayName(TClassDevice* model, int buttonIndex) const
{
    MacroRecord* record = model ? model->GetKeyRecord(buttonIndex, -1) : nullptr;
    if (!record)
        return {};
    const ActionBlock& action = record->action;
    const SystemKeyNames& keyNames = services_.keyNames ? *services_.keyNames : tableKeyNames();
    switch (action.kind()) {
    case kKindMouseRepeat: return DescribeAction(kModeMouseRepeat, *record, textTable(), keyNames);
    case kKindKeyCombination: return DescribeAction(kModeKeyCombination, *record, textTable(), keyNames);
    case kKindKeyRepeat: return DescribeAction(kModeKeyRepeat, *record, textTable(), keyNames);
    case kKindMacro: return DescribeAction(kModeMacroSelect, *record, textTable(), keyNames);
    default: break;
    }
    if (action.functionCode == 0 && action.eventCount == 0)
        return host.Text(kButtonOffText);
    std::uint8_t deviceIndex = 0;
    if (action.functionCode == kFunctionLaunchProgram) {
        const char16_t* path = model->GetLaunchRecord(buttonIndex, &deviceIndex, -1);
        const std::u16string name = path ? fileNamePart(path) : std::u16string();
        return name.empty() ? caption(EntryIndex("AssignLaunch")).toStdU16String() : name;
    }
    if (action.functionCode == kFunctionAssignString) {
        const char16_t* string = model->GetTextRecord(buttonIndex, &deviceIndex, -1);
        const std::u16string value = string ? std::u16string(string) : std::u16string();
        return value.empty() ? caption(EntryIndex("AssignString")).toStdU16String() : value;
    }
    return host.Text(action.functionCode);
}
