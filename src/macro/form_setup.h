// TFormSetup: the macro window. Created once at start and kept until exit; shown modally when
// needed, with a skin chosen by the caller, in one of five modes (key combination, mouse-button
// repeat, key repeat, macro manager, macro selection). It holds the user's macro library.
// The modes that edit one key live in form_setup.cpp; the manager in form_setup_manager.cpp, its
// insert page, edit menu and in-place delay editor in form_setup_insert.cpp, and the name editor
// and the reload after a merge in form_setup_names.cpp.
#pragma once

#include "formats/macro/key_codes.h"
#include "formats/macro/macro_library.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>

class CenterEdit;
class ControlFactories;
class PopupMenus;
class QAction;
class QEventLoop;
class QListWidget;
class QMenu;
class TSkin;
class TSkinButton;

class TFormSetup : public QWidget {
    Q_OBJECT
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    // Row kinds of the event list.
    enum RowKind : int { kRowKeyDown = 0, kRowKeyUp = 1, kRowDelay = 2, kRowMouseDown = 3, kRowMouseUp = 4 };
    static constexpr int kMaxRows = 125;
    // Where a row of the event list keeps its MacroEvent word and its row kind.
    static constexpr int kRowWordRole = Qt::UserRole, kRowKindRole = Qt::UserRole + 1;

    // What the window takes from the program; each one may be left empty.
    struct Services {
        QString skinsFolder;                       // with a trailing '/'
        std::function<QString(int index)> text;    // interface text of the current language
        std::function<void(bool open)> setModal;   // the program's count of open modal windows
        std::function<QRect()> mainWindowRect;     // the window is placed on it
        std::function<QString()> fontName;         // the program's interface font
        ControlFactories* controls = nullptr;      // the main window's run-time controls
        PopupMenus* popups = nullptr;              // the skinned popup menus
        // Installs or removes the shell's keyboard hook; true when a system hook now reports keys.
        std::function<bool(bool on)> setKeyboardHook;
        // The message window: skin file and message; 1 for Ok.
        std::function<int(const QString& skinFile, const QString& message)> showMessage;
        const SystemKeyNames* keyNames = nullptr;  // key names of the keyboard layout
    };

    // libraryFile: the macro library, normally configFolder / "macro.qel".
    explicit TFormSetup(std::filesystem::path libraryFile, QWidget* parent = nullptr);
    ~TFormSetup() override;

    void setServices(Services services) { services_ = std::move(services); }
    MacroLibrary& Library() { return library; }

    // Shows the window modally in mode on a copy of record; 1 (Ok: record holds the result) or 2.
    int OpenMacroWindow(const QString& skinFile, int mode, MacroRecord& record);

    // The keyboard hook's callback (virtual-key code, set-1 scan code, hook flags with 0x80 for a
    // release, time in ms): fills the key-capture box or records. True swallows the key.
    bool KeyboardHookEvent(int virtualKey, int scanCode, std::uint32_t flags, std::uint32_t time);
    // The keyboard hook stopped by itself: a recording stops, the keyboard is given back, and a
    // key box reads the keys it gets itself until the hook comes back.
    void KeyboardHookLost();
    // True while a key box or the recorder takes keys (the keyboard is grabbed then, while the
    // hook reports the keys and the window is active).
    bool TakesKeys() const;
    MacroEvent capturedKey() const { return keyTag_; }

    // ---- state, read by the shell and tests ----
    TSkin* skin() const { return skin_; }
    bool isRunning() const { return loop_ != nullptr && !answered_; }
    int windowMode() const { return windowMode_; }
    const MacroRecord& editBuffer() const { return library.editBuffer(); }
    int selectedMacro() const { return selected_; }
    int rowCount() const;
    MacroEvent rowWord(int row) const;
    int rowKind(int row) const;
    QString rowText(int row) const;

