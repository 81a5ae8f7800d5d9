// TSkin: one skinned window or page. It reads a skin INI file, owns the state pictures and the
// items, composes the window in a 24-bit work picture, shows it in an image widget and turns the
// mouse on that widget into item states and item events.
//
// The work picture exists only while the image can be seen (always for a skin without a form,
// which is only a picture). A skin whose image is hidden, or whose form is, frees it and keeps the
// items' states and, per item, the look it was last drawn in; drawing an item then only records
// its look. Before the image is painted again the work picture is made from the Normal picture and
// every recorded look is drawn again in the order it was drawn in, so the picture is the one the
// skin would show had it drawn all along.
//
// That holds while every look of an item sets each pixel it draws from the pictures alone (text
// and tints lie on what the look itself copied) and covers at least what the item's earlier looks
// drew. Drawing notes both as it goes (measuring only, while the picture is freed). A look that
// breaks this (a tint on a slanted item, a text rectangle beyond the item, a state picture that
// is missing or smaller than Normal, a track bar fill beyond its track, a smaller picture shown in
// place of a larger one, pictures replaced under an item that is not drawn again over them) would
// leave pixels of an earlier look that a replay cannot know of: from that look on the skin makes
// its work picture (the replay is still exact up to there) and keeps it for good. A shown
// picture's pixels are kept with its look, so that a replay does not read the file again.
//
// On a screen of more than one device pixel per window pixel the skin draws at twice its size
// (scale() 2): its pictures are the "@2x" ones where the skin has them, its own scaled where not,
// and its work picture has a device pixel ratio of 2. Items, looks, hit tests and every area above
// stay in window pixels; a window pixel is scale() x scale() device pixels in the pictures. A skin
// moved to a screen of another density reads its pictures again for it when painted next.
#pragma once

#include "skin/skin_button.h"
#include "skin/skin_files.h"
#include "skin/skin_layer.h"
#include "skin/skin_types.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/ui/balloon_hint.h"
#include "platform/ui/skin_image.h"

class QKeyEvent;
class QPainter;
class QTimer;

class TSkin;

// Called when an item's action completes (see HandleMouse) and by FireItem.
using TSkinItemEvent = std::function<void(TSkin* skin, TSkinButton* item)>;

// Builds a skin from folder + fileName. form may be null (nothing is shown then); image null
// makes the skin create its own image widget on the form. (left, top) is where the image sits on
// the form; maxWidth/maxHeight > 0 cut the window pictures. Null when the file does not exist or
// its Normal picture cannot be loaded. What PreloadSkins read ahead for the file is used in place
// of reading it again.
TSkin* LoadSkin(const QString& folder, const QString& fileName, QWidget* form, SkinImage* image,
                TSkinItemEvent onItemEvent, int left = 0, int top = 0, int maxWidth = 0,
                int maxHeight = 0);
struct SkinFiles;
// The same from what ReadSkinFiles read (null files: null).
TSkin* LoadSkin(std::unique_ptr<SkinFiles> files, QWidget* form, SkinImage* image, TSkinItemEvent onItemEvent,
                int left = 0, int top = 0);

// The shape of a window from a mask bitmap: every run of pixels that differ from keyColour
// (0x00BBGGRR), read in the bitmap's own colour depth. Nothing when the file cannot be read or
// has a depth other than 8, 16, 24 or 32 bits.
std::optional<QRegion> ReadMaskRegion(const QString& maskFile, std::uint32_t keyColour);
// Gives window the shape of the mask, or its rectangle back when there is none; 1 when the window
// was given a shape, 0 without a window.
int ApplyMaskRegion(QWidget* window, const QString& maskFile, std::uint32_t keyColour);

class TSkin {
public:
    ~TSkin();
    TSkin(const TSkin&) = delete;
    TSkin& operator=(const TSkin&) = delete;

    // ---- window ----
    // Places the form inside the screen (centred in the rectangle when centre) and shapes it from
    // the skin's mask; returns the result of setting the shape (0 without a form).
    int PlaceWindow(int left, int top, int right, int bottom, bool centre, std::uint32_t maskKeyColour);
    void SetFont(const QString& fontName, int charset, bool relayout);
    void BringToFront();
    void SetWindowDrag(bool on);
    // Where UM_WINDOW_MOVED goes while the window is dragged (the form when not set).
    void setMessageReceiver(QObject* receiver) { messageReceiver_ = receiver; }
    // The balloon used for item hints (the shared one when not set).
    void setBalloonHint(BalloonHint* balloon) { balloon_ = balloon; }
    BalloonHint* balloonHint() const;

