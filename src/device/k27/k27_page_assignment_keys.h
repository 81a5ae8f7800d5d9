// The eight keys of the K27's assignment page: their captions in the layer shown, the FN layer
// selector, and what a click on a key does (the button-function menu, or the hint that one key
// must stay "Left Click").
#pragma once

#include "formats/menu/key_assignment.h"

#include <QString>

#include <cstdint>
#include <functional>

class TClassDeviceQTXK27;
class TSkin;
class TSkinButton;

class K27KeyAssignment {
public:
    // What the keys take from the program; each one may be left empty.
    struct Services {
        std::function<TSkin*()> page;            // the assignment page (null while not built)
        std::function<QString(int index)> text;  // interface text of the current language
        // Opens the button-function menu under the item for key index; done(changed) runs after
        // a choice. False when the menu could not be shown.
        std::function<bool(TSkin* page, const QString& itemName, int keyIndex,
                           std::function<void(bool changed)> done)>
            openMenu;
        std::function<QString(int keyIndex)> displayName;  // the name of key index's function
        // A notice in the message window built from skinFile.
        std::function<void(const QString& skinFile, const QString& message)> showHint;
    };

    K27KeyAssignment(TClassDeviceQTXK27& model, Services services);

    // "Btn1"-"Btn8", "ExtBtn1"-"ExtBtn8" and "Key FN PageSel"; false for any other item.
    bool OnItem(TSkinButton* item);
    // A click on the button of physical key k (0-7) in the layer shown.
    void KeyClicked(int k);

    // The caption of key index (all sixteen when < 0) on its button when its layer is shown; then
    // RefreshFnKeys and RefreshFnSelector.
    void RefreshKeyCaptions(int index);
    // In the FN layer the button of a key whose normal-layer function is "FN" shows "FN" and is
    // disabled; all other buttons are enabled.
    void RefreshFnKeys();
    // The selector is enabled while some key's normal-layer function is "FN"; without one the
    // page returns to the normal layer. Caption "Key Setting", with " [FN + ]" in the FN layer.
    void RefreshFnSelector();
    // Some normal-layer key other than index holds "Left Click".
    bool AnotherKeyHasLeftClick(int index) const;

    // The page shows and edits the FN layer (the menu then offers no "FN").
    bool FnLayerSelected() const;
    void SelectFnLayer(bool fnLayer);

private:
    std::uint8_t functionCode(int keyIndex) const;
    NormalLayerCodes normalCodes() const;
    QString text(int index) const;

    TClassDeviceQTXK27& model;
    Services services;
};

// Names of the items of key k (0-7).
QString KeyButtonName(int k);
QString KeyNumberName(int k);
QString KeyPictureLabelName(int k);
inline constexpr char kFnSelectorItem[] = "Key FN PageSel";
