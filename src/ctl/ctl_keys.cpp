#include "ctl/ctl_keys.h"

#include "ctl/ctl_options.h"
#include "ctl/ctl_session.h"
#include "ctl/ctl_settings.h"
#include "device/class_device.h"
#include "formats/macro/describe_action.h"
#include "formats/macro/key_codes.h"
#include "formats/macro/macro_library.h"
#include "formats/menu/function_catalogue.h"
#include "formats/menu/key_assignment.h"
#include "formats/menu/menu_tree.h"
#include "platform/files/launch_path.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace {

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
    MacroLibrary library(std::filesystem::path(model.Host()->configFolder) / kMacroLibraryFileName);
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

// A function the macro window builds, from the command line's words.
struct Built {
    std::array<bool, 4> modifiers{};  // Ctrl, Shift, Alt, Win
    MacroEvent keyPress = 0;
    int button = 0;
    int speed = 0;
    int times = 0;
};

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "ctrl+shift+F5", "alt+Tab", "win" (modifiers only): modifiers first, then at most one key.
bool parseCombination(const std::string& text, Built& built, std::string& error)
{
    const char* const modifiers[] = {"ctrl", "shift", "alt", "win"};
    std::string rest = text;
    for (bool more = true; more && !rest.empty();) {
        more = false;
        for (int i = 0; i < 4; ++i) {
            const std::string name = modifiers[i];
            const std::string head = lowered(rest.substr(0, name.size() + 1));
            if (head == name + "+" || lowered(rest) == name) {
                built.modifiers[static_cast<std::size_t>(i)] = true;
                rest = rest.size() > name.size() ? rest.substr(name.size() + 1) : std::string();
                more = true;
                break;
            }
        }
    }
    if (!rest.empty()) {
        const KeyCode code = KeyCodeFromName(rest);
        if (code == 0) {
            error = "no key \"" + rest + "\" in " + text + " (ctrl+, shift+, alt+, win+ and a key as the program names it:"
                    " A, F5, Spacebar, Enter, ...)";
            return false;
        }
        built.keyPress = KeyPressEvent(code);
    }
    if (built.keyPress == 0 && std::find(built.modifiers.begin(), built.modifiers.end(), true) == built.modifiers.end()) {
        error = "the combination is empty";
        return false;
    }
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
    const std::string arguments = FunctionArguments(row);
    const std::size_t wanted = arguments.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(arguments.begin(), arguments.end(), ' '));
    if (w.size() != 4 + wanted) {
        error = arguments.empty() ? w[3] + " takes no argument" : "set button K " + w[3] + " " + arguments;
        return {};
    }
    const std::string argument = wanted > 0 ? w[4] : std::string();
    if (row == kRowAssignString && argument.empty()) {
        error = "the text is empty";
        return {};
    }
    // What the macro window would take for the functions it builds.
    Built built;
    if (row == kRowHotKey && !parseCombination(argument, built, error))
        return {};
    if (row == kRowKeyboardRepeat || row == kRowMouseRepeat) {
        if (row == kRowKeyboardRepeat) {
            const KeyCode code = KeyCodeFromName(argument);
            if (code == 0) {
                error = "no key \"" + argument + "\" (names as the program shows them: A, F5, Spacebar, NPAD 1, ...)";
                return {};
            }
            built.keyPress = KeyPressEvent(code);
        } else {
            const char* const buttons[] = {"left", "right", "middle"};
            built.button = -1;
            for (int b = 0; b < 3; ++b)
                if (argument == buttons[b])
                    built.button = b;
            if (built.button < 0) {
                error = "the button is left, right or middle";
                return {};
            }
        }
        long speed = 0, times = 0;
        if (!ParseNumber(w[5], kRepeatSpeedMin, kRepeatSpeedMax, speed) || !ParseNumber(w[6], 0, kRepeatTimesMax, times)) {
            error = "SPEED is " + std::to_string(kRepeatSpeedMin) + "-" + std::to_string(kRepeatSpeedMax)
                + " ms, TIMES 0-" + std::to_string(kRepeatTimesMax) + " (0: while the key is held)";
            return {};
        }
        built.speed = static_cast<int>(speed);
        built.times = static_cast<int>(times);
    }
    std::string given;
    for (std::size_t i = 4; i < w.size(); ++i)
        given += " " + w[i];
    return [key, row, argument, built, given, fnLayer](CtlModel& m, ProfileRecord&, std::string& e) -> std::string {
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
                case KeyProgramCheck::NotAProgram: e = argument + " can be neither started nor opened (no program, file or web address)"; return {};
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
        if (row == kRowHotKey || row == kRowKeyboardRepeat || row == kRowMouseRepeat) {
            const int mode = row == kRowHotKey ? kModeKeyCombination : row == kRowKeyboardRepeat ? kModeKeyRepeat : kModeMouseRepeat;
            MacroRecord work = MacroWindowWorkRecord(record, mode, CatalogueBlock(row));
            if (row == kRowHotKey) {
                BuildKeyCombination(work, built.modifiers, built.keyPress);
                work.noModifier = std::find(built.modifiers.begin(), built.modifiers.end(), true) == built.modifiers.end();
            } else if (row == kRowKeyboardRepeat) {
                BuildKeyRepeat(work.action, built.keyPress, built.speed, built.times);
            } else {
                BuildMouseRepeat(work.action, built.button, built.speed, built.times);
            }
            *record = work;
            return done + given;
        }
        record->action = CatalogueBlock(row);
        return done;
    };
}