    // ---- items ----
    TSkinButton* FindItem(const QString& name) const;
    void SetCaption(const QString& name, const QString& text);
    void SetCaptionFull(const QString& name, const QString& text, int align,
                        const std::array<TSkinTextStyle, 4>& styles, bool disabled, bool wordWrap,
                        bool autoFit, const SkinRect& textRect = {});
    void SetCaptionFull(TSkinButton* item, const QString& text, int align,
                        const std::array<TSkinTextStyle, 4>& styles, bool disabled, bool wordWrap,
                        bool autoFit, const SkinRect& textRect = {});
    void SetCaptionStyle(const QString& name, const QString& text, int align, int size,
                         std::uint32_t colour, std::uint32_t style, bool disabled = false,
                         bool wordWrap = false, bool autoFit = false, const SkinRect& textRect = {});
    void SetCaptionStates(const QString& name, const QString& text, int align,
                          TSkinTextStyle normal, TSkinTextStyle over, TSkinTextStyle down,
                          bool disabled = false, bool wordWrap = false, bool autoFit = false,
                          const SkinRect& textRect = {});
    void SetCaptionColors(const QString& name, const QString& text, int align, int size,
                          std::uint32_t normal, std::uint32_t over, std::uint32_t down,
                          std::uint32_t style, bool disabled = false, bool wordWrap = false,
                          bool autoFit = false, const SkinRect& textRect = {});
    void SetCaptionColors4(const QString& name, const QString& text, int align, int size,
                           std::uint32_t normal, std::uint32_t over, std::uint32_t down,
                           std::uint32_t disabledColour, std::uint32_t style, bool disabled = false,
                           bool wordWrap = false, bool autoFit = false, const SkinRect& textRect = {});
    void SetCaptionColors4(TSkinButton* item, const QString& text, int align, int size,
                           std::uint32_t normal, std::uint32_t over, std::uint32_t down,
                           std::uint32_t disabledColour, std::uint32_t style, bool disabled = false,
                           bool wordWrap = false, bool autoFit = false, const SkinRect& textRect = {});
    void SetTextColor(const QString& name, std::uint32_t colour, bool redraw);
    void SetBackColor(const QString& name, std::uint32_t colour, bool redraw);
    void SetEnabled(const QString& name, bool enabled);
    void SetEnabled(const QStringList& names, bool enabled);
    bool IsEnabled(const QString& name) const;
    void SetVisible(const QString& name, bool visible);
    void SetVisible(const QStringList& names, bool visible);
    void SetDrawWhenHidden(const QString& name, bool flag);
    void SetChecked(const QString& name, bool checked);
    void SetChecked(const QStringList& names, bool checked);
    bool IsChecked(const QString& name) const;
    void MakeToggle(const QString& name, int group, bool noOverLook = false);
    void MakeToggle(const QStringList& names, int group);
    void MakeColorBox(const QString& name, bool tintWhite);
    void MakeColorMask(const QString& name, std::uint32_t keyColour, int alpha);
    void SetItemColor(const QString& name, std::uint32_t colour, int alpha, bool refresh);
    void SetSpectrum(const QString& name, bool on);
    bool SetItemImages(const QString& name, const QString& folder, const QString& normal,
                       const QString& over, const QString& down, const QString& disable,
                       bool sameCoordinates);
    void LinkLabel(const QString& name, const QString& labelName, bool labelVisible,
                   bool labelClickable, bool labelIgnoresChecked);
    void MakeUDBox(const QString& name, int min, int max, int value, bool showNumber,
                   const QString& text);
    void SetUDBoxValue(const QString& name, int value, const QString& text);
    void MakeTrackBar(const QString& name, int min, int max, int pos, bool reversed = false,
                      bool useThumb = true, int thumbVariant = 0, int fillLeft = 0, int fillTop = 0,
                      int fillRight = 0, int fillBottom = 0, bool drawWhenDisabled = false);
    void SetTrackPos(const QString& name, int pos);
    void MakeProgress(const QString& name, int min, int max, int pos, int threshold,
                      bool showPercent, bool fromFarEnd);
    void SetProgressRange(const QString& name, int min, int max, int pos);
    void SetProgressPos(const QString& name, int pos);
    void MakePicture(const QString& name, const QString& frameName);
    void ShowPicture(const QString& name, const QString& folder, const QString& file);
    void SetHint(const QString& name, const QString& hint, bool showHint, bool hintFromCaption);
    void FireItem(const QString& name);
    bool IsItemActive(const QString& name) const;
    void RedrawItems(const QString& name = QString(), bool relayout = false);

