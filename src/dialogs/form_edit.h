// TFormEdit: the editor window (colour chooser, light-sync editor, profile manager, program and
// text editor). Created once at start and kept until exit; shown modally when needed, with a skin
// chosen by the caller. Each editor lives in a file of its own (form_edit_<editor>.cpp); this
// file keeps what they share: the services, the skin and the modal run.
#pragma once

#include "formats/colour/colour_choice_record.h"
#include "formats/colour/custom_colours.h"
#include "formats/colour/light_sync.h"
#include "formats/profile_binding.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class CenterEdit;
class ControlFactories;
class PopupMenus;
class QMenu;
class QEventLoop;
class QKeyEvent;
class QTimer;
class TClassDevice;
class TSkin;
class TSkinButton;
struct ColourPanelGroup;

class TFormEdit : public QWidget {
    Q_OBJECT
public:
    // Modal results.
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    // What the window takes from the program; each one may be left empty.
    struct Services {
        QString skinsFolder;                       // with a trailing '/'
        std::function<QString(int index)> text;    // interface text of the current language
        std::function<void(bool open)> setModal;   // the program's count of open modal windows
        std::function<QRect()> mainWindowRect;     // the window is centred on it
        std::function<QString()> fontName;         // the program's interface font
        ControlFactories* controls = nullptr;      // the main window's run-time controls
        PopupMenus* popups = nullptr;              // shows the skinned popup menus
        // Pauses (false) and resumes (true) switching profiles by program while an editor is open.
        std::function<void(bool on)> programSwitching;
        // Waits until the primary mouse button is up after a file dialog.
        std::function<void()> waitForButtonRelease;
    };

    explicit TFormEdit(QWidget* parent = nullptr);
    ~TFormEdit() override;

    void setServices(Services services) { services_ = std::move(services); }

    // ---- colour chooser (form_edit_colour.cpp) ---------------------------------------------------
    // Lets the user choose a colour from the skin file, starting from record, and hands every
    // change to previewTarget's PreviewColor (nothing when it is null). The nine user colours
    // come from and, on Ok, go to colourFile. 1 (Ok: record holds the choice) or 2 (Cancel, Exit,
    // closing, or a skin that cannot be built: record unchanged, previewed once more).
    int OpenColorChooser(TClassDevice* previewTarget, const QString& skinFile,
                         ColorChoiceRecord& record, const QString& colourFile);

    // ---- program/text editor (form_edit_program.cpp) ---------------------------------------------
    // Limits of the name and path boxes, in UTF-16 units.
    static constexpr int kNameMaxLength = 20;
    static constexpr int kPathMaxLength = 520;
    // Decides whether the text may be taken on Ok; it may rewrite the text (the path box then shows
    // the rewritten text). False keeps the window open.
    using TextCheck = std::function<bool(QString& text)>;
    // Opens the editor from skinFile ("skin_lanuch_program.ini" or "skin_send_string.ini") with
    // the title, the two hints, the name text (the name box is shown only when it is not empty)
    // and text in the path box. 1 for Ok, 2 for Cancel, Exit or a skin that cannot be built. On 1
    // the path box holds the text to store (PathText).
    int EditProgramOrText(const QString& skinFile, const QString& nameText, const QString& text,
                          const QString& title, const QString& hint, const QString& hint2,
                          TextCheck check = {});
    // Replaces the program file dialog ("browser"); returns the chosen file or an empty text.
    void setProgramChooser(std::function<QString(const QString& current)> chooser)
    {
        programChooser_ = std::move(chooser);
    }
    // The program file dialog: executable files only, existing files only.
    QString ChooseProgramFile(const QString& current);
    QString PathText() const;
    CenterEdit* NameBox() const { return TntEditName; }
    CenterEdit* PathBox() const { return TntEditExeName; }

    // ---- profile manager (form_edit_profiles.cpp) ------------------------------------------------
    // The profile commands of the program the profile manager offers.
    struct ProfileCommands {
        std::function<void()> apply;    // writes the caller's block into the profiles
        std::function<void()> rebuild;  // fills the caller's block from the profiles
        std::function<void(int profile)> importProfile;
        std::function<void(int profile)> exportProfile;
        // Shown beside the path box (why switching by program is off); empty when it works.
        QString switchingNote;
    };
    // Runs the profile manager on the caller's block (null: an empty one) placed at rect, or on
    // the main window when rect is empty. 1 (the caller's block then holds the edited one) or 2.
    int RunProfileManagerDialog(const QString& skinFile, ProfileBindingBlock* block, const QRect& rect,
                                ProfileCommands commands);
    // The window's own copy of the block (kept between openings).
    const ProfileBindingBlock& profileBlock() const { return profileBlock_; }

