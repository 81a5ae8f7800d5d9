#include "ctl/ctl_keys.h"

#include "ctl/ctl_options.h"
#include "ctl/ctl_session.h"
#include "ctl/ctl_settings.h"
#include "device/class_device.h"
#include "formats/macro/describe_action.h"
#include "formats/macro/macro_library.h"
#include "formats/menu/function_catalogue.h"
#include "formats/menu/key_assignment.h"
#include "formats/menu/menu_tree.h"
#include "platform/files/launch_path.h"

#include <QString>

#include <filesystem>

namespace {

constexpr char kMacroLibraryFile[] = "macro.qel";

std::string utf8(const std::u16string& text)
{
    return QString::fromStdU16String(text).toStdString();
}

std::u16string utf16(const std::string& text)
{
    return QString::fromStdString(text).toStdU16String();
}

// Whether the model offers the row's function in the layer edited: the rules of the
// button-function menu (entries the menu never shows are offered too).
bool offered(CtlModel& model, int row)
{
    MenuOffers offers;
    offers.mouseButtons = model.OffersMouseButtonFunctions();
    offers.dpi = model.OffersDpiFunctions();
    offers.reportRate = model.OffersReportRateFunctions();
    offers.shift = model.OffersShiftFunction();
    for (const MenuNode& node : ButtonMenuTree()) {
        if (node.row == row)
            return IsMenuNodeOffered(node, offers);
    }
    return true;  // rows without an entry ("ALT key", "CTRL key", "SHIFT key") have no rule
}

std::string keyText(int key, bool fnLayer)
{
    return "key " + std::to_string(key) + (fnLayer ? " (FN layer)" : "");
}

// A library macro by name into the key's record, as the macro selection window confirms it.
bool assignMacro(CtlModel& model, MacroRecord& record, const std::string& name, std::string& error)
{
    MacroLibrary library(std::filesystem::path(model.Host()->configFolder) / kMacroLibraryFile);
    library.LoadMacroLibrary();
    const int found = library.FindMacroByName(utf16(name));
    if (found < 0 || name.empty()) {
        std::string names;
        for (int i = 0; i < library.count(); ++i)
            names += (names.empty() ? "" : ", ") + utf8(library.record(i).displayName());
        error = library.count() == 0 ? "the macro library is empty: record macros in the program's macro manager"
                                     : "no macro \"" + name + "\" in the library (" + names + ")";
        return false;
    }
    MacroRecord work = MacroWindowWorkRecord(&record, kModeMacroSelect, CatalogueBlock(kRowMacro));
    SelectLibraryMacro(work, library.record(found));
    ConfirmMacroSelection(work);
    record = work;
    return true;
}

}  // namespace

SetAction ParseSetButton(const std::vector<std::string>& w, bool fnLayer, std::string& error)
{
    long key = 0;
    if (w.size() < 4 || !ParseNumber(w[2], 1, kAssignableKeys, key)) {
        error = "set button takes a key 1-8 (the key index + 1, as the items \"Btn1\"-\"Btn8\" count them)"
                " and a function";
        return {};
    }
    const std::optional<int> found = FunctionRow(w[3]);
    if (!found) {
        error = "no function \"" + w[3] + "\"; \"qtx-k27ctl values\" lists them";
        return {};
    }
    const int row = *found;
    if (FunctionNeedsWindow(row)) {
        error = "\"" + w[3] + "\" is built in the program's macro window; record it there as a macro";
        return {};
    }
    const bool takesArgument = FunctionTakesArgument(row);
    if (w.size() != (takesArgument ? 5u : 4u)) {
        error = takesArgument ? w[3] + " takes one argument: set button K " + w[3]
                                    + (row == kRowMacro ? " NAME" : row == kRowAssignLaunch ? " PATH" : " TEXT")
                              : w[3] + " takes no argument";
        return {};
    }
    const std::string argument = takesArgument ? w[4] : std::string();
    if (row == kRowAssignString && argument.empty()) {
        error = "the text is empty";
        return {};
    }
    return [key, row, argument, fnLayer](CtlModel& m, ProfileRecord&, std::string& e) -> std::string {
        const int index = static_cast<int>(key) - 1 + (fnLayer ? kAssignableKeys : 0);
        m.fnLayerEdited = fnLayer;
        const NormalLayerCodes codes = NormalLayerFunctionCodes(m, -1);
        MacroRecord* record = m.GetKeyRecord(index, -1);
        if (!record) {
            e = "this mouse has no " + keyText(static_cast<int>(key), fnLayer);
            return {};
        }
        if (row != kRowLeftClick && KeepsLastLeftClick(codes, index)) {
            e = keyText(static_cast<int>(key), false)
                + " holds the last Left Click and keeps it (the mouse could no longer click); give another"
                  " key left-click first";
            return {};
        }
        if (IsFnShiftKey(codes, index)) {
            e = "key " + std::to_string(key) + " is the FN key: its FN layer takes no function";
            return {};
        }
        if (!offered(m, row)) {
            e = row == kRowShift && fnLayer ? std::string("the FN layer cannot hold fn")
                                             : "this mouse does not offer " + std::string(FunctionNames()[row].name);
            return {};
        }
        std::string done = keyText(static_cast<int>(key), fnLayer) + " set to " + FunctionNames()[row].name;
        if (row == kRowMacro) {
            if (!assignMacro(m, *record, argument, e))
                return {};
            return done + " \"" + argument + "\"";
        }
        if (row == kRowAssignLaunch || row == kRowAssignString) {
            std::uint8_t deviceIndex = 0;
            const bool launch = row == kRowAssignLaunch;
            char16_t* buffer = launch ? m.GetLaunchRecord(index, &deviceIndex, -1) : m.GetTextRecord(index, &deviceIndex, -1);
            if (!buffer) {
                e = "this mouse has no buffer for " + keyText(static_cast<int>(key), fnLayer);
                return {};
            }
            QString value = QString::fromStdString(argument);
            if (launch) {
                switch (CheckKeyProgramPath(value)) {
                case KeyProgramCheck::Ok: break;
                case KeyProgramCheck::NotAProgram: e = argument + " is not an executable file"; return {};
                case KeyProgramCheck::TooLong:
                    e = "the full path of " + argument + " is longer than the 520 characters a key keeps";
                    return {};
                }
            }
            const std::u16string units = value.toStdU16String();
            StoreKeyBuffer(buffer, units);
            AssignBufferFunction(*record, CatalogueBlock(row), deviceIndex);
            const std::u16string stored(buffer);
            done += " \"" + utf8(stored) + "\"";
            if (stored.size() < units.size())
                done += " (cut to " + std::to_string(kKeyBufferChars) + " characters)";
            return done;
        }
        record->action = CatalogueBlock(row);
        return done;
    };
}