    // ---- mouse ----
    // Mouse input in image coordinates; active = the form is the foreground window.
    void MouseEvent(int x, int y, bool leftDown);
    void MouseLeave();
    void HandleMouse(int x, int y, bool leftDown, bool active);

    // ---- keyboard (skin_focus.cpp) ----
    // Whether the item takes the keyboard: visible, enabled, of an acting kind and, for buttons
    // and colour boxes, with a look of its own under the mouse or pressed (a label has none).
    bool IsFocusable(const TSkinButton& item) const;
    // The items that take the keyboard in reading order: rows from top to bottom, each from left
    // to right.
    std::vector<TSkinButton*> FocusOrder() const;
    // The item the keyboard acts on; null when there is none or it no longer takes the keyboard.
    TSkinButton* FocusItem() const;
    // Moves the keyboard to item (null: none); visible shows the focus mark. A mouse press moves
    // it without the mark, a key with it.
    void SetFocusItem(TSkinButton* item, bool markVisible);
    // The next or previous item in reading order (from the first or last with fromEdge); false
    // when there is none, the focus is then left where it was.
    bool MoveFocus(bool next, bool fromEdge);
    // Space or Enter, arrows, Home/End, Page Up/Down and the menu key on the focused item; true
    // when the key was used.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    // Presses the item as a click of its main part does (the item's event follows its kind).
    void PressItem(TSkinButton* item);
    // One step up (steps > 0) or down of a track bar or up/down box, and a value set outright, as
    // the keyboard does them: the item's event follows a change.
    void StepItem(TSkinButton* item, int steps);
    void SetItemValue(TSkinButton* item, int value);
    // Whether a button or colour box has a look of its own under the mouse or pressed (a caption
    // or frame has none).
    bool HasActingLook(const TSkinButton& item) const { return looksActive(item); }
    // Items that are the page tabs of a window.
    void SetPageTabs(const QStringList& names);
    // In a modal window whose look this skin is, Esc presses its "Cancel" (else "Close", else
    // "Exit") and Enter its "Ok", from wherever in the window the key comes, while allowed says
    // so (always when not set): a window that takes keys as data turns them off meanwhile.
    void SetDialogKeysAllowed(std::function<bool()> allowed) { dialogKeysAllowed_ = std::move(allowed); }
    // The item Esc (escape true) or Enter presses in a modal window; null when there is none.
    TSkinButton* DialogKeyItem(bool escape) const;
    // Whether the focus mark shows now: a focused item, the image holding the keyboard focus, and
    // the focus moved by a key.
    bool FocusMarkShown() const;
    // Where the focus mark is drawn for the item, in image coordinates.
    SkinRect FocusRect(const TSkinButton& item) const;

    // ---- drawing ----
    void DrawItem(TSkinButton* item);
    void Refresh(bool force);

    // ---- state (read by windows and tests) ----
    const std::vector<std::unique_ptr<TSkinButton>>& items() const { return items_; }
    // The composed picture as the image shows it; made for the call (and not kept) while the
    // skin holds none. It has scale() device pixels per window pixel (its device pixel ratio).
    QImage work() const;
    // Device pixels per window pixel of the work picture: 1, or 2 on every denser screen.
    int scale() const { return scale_; }
    // The window's size in window pixels.
    QSize size() const { return workSize_; }
    // Whether the skin holds its work picture now.
    bool holdsWork() const { return !work_.isNull(); }
    // Whether the skin keeps its work picture for good, hidden or not (see the top of this file).
    bool keepsWorkForGood() const { return keepsForGood_; }
    // Where the skin's layers keep their blocks.
    const SkinBlockPool* blockPool() const { return normalLayer_.pool(); }
    // The Normal picture's colour at (x, y) (0x00BBGGRR); nothing outside the window.
    std::optional<std::uint32_t> NormalPixel(int x, int y) const;
    QWidget* form() const { return form_; }
    SkinImage* image() const { return image_; }
    bool isDragging() const { return dragging_; }
    bool windowDrag() const { return windowDrag_; }
    bool swallowPress() const { return swallowPress_; }
    TSkinButton* capturedItem() const { return capturedItem_; }
    bool hasTransparentColor() const { return hasTransparentColor_; }
    std::uint32_t transparentColor() const { return transparentColor_; }
    const QString& maskFile() const { return maskFile_; }
    std::uint32_t arrowKey(int index) const { return arrowKeys_[index]; }
    const QString& fontName() const { return fontName_; }
    int charset() const { return charset_; }
    bool hoverTimerActive() const;
    // The form's shape set by the last PlaceWindow (empty: rectangular).
    const QRegion& maskRegion() const { return maskRegion_; }

