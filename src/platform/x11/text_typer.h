// Typing a text into the window that has the keyboard focus, as if it came from the keyboard:
// synthetic key events through the XTEST extension. Characters the keyboard layout lacks are
// typed through spare key codes (codes without any symbol), all mapped before the text's first
// key. A receiving program turns a key into a character with the keyboard map as it is when it
// reads the key, which may be long after the typing: the codes keep their characters until they
// are needed for others or the typer ends, and are given back their empty mapping then.
#pragma once

#include "platform/typing/typed_text.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct _XDisplay Display;

class TextTyper : public QObject {
    Q_OBJECT
public:
    // Connects to the display named by $DISPLAY.
    explicit TextTyper(QObject* parent = nullptr);
    ~TextTyper() override;

    // A display with the XTEST extension.
    bool available() const { return display != nullptr && hasXTest; }

    // Types every character of text (UTF-16; lone surrogates are skipped) with the keys of the
    // keyboard group in use; modifiers the user holds are let go for the text and held again
    // after it. False, with nothing typed, without a display or when no window has the keyboard
    // focus; false too when characters had to be left out (no spare key code). A text asked for
    // while another one is being typed (a wait for free key codes lets events in) is typed after
    // it; that call returns true.
    bool TypeText(std::u16string_view text);

    // Gives every spare key code in use its empty mapping back (also when the typer ends); a code
    // that no longer carries its character (a layout loaded since) is left as it is.
    void RestoreSpareKeys();
    int spareKeysInUse() const { return int(spareInUse.size()); }
    // Key codes without any symbol found by the last TypeText.
    int spareKeyCount() const { return int(spareKeys.size()); }

    // The key symbol of a character (Latin-1 directly, the others in the Unicode range).
    static unsigned long KeySymFor(char32_t c);

private:
    struct KeyStroke {
        int keycode = 0;
        bool shift = false;
    };
    bool typeOne(std::u16string_view text);
    bool loadKeyboardMap();
    void loadGroupSymbols();
    std::vector<int> heldModifierKeys();
    KeyStroke strokeFor(unsigned long keysym);
    int takeSpareKey(unsigned long keysym);
    // A spare code without a character, else one whose character `keep` lacks (taken from its
    // character); 0 when every code carries one of `keep`.
    int freeSpareKey(const std::set<unsigned long>& keep = {});
    void mapSpareKey(int code, unsigned long keysym);
    void mapTextKeys(const std::vector<char32_t>& points);
    void tap(const KeyStroke& stroke);
    bool lockActive() const;
    void waitForClient();

    Display* display = nullptr;
    bool hasXTest = false;
    int minKeycode = 0, maxKeycode = 0, symsPerCode = 0;
    std::vector<unsigned long> keymap;        // (maxKeycode - minKeycode + 1) * symsPerCode
    std::vector<int> spareKeys;               // key codes without any symbol
    std::map<unsigned long, int> spareInUse;  // key symbol -> spare key code mapped to it
    std::set<unsigned long> textKeys;         // the symbols of the text being typed that need a spare code
    std::map<unsigned long, KeyStroke> layoutKeys;  // key symbol -> key in the active group
    int shiftKeycode = 0;
    TypingQueue queue;  // texts asked for while one was typed
};