    // Controls (the names of the form's controls).
    QMenu* TntPopupMenu = nullptr;
    CenterEdit* TntCenterEditKeyboard = nullptr;
    CenterEdit* CenterEditSpeed = nullptr;
    CenterEdit* CenterEditRepeat = nullptr;
    QListWidget* TntListBoxMacro = nullptr;
    QListWidget* TntListBoxMacroData = nullptr;
    CenterEdit* TntEditMacroName = nullptr;
    CenterEdit* CenterEditFixedDelay = nullptr;

    // ---- macro manager (form_setup_manager.cpp) ----
    bool isRecording() const { return recording_; }
    bool isInsertRecording() const { return insertRecording_; }
    // Replaces the file dialogs of import and export; returns the chosen file or an empty text.
    void setFileChooser(std::function<QString(bool save, const QString& suggested)> chooser)
    {
        fileChooser_ = std::move(chooser);
    }

    // ---- insert page, edit menu and delay editor (form_setup_insert.cpp) ----
    // Entries of TntPopupMenuMacroEdit (their tags) and of TntPopupMenuMacroInsert.
    enum EditCommand : int {
        kStartRecordBefore = 0, kStartRecordAfter, kInsertDelayBefore, kInsertDelayAfter, kEditDelay, kDeleteRows
    };
    enum InsertMode : int { kInsertRecordBefore = 0, kInsertRecordAfter, kInsertDelayBeforeMode, kInsertDelayAfterMode };
    // Made when the manager first opens.
    QMenu* TntPopupMenuMacroEdit = nullptr;
    QMenu* TntPopupMenuMacroInsert = nullptr;
    CenterEdit* TntEditDelayTime = nullptr;
    CenterEdit* CenterEditFixedDelay1 = nullptr;
    CenterEdit* CenterEditInsertDelay = nullptr;
    TSkin* insertSkin() const { return insertSkin_; }
    TSkin* insertDelaySkin() const { return insertDelaySkin_; }
    bool isInsertPageOpen() const { return insertPageOpen_; }
    int insertMode() const { return insertMode_; }
    const MacroRecord& insertHeader() const { return insertHeader_; }
    int delayEditRow() const { return delayEditRow_; }
    // Right button on a row of the event list: selects it and shows the edit menu at screenPos.
    void ShowEditMenu(int row, const QPoint& screenPos);
    // The entries of the edit menu that the current selection offers.
    void UpdateEditMenu();
    void RunEditCommand(int command);

    // ---- names and merges (form_setup_names.cpp) ----
    bool nameBoxFixed() const { return nameBoxFixed_; }
    bool isNameEditorOpen() const;
    // Double-click on a name: selects it and opens the name editor over its row (or focuses the
    // permanent name box).
    void EditMacroName(int row);
    // Merges of macros read from a mouse or an imported profile into the library; the open
    // manager or selection window shows the new library at once.
    void MergeDeviceMacro(MacroRecord& record);
    void MergeProfileMacro(MacroRecord& record);

signals:
    // The window is on screen and waits for the user.
    void windowShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QString text(int index) const;
    const SystemKeyNames& keyNames() const;
    bool buildSkin(const QString& skinFile);
    int runModal();
    void finish(int result);
    void destroySkins();
    void itemClicked(TSkinButton* item);
    void setCaptions();
    // Lays box over the item of skin (the window's own skin when null).
    void placeBox(CenterEdit* box, const QString& itemName, bool focus, TSkin* skin = nullptr);
    void hideBoxes();
    void wishHook(bool on);
    // keys (form_setup_keys.cpp)
    void updateKeyGrab();
    bool hookForRecording();

    // library and selection
    void rebuildMacroMenu();
    void fillNameList();
    void selectMacro(int index);
    void showMacroName(const QString& name);

    // edit buffer <-> controls
    void loadControls(bool full);
    void showKeyBox(MacroEvent word);
    void showButtonChoice(int tag);
    void showModifiers();
    bool buildResult();
    bool buildMacroResult();
    int numberOf(CenterEdit* box, int low, int high) const;
    void clampBox(CenterEdit* box);
    void boxLimits(CenterEdit* box, int& low, int& high) const;