    // Auto-fit layout of one item with a new text; true when the text changed.
    bool LayoutText(TSkinButton* item, const QString& text);
    // TrackBar geometry.
    void PosToThumb(TSkinButton* item);
    bool PointToPos(TSkinButton* item, int x, int y);

private:
    TSkin() = default;
    friend TSkin* LoadSkin(std::unique_ptr<SkinFiles>, QWidget*, SkinImage*, TSkinItemEvent, int, int);
    void load(std::unique_ptr<SkinFiles> files, QWidget* form, SkinImage* image, int left, int top);

    // mouse step pieces
    bool updatePart(TSkinButton& item, TSkinPart& part, bool isMain, int x, int y, bool leftDown,
                    bool active);
    bool updateSubPart(TSkinButton& item, TSkinPart& part, int x, int y, bool leftDown, bool active);
    bool updateItem(TSkinButton& item, int x, int y, bool leftDown, bool active);
    void updateCursor(const TSkinButton* item);
    void decideBalloon(const TSkinButton& item);
    void cancelBalloon();
    // Runs the events of the step; false when the skin was destroyed by a callback.
    bool fireEvents(int x, int y, bool leftDown, bool active);
    bool callItemEvent(TSkinButton* item);
    // callItemEvent for a step that completes an item's action: a ONCE item is drawn disarmed
    // while its callback runs and armed again afterwards. False when the skin was destroyed.
    bool fireItemAction(TSkinButton* item);
    void dragStep(bool leftDown, bool active);
    void hoverTick();
    void restartHoverTimer();
    QPoint cursorPosition() const;
    bool formIsActive() const;

    // keyboard pieces
    void paintFocusMark(QPainter& painter) const;
    bool looksActive(const TSkinButton& item) const;
    void stepTrackBar(TSkinButton* item, int key);
    void stepUDBox(TSkinButton* item, int key);
    void setValueByKey(TSkinButton* item, int value);
    void stepRadio(TSkinButton* item, int key);
    bool fireKeyEvent(TSkinButton* item);
    void focusChanged();
    bool dialogKey(QKeyEvent* event);
    void windowShown();
    void detachDialogKeys();

    // item operations
    void setCheckedItem(TSkinButton* item, bool checked);
    void setTrackPos(TSkinButton* item, int pos);
    void setProgressPos(TSkinButton* item, int pos, bool forceText);
    void setUDBoxValue(TSkinButton* item, int value, const QString& text);
    void drawAndRefresh(TSkinButton* item);

    // The look an item was last drawn in (or, for a picture item, the picture last pasted), in
    // the order of drawing.
    struct DrawnLook {
        std::uint64_t order = 0;
        TSkinButton item;                    // as drawn; its linkItem points at label
        std::unique_ptr<TSkinButton> label;  // the linked label as drawn
        QString fontName;
        QRegion area;                        // the pixels it drew
        bool pasted = false;                 // a picture pasted at pictureAt:
        QImage picture;                      // its pixels (null: the Normal picture's)
        SkinRect pictureAt;
    };
    struct ItemLooks {
        std::unique_ptr<DrawnLook> drawn, pasted;
    };
    // What drawing one look touches: the pixels it sets from the pictures alone (copies, fills),
    // and whether what it draws over what lies below (text, tints, thumbs) stays on those.
    struct LookArea {
        QRegion covered;
        bool onCovered = true;
        bool drew = false;
    };
    DrawnLook& recordLook(const TSkinButton& item, bool pasted, QRegion area);
    // Whether a look of this area may replace the item's last one in a replay.
    bool replaysExactly(const DrawnLook* last, const LookArea& area) const;
    // From now on the work picture is kept (made first from the looks when it is freed).
    void keepWorkForGood(const char* reason, const TSkinButton& item);
    // Whether the work picture is kept: the image can be seen, the skin has no form, or its looks
    // cannot be replayed.
    bool keepsWork() const;
    void makeWork();
    void dropWork();
    // The layers read with the skin's files become the skin's.
    void takeLayers(SkinFiles& files);
    // Reads the pictures again for the scale of the screen the image is on now, when that changed.
    void followScreen();
    void imageShown(bool shown);