    // ---- light-sync editor (form_edit_light_sync.cpp) --------------------------------------------
    // What the light-sync editor hands its changes to.
    struct LightSyncHooks {
        // DistributeLightSync of the program: (record or null, a, b, device type or -1).
        std::function<void(const LightSyncRecord* record, int a, int b, int typeBit)> distribute;
        std::function<void()> sendTickCount;
    };
    void setLightSyncHooks(LightSyncHooks hooks) { lightSyncHooks_ = std::move(hooks); }
    // The device types present (the program tells on every device change).
    void SetPresentDeviceTypes(std::uint32_t mask) { presentDeviceTypes_ = mask; }
    std::uint32_t PresentDeviceTypes() const { return presentDeviceTypes_; }
    // Edits the record (50 bytes: the record and its checksum word) with the skin file; 1 (the
    // record then holds the edited one) or 2.
    int EditLightSyncRecord(const QString& skinFile, LightSyncImage& record);
    // The editor's working record while it runs.
    const LightSyncImage& lightSyncRecord() const { return lightSync_; }

    // While an editor is shown (null otherwise).
    TSkin* skin() const { return skin_; }
    bool isRunning() const { return loop_ != nullptr; }
    // The colour controls while the chooser is shown.
    ColourPanelGroup* colourPanel() const { return colourGroup_; }
    CenterEdit* playTimeEdit() const { return playTimeEdit_; }
    QTimer* lightSyncTimer() const { return timerLightSync_; }
    const ColorChoiceRecord& colourChoice() const { return choice_; }
    // The user colour of slot 1-9 (-1: empty).
    std::int32_t userColour(int slot) const;
    // The pressed user slot, 0 when none.
    int pressedUserSlot() const { return pressedSlot_; }

signals:
    // The editor is on screen and waits for the user.
    void editorShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- shared ----
    // Builds the skin with the editor's click handler, centred on place (the main window when
    // place is empty); false when it cannot be built.
    bool buildSkin(const QString& skinFile, std::function<void(TSkinButton*)> clicked, const QRect& place = {});
    // Shows the window and runs it until an answer; returns it.
    int runModal();
    void finish(int result);
    void destroySkin();
    QString text(int index) const;
    // Lays a box over its item; hidden when the skin lacks the item.
    void placeBox(CenterEdit* box, const QString& itemName, bool focus);

    // ---- program/text editor ----
    void programItemClicked(TSkinButton* item);

    // ---- profile manager ----
    void profileItemClicked(TSkinButton* item);
    void refreshProfileButtons();
    void showSelectedProfile();
    void commitName();
    void revertName();
    void commitPath();
    void revertPath();
    bool profileBoxKey(CenterEdit* box, QKeyEvent* event);
    int selectedProfile() const;

    // ---- light-sync editor ----
    void lightSyncItemClicked(TSkinButton* item);
    void refreshLightSync();
    void distributeLightSync(int typeBit);

    // ---- colour controls (the chooser; the light-sync editor shares them) ----
    void colourItemClicked(TSkinButton* item);
    void buildColourControls();
    void destroyColourControls();
    // Shows the state; updatePanel also moves the colour field, updateMode the mode radio and
    // the swatches.
    void refreshColour(bool updatePanel, bool updateMode);
    void previewColour(const ColorChoiceRecord& record);
    void setColourComponent(int shift, int value);
    void userSlotClicked(int slot);
    void appendToUser();
    void updateAppendToUser();
    void pressUserSlot(int slot);
    void colourEditChanged(CenterEdit* edit);
    void playTimeEditChanged(CenterEdit* edit);
    void panelColourChanged(std::uint32_t colour);
    void lightSyncTimerFired();
    std::uint32_t colourFromEdits() const;
    bool extraSlotNone() const { return choice_.extraSlotMode && choice_.extraSlotChosen; }

    Services services_;
    TSkin* skin_ = nullptr;
    QEventLoop* loop_ = nullptr;
    CenterEdit* TntEditName = nullptr;     // name box, at most 20 characters
    CenterEdit* TntEditExeName = nullptr;  // path box, at most 520 characters

    // profile manager state
    bool profileManagerOpen_ = false;
    QString programDialogFile_;  // the program dialog's file name
    ProfileBindingBlock profileBlock_{};
    ProfileBindingBlock* callerBlock_ = nullptr;
    ProfileCommands profileCommands_;

    // light-sync editor state
    LightSyncHooks lightSyncHooks_;
    std::uint32_t presentDeviceTypes_ = 0;
    LightSyncImage lightSync_{};
    bool lightSyncOpen_ = false;
    QMenu* TntPopupMenuLightSyncEffect = nullptr;

    // program/text editor state
    TextCheck check_;
    std::function<QString(const QString& current)> programChooser_;

    // colour chooser state
    TClassDevice* previewTarget_ = nullptr;
    ColorChoiceRecord choice_{};
    CustomColours userColours_;
    int pressedSlot_ = 0;
    bool suppressEdits_ = false;
    ColourPanelGroup* colourGroup_ = nullptr;
    CenterEdit* playTimeEdit_ = nullptr;
    QTimer* timerLightSync_ = nullptr;
};
