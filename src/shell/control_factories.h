// Run-time controls of the skinned windows: whatever needs a real control (an edit box, a number
// box, a colour picker, a popup menu, a timer) is made here and laid over the skin item that marks
// its place. Each kind is kept in a table of at most 256 entries; one dispatcher per kind routes
// the control's events to the handler given at creation. An entry leaves its table when its
// control is destroyed (the page that owned it was rebuilt), so rebuilding pages never runs the
// tables full.
#pragma once

#include "skin/skin_types.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CenterEdit;
class ColourAxisBar;
class ColourPanel;
class QFont;
class QKeyEvent;
class QMenu;
class QTimer;
class QWidget;
class TSkin;
struct ColorChoiceRecord;

inline constexpr int kMaxRuntimeControls = 256;

// A colour picker made of a panel, its value bar and three number boxes (red, green, blue).
struct ColourPanelGroup {
    ColourPanel* panel = nullptr;
    ColourAxisBar* trackBar = nullptr;
    CenterEdit* red = nullptr;
    CenterEdit* green = nullptr;
    CenterEdit* blue = nullptr;
};

class ControlFactories : public QObject {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(CenterEdit* edit)>;
    // Receives every key press of the edit; true drops the key.
    using KeyHandler = std::function<bool(CenterEdit* edit, QKeyEvent* event)>;
    using TimerHandler = std::function<void(QTimer* timer)>;
    using ColourHandler = std::function<void(ColourPanelGroup* group, std::uint32_t colour)>;
    using ColourEditHandler = std::function<void(ColourPanelGroup* group, CenterEdit* edit)>;
    // Runs the colour chooser from a skin file on a record; 1 = Ok.
    using ColourChooser = std::function<int(const QString& skinFile, ColorChoiceRecord& record,
                                            const QString& customColourFile)>;

    // mainWindow: the default owner and the source of the controls' font name.
    explicit ControlFactories(QWidget* mainWindow);
    ~ControlFactories() override;

    // ---- factories: nothing when the slot is filled; true when the slot is filled afterwards --
    bool NewPopupMenu(QMenu*& slot, QWidget* owner);
    bool NewEdit(CenterEdit*& slot, bool readOnly, QWidget* owner, KeyHandler keyHandler,
                 ChangeHandler changeHandler, int maxLength);
    // Digits and control keys only.
    bool NewNumericEdit(CenterEdit*& slot, bool readOnly, QWidget* owner,
                        ChangeHandler changeHandler, int maxLength);
    bool NewTimer(QTimer*& slot, int intervalMs, QObject* owner, TimerHandler handler, bool enabled);
    // The edits correct their text (below 0 or not a number: "0"; 256 or more: "255") before
    // editHandler runs. The number boxes belong to the group, not to the edit table. When the
    // panel is destroyed the group is freed and the slot cleared: the slot must outlive the panel.
    bool NewColourPanel(ColourPanelGroup*& slot, ColourHandler colourHandler, QWidget* owner,
                        ColourEditHandler editHandler);

    int popupMenuCount() const { return int(menus.size()); }
    int editCount() const { return int(edits.size()); }
    int timerCount() const { return int(timers.size()); }
    int colourPanelCount() const { return int(panels.size()); }

    // ---- placing ----------------------------------------------------------------------------
    // Lays control over the item (which is hidden) with the item's font size and style in the
    // main window's font, in fontColour on backColour (kColorNone: the item's colours). Edit
    // boxes get a box of one text line's height in the middle of the item. Shows the control and
    // focuses it when asked and possible. False (control hidden) without the skin or the item.
    bool PlaceControlOnItem(TSkin* skin, const QString& itemName, QWidget* control, bool focus,
                            std::uint32_t fontColour, std::uint32_t backColour);
    // The same with the background colour read from the skin's picture at (x, y) inside the item
    // and the item's font colour.
    bool PlaceControlOnItemPixel(TSkin* skin, const QString& itemName, QWidget* control,
                                 bool focus, int x, int y);

    // Hides every edit box, colour panel, colour bar, list box and list view of form.
    static void HideFloatingControls(QWidget* form);

    // ---- colour choice for the model pages -----------------------------------------------------
    void setColourChooser(ColourChooser chooser, QString configFolder);
    // Runs the chooser on a custom-colour record with colour and, when extra is given, the extra
    // slot. True only when the user confirmed and the colour or the extra byte changed; those are
    // then stored into colour and *extra.
    bool ChooseColour(std::uint32_t& colour, int value, std::uint8_t* extra);

private:
    struct EditEntry {
        CenterEdit* edit;
        ChangeHandler change;
        bool keyHandler;
    };
    struct TimerEntry {
        QTimer* timer;
        TimerHandler handler;
    };
    struct PanelEntry {
        std::unique_ptr<ColourPanelGroup> group;
        ColourPanelGroup** slot;
        ColourHandler colourHandler;
        ColourEditHandler editHandler;
    };

    QWidget* ownerOr(QWidget* owner) const;
    void editChanged(CenterEdit* edit);
    void timerTick(QTimer* timer);
    void colourEditChanged(CenterEdit* edit);
    PanelEntry* panelOf(const QObject* part);
    void forget(QObject* object);

    QPointer<QWidget> mainWindow;
    std::vector<QMenu*> menus;
    std::vector<EditEntry> edits;
    std::vector<TimerEntry> timers;
    std::vector<PanelEntry> panels;
    bool correcting = false;
    ColourChooser chooser;
    QString configFolder;
};

// The value a colour number box shows for its text: not a number or below 0 gives "0", 256 or
// more gives "255", anything else stays. Returns the text unchanged when it is fine.
QString CorrectColourText(const QString& text);

// Lays a box over a skin item: through the main window's control tables when there are any,
// otherwise straight on the item's rectangle of the skin's window (the item is hidden). An
// unknown item hides the box.
void PlaceBoxOnItem(ControlFactories* controls, TSkin* skin, const QString& itemName, QWidget* box, bool focus);