    // drawing pieces; with area they also note what they touch, and draw only while the skin
    // holds its picture and is not measuring
    bool drawing() const { return !work_.isNull() && !measuring_; }
    void covers(const QRegion& region);
    void drawsOn(const QRect& rect);
    void paintItem(const TSkinButton& item, LookArea* area = nullptr);
    // The pixels ShowPicture pastes for the item's picture (null: the Normal picture) and where.
    QImage picturePixels(const TSkinButton& item, SkinRect* at) const;
    void pastePixels(const QImage& pixels, const SkinRect& at);
    // How the skin's pictures without "@2x" are scaled (the colour key stays exact).
    DenseScaling pictureScaling() const { return hasTransparentColor_ ? DenseScaling::Keyed : DenseScaling::Smooth; }
    // Pastes source (at the skin's scale) into dest at the item's rectangle.
    void pasteInto(SkinLayer& dest, const TSkinButton& item, const QImage& source, bool sameCoordinates);
    const SkinLayer* stateBitmap(const TSkinButton& item, const TSkinPart& part) const;
    void copyArea(const SkinLayer* source, const SkinRect& rect, int slantLeft = 0, int slantRight = 0);
    void drawItemText(const TSkinButton& item, bool visible, const TSkinTextStyle* style);
    const TSkinTextStyle& currentStyle(const TSkinButton& item) const;
    void drawTrackBar(const TSkinButton& item);
    void drawProgress(const TSkinButton& item);
    void colorBoxPass(const TSkinButton& item);
    void colorMaskPass(const TSkinButton& item, const SkinRect& rect);
    QFont fontFor(const TSkinTextStyle& style) const;
    void updateColorKey();
    void markDirty(const SkinRect& area);

    SkinLayer normalLayer_;
    SkinLayer over_, down_, disable_, hide_, colorMask_;
    TSkinItemEvent onItemEvent_;
    std::array<QImage, kArrowCount> arrows_;       // in window pixels
    std::array<QImage, kArrowCount> denseArrows_;  // at the scale above 1
    std::array<std::uint32_t, kArrowCount> arrowKeys_{};
    QTimer* hoverTimer_ = nullptr;  // owned
    QPointer<QWidget> form_;
    QPointer<SkinImage> image_;
    bool imageSupplied_ = false;
    std::vector<std::unique_ptr<TSkinButton>> items_;
    TSkinButton* capturedItem_ = nullptr;
    QPoint lastMouse_;
    bool dragging_ = false;
    bool dirty_ = false;
    QRect dirtyArea_;  // union of what was drawn since the last refresh
    bool windowDrag_ = true;
    bool swallowPress_ = false;
    QString maskFile_;
    QImage work_;  // null while the skin holds no work picture; at the scale
    QSize workSize_;  // in window pixels
    int scale_ = 1;
    int unreadScale_ = 0;  // the scale whose pictures could not be read, until the scale changes again
    QString folder_, fileName_;  // where the skin was read from
    int maxWidth_ = 0, maxHeight_ = 0;
    std::unordered_map<const TSkinButton*, ItemLooks> looks_;
    std::uint64_t drawOrder_ = 0;
    bool keepsForGood_ = false;
    LookArea* area_ = nullptr;  // what the item being painted touches
    bool measuring_ = false;    // paintItem only notes what it would touch

    bool shapesForm_ = false;  // the window's shape and colour are this skin's
    bool hasTransparentColor_ = false;
    std::uint32_t transparentColor_ = 0;
    QRegion maskRegion_;  // from PlaceWindow; empty = rectangular
    // The mask as read with the skin's files, for the first PlaceWindow with the same key colour.
    std::optional<std::uint32_t> readMaskKey_;
    std::optional<QRegion> readMaskRegion_;
    QRegion appliedMask_;
    QString fontName_;
    int charset_ = 1;
    QPointer<QObject> messageReceiver_;
    QPointer<BalloonHint> balloon_;
    TSkinButton* focusItem_ = nullptr;
    bool focusMarkVisible_ = false;
    bool pressedHere_ = false;  // a press on the image, until its release
    std::function<bool()> dialogKeysAllowed_;
    QObject* dialogKeys_ = nullptr;  // the form's key filter (deleted later with the skin)
    mutable std::unordered_map<const TSkinButton*, bool> looksActive_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