    // macro manager
    void setManagerCaptions();
    bool managerClicked(const QString& name);
    void enableManager();
    void startRecording();
    void stopRecording();
    void toggleRecording();
    void recordKey(MacroEvent word, bool down, std::uint32_t delay, bool pairKey);
    void rebuildFromRows();
    void newMacro();
    void deleteMacro();
    void copyMacro();
    QString chooseMacroFile(bool save, const QString& suggested);
    void importMacro();
    void exportMacro();
    void nameEntered();
    void moveRows(int d);
    void deleteSelectedRows();
    void deleteAllRows();
    void insertDelayRow(bool after);
    void showRecordFlags();
    void selectRow(int row);
    int singleSelectedRow() const;
    // Recording cannot start (no macro selected, no X11 session): the window said so.
    bool recordingRefused();

    // insert page, edit menu, delay editor
    void createInsertControls();
    void buildInsertPages();
    void destroyInsertPages();
    void setInsertCaptions();
    void insertPageClicked(TSkin* page, const QString& name);
    void openInsertPage();
    void closeInsertPage(bool ok);
    void showInsertMode();
    void enableInsertPage();
    void showInsertHeader();
    void insertRecordToggle();
    void takeInsertBackup();
    int focusRow() const;
    int topRow() const;
    void setTopRow(int row);
    void openDelayEditor(int row);
    void closeDelayEditor(bool commit);

    // name editor and merges
    void openNameEditor(int previous);
    void closeNameEditor();
    void nameEscaped();
    void showNameColour();
    void selectAfterNameChange(int index);
    bool clickOutsideEditors(QWidget* target, const QPoint& globalPos, bool left);
    QString skinItemAt(const QPoint& globalPos) const;
    void mergeKeepingEdits(const std::function<void(MacroRecord&)>& merge, MacroRecord& record);
    void macrosMerged();
    void reloadAfterMerge();

    // event list
    void clearRows();
    bool addRow(int at, const QString& rowText, MacroEvent word, int kind);
    void addEventRow(int at, MacroEvent word);
    static QString delayText(int ms);

    Services services_;
    MacroLibrary library;
    TSkin* skin_ = nullptr;
    QEventLoop* loop_ = nullptr;
    bool answered_ = false;  // the modal run has its result
    int windowMode_ = 0;
    int selected_ = -1;
    int buttonTag_ = 0;  // mouse-button repeat: 0 left, 1 right, 2 middle
    QString macroFolder_;  // where the last macro file was chosen
    MacroEvent keyTag_ = 0;  // the word the key-capture box holds; 0 = none
    bool hookDelivers_ = false;
    QWidget* initialFocus_ = nullptr;
    bool grabbing_ = false;  // the keyboard is grabbed for the recorder or the key box
    std::function<QString(bool save, const QString& suggested)> fileChooser_;
    bool hookWish_ = false;
    bool recording_ = false;
    bool insertRecording_ = false;
    int insertIndex_ = -1;
    // last accepted key
    KeyCode lastCode_ = 0;
    std::uint32_t lastFlags_ = 0;
    std::uint32_t lastTime_ = 0;
    bool timeBaseSet_ = false;

    // insert page
    TSkin* insertSkin_ = nullptr;       // "skin_macro_insert.ini" at "Page Insert Option"
    TSkin* insertDelaySkin_ = nullptr;  // "skin_macro_insert_delay.ini" at the insert skin's own one
    bool insertPageOpen_ = false;
    int insertMode_ = kInsertRecordAfter;  // TntPopupMenuMacroInsert's tag
    MacroRecord insertHeader_{};  // its editor header (offsets 0-45) is what the insert page records with
    struct InsertBackup {
        MacroRecord record{};
        int topRow = -1, selectedRow = -1, rowCount = 0;
        bool valid = false;
    } insertBackup_;
    int delayEditRow_ = -1;
    QString delayEditText_;  // the row's text when the editor opened
    // name editor
    bool nameBoxFixed_ = false;  // the skin has "Edit_Macro_Name": the name box is permanent
    int namePrevious_ = -1;      // the entry selected before the name editor opened
    bool managerWired_ = false;
    bool reloadPending_ = false;  // merged while the window was open but not shown
};
