// TFormEdit: the editor window (colour chooser, light-sync editor, profile manager, program and
// text editor). Created once at start and kept until exit; shown modally when needed, with a skin
// chosen by the caller. Each editor lives in a file of its own (form_edit_<editor>.cpp); this
// file keeps what they share: the services, the skin and the modal run.
#pragma once

#include "formats/colour/colour_choice_record.h"
#include "formats/colour/custom_colours.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class CenterEdit;
class ControlFactories;
class QEventLoop;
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

private:
    // ---- shared ----
    // Builds the skin with the editor's click handler; false when it cannot be built.
    bool buildSkin(const QString& skinFile, std::function<void(TSkinButton*)> clicked);
    // Shows the window and runs it until an answer; returns it.
    int runModal();
    void finish(int result);
    void destroySkin();
    QString text(int index) const;
    // Lays a box over its item; hidden when the skin lacks the item.
    void placeBox(CenterEdit* box, const QString& itemName, bool focus);

    // ---- program/text editor ----
    void programItemClicked(TSkinButton* item);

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
