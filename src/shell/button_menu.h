// The button-function menu: the popup menu a model's assignment page opens under a mouse key, the
// function written into the key when an entry is chosen (including the program/text editor and
// the macro window), and the display name of a key's function.
#pragma once

#include "formats/macro/macro_record.h"
#include "formats/menu/menu_tree.h"

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class DeviceHost;
class PopupMenus;
class QAction;
class QMenu;
class QWidget;
class TClassDevice;
class SystemKeyNames;
class TSkin;
struct TextTable;

Q_DECLARE_LOGGING_CATEGORY(lcButtons)

// Skin files of the editors the menu opens.
inline constexpr char kLaunchProgramSkin[] = "skin_lanuch_program.ini";
inline constexpr char kSendStringSkin[] = "skin_send_string.ini";
inline constexpr char kMessageHintSkin[] = "skin_message_hint.ini";

class ButtonFunctionMenu {
public:
    // Decides whether an editor's text may be stored; may rewrite it. False keeps the editor open.
    using TextCheck = std::function<bool(QString& text)>;
    // What the menu takes from the program's windows; each one may be left empty.
    struct Services {
        // The program/text editor: 1 for Ok, with the path box's text in text.
        std::function<int(const QString& skinFile, QString& text, const QString& title,
                          const QString& hint, const QString& hint2, TextCheck check)>
            editProgramOrText;
        // The macro window in a mode on a work record: 1 for Ok.
        std::function<int(int mode, const QString& skinFile, MacroRecord& record)> openMacroWindow;
        // A notice in the message window (skin, title, message, second message).
        std::function<void(const QString& skinFile, const QString& title, const QString& message,
                           const QString& message2)>
            showMessage;
        // Holds (true) and releases (false) switches of the edited profile by program while an
        // entry's record is taken, edited in a window and written back.
        std::function<void(bool hold)> holdProgramSwitches;
        // The current text table (names of repeat functions, messages); English when empty.
        std::function<const TextTable*()> textTable;
        // The keyboard layout's key names; the key table's own names when null.
        const SystemKeyNames* keyNames = nullptr;
    };
    // Runs after a chosen entry was handled: the key index and whether its record changed.
    using ChoiceHandler = std::function<void(int buttonIndex, bool changed)>;

    // owner: the main window, which owns the menu.
    ButtonFunctionMenu(DeviceHost& host, PopupMenus& popups, QWidget* owner);
    ~ButtonFunctionMenu();
    ButtonFunctionMenu(const ButtonFunctionMenu&) = delete;
    ButtonFunctionMenu& operator=(const ButtonFunctionMenu&) = delete;

    void setServices(Services services) { services_ = std::move(services); }
    Services& services() { return services_; }

    // The menu; each entry of the tree is one action (sub-menus through their menu action),
    // carrying its position in the tree as its tag.
    QMenu* TntPopupMenuButtonConfig = nullptr;

    // Captions from the current language (at start and at every language switch).
    void UpdateCaptions();
    // Shows the entries the model offers (the visibility rules); none of the rule entries
    // without a model.
    void ApplyVisibility(TClassDevice* model);

    // Pops the menu up under the item for key buttonIndex of the current model; a chosen entry
    // is assigned (AssignFromMenu) and then reported to handler. False when the menu could not
    // be shown (no skin, image or item).
    bool OpenButtonMenu(TSkin* skin, const QString& itemName, int buttonIndex, ChoiceHandler handler);
    // The key index the menu was last opened for.
    int MenuTag() const { return menuTag; }

    // Writes the function of entry (its position in the tree) into key buttonIndex of the edited
    // profile of the current model; true when the key's record changed.
    bool AssignFromMenu(int entry, int buttonIndex, const ActionBlock& catalogueBlock);

    // The name of key buttonIndex's function in the edited profile of model, as the assignment
    // page shows it.
    std::u16string FunctionDisplayName(TClassDevice* model, int buttonIndex) const;

    // The action of the tree entry with this name (null when there is none).
    QAction* Entry(std::string_view name) const;
    // The position in the tree of an entry name, -1 when there is none.
    static int EntryIndex(std::string_view name);

private:
    bool AssignProgramOrText(const MenuNode& node, int buttonIndex, const ActionBlock& block);
    bool AssignThroughMacroWindow(const MenuNode& node, int mode, const QString& skinFile, int buttonIndex,
                                  const ActionBlock& block);
    // The check of a program path: an existing executable file, stored with its absolute path.
    bool AcceptProgramPath(QString& path) const;
    QString caption(int entry) const;
    QString text(int index) const;
    const TextTable* textTable() const;

    DeviceHost& host;
    PopupMenus& popups;
    Services services_;
    std::vector<QAction*> entries;  // by position in the tree
    int menuTag = -1;
};
