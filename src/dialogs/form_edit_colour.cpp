// The colour chooser of the editor window: basic colours, a colour field with its value bar, red,
// green and blue as sliders, number boxes and edits, nine user colours kept in a text file, and
// the effect settings a caller may offer (speed, brightness, play time, direction). Every change
// is previewed on the caller's device; a cancel previews the caller's record once more.
#include "dialogs/form_edit.h"

#include "device/class_device.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/colour_panel.h"
#include "shell/control_factories.h"
#include "skin/skin.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

// Only declares the category; the linker needs one matching Q_LOGGING_CATEGORY definition in some
// other source file.
Q_DECLARE_LOGGING_CATEGORY(lcEdit)

namespace {

// Interface texts.
constexpr int kOkText = 80;
// The numbers up to kDirectionText are indices handed to text(), so each must match the entry of
// the interface text table.
constexpr int kCancelText = 82;
constexpr int kBasicColourText = 109;
constexpr int kBrightnessText = 111;
constexpr int kSpeedText = 114;
constexpr int kCustomiseText = 133;
constexpr int kTitleText = 203;
constexpr int kTimeText = 204;
constexpr int kFrequencyText = 205;
constexpr int kSecondText = 206;
constexpr int kTimesText = 207;
constexpr int kDirectionText = 208;

// Slots are numbered 1-9 in item names and in pressedSlot_, but 0-8 in slotColours, hence the slot
// - 1 wherever the array is indexed.
constexpr int kUserSlots = 9;
// Must equal the number of entries in kSwatchColours: three full rows of kSwatchColumns and a last
// row of five, 3 * 8 + 5 = 29.
constexpr int kSwatchCount = 29;
constexpr int kSwatchColumns = 8;
constexpr int kTimerMs = 100;
constexpr int kPlayTimeDigits = 5;
constexpr int kModeGroup = 0;
constexpr int kDirectionGroup = 1;

// Caption look.
constexpr int kTitleSize = 16;
constexpr int kLabelSize = 10;
constexpr int kValueSize = 12;
constexpr std::uint32_t kTitleColour = 0xFFFFFF;
constexpr std::uint32_t kLabelColour = 0xC0C0C0;
constexpr std::uint32_t kEditColour = 0xE0E0E0;
constexpr std::uint32_t kButtonNormal = 0xC0C0C0;
constexpr std::uint32_t kButtonOver = 0xFFFFFF;
constexpr std::uint32_t kButtonDown = 0xFFFFFF;
constexpr std::uint32_t kButtonDisabled = kDisabledCaptionColor;
constexpr std::uint32_t kPanelBack = 0x000000;
constexpr int kCentred = 0;
constexpr int kLeft = -1;
// Where the edits take their background from: a pixel inside the number box they cover.
constexpr int kEditPixelX = 4;
constexpr int kEditPixelY = 4;

// The basic colours (0x00BBGGRR): pure hues, light tints, dark shades, then white to dark grey.
constexpr std::uint32_t kSwatchColours[kSwatchCount] = {
    0x0000FF, 0x0080FF, 0x00FFFF, 0x00FF80, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
    0x8080FF, 0x80C0FF, 0x80FFFF, 0x80FFC0, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF,
    0x000080, 0x004080, 0x008080, 0x008040, 0x008000, 0x808000, 0x800000, 0x800080,
    0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0xFF0080,
};

// In the order SetItemImages is given them: normal, over, down. Used only when the direction is
// vertical.
const char* const kDirectionPictures[] = {"colorEx_choice_UD_normal.bmp", "colorEx_choice_UD_over.bmp",
                                          "colorEx_choice_UD_down.bmp"};

// A colour faded into the window's background, for basic colours that cannot be chosen now.
std::uint32_t faded(std::uint32_t c)
{
    constexpr std::uint32_t kBackground = 0x32;
    // Two parts of the colour to three parts of the background, per component: 255 gives (510 +
    // 150) / 5 = 132 and 0 gives 150 / 5 = 30, so the hues stay recognisable and the result always
    // fits a byte.
    auto mix = [](std::uint32_t v) { return (v * 2 + kBackground * 3) / 5; };
    return MakeColor(mix(ColorRed(c)), mix(ColorGreen(c)), mix(ColorBlue(c)));
}

QString swatchName(int index)
{
    // Row first, then column, both from 0: index 10 is "[1][2]" and the last one, 28, is "[3][4]".
    return QStringLiteral("[%1][%2]").arg(index / kSwatchColumns).arg(index % kSwatchColumns);
}

// The swatch index of an item name "[row][column]", -1 for other names.
int swatchIndex(const QString& name)
{
    for (int i = 0; i < kSwatchCount; ++i)
        if (name == swatchName(i))
            return i;
    // -1 and not 0, because 0 is the valid first swatch; callers have to test for >= 0.
    return -1;
}

QString userSlotName(int slot) { return QStringLiteral("UserDef%1").arg(slot); }

// The user slot 1-9 of an item name, 0 for other names.
int userSlot(const QString& name)
{
    for (int slot = 1; slot <= kUserSlots; ++slot)
        if (name == userSlotName(slot))
            return slot;
    // Slots start at 1, so 0 can mean "no slot" and the result can be tested directly as a
    // condition.
    return 0;
}

// One colour component: its track bar, number box and edit, and its place in 0x00BBGGRR.
struct Component {
    // The three names must match items of the skin file; the shift is 0, 8 or 16 and selects the
    // byte of the component.
    const char* trackBar;
    const char* numberBox;
    const char* edit;
    int shift;
};
// The order red, green, blue is relied on: refreshColour, buildColourControls and
// colourEditChanged pair these entries by index with the edits of the colour group.
constexpr Component kComponents[3] = {
    {"red", "red_caption", "red_edit", 0},
    {"green", "green_caption", "green_edit", 8},
    {"blue", "blue_caption", "blue_edit", 16},
};

QString name(const char* text) { return QString::fromLatin1(text); }

}  // namespace

// Any slot outside 1-9 reads as empty, so the 0 that stands for "nothing pressed" needs no check
// of its own.
std::int32_t TFormEdit::userColour(int slot) const
{
    return slot >= 1 && slot <= kUserSlots ? userColours_.slotColours[std::size_t(slot - 1)] : kEmptyColourSlot;
}

// Works on choice_, a copy of the caller's record, so the record stays untouched until Ok. The
// calls between building the skin and runModal depend on their order: the controls take their
// ranges from choice_, the slot buttons need the skin, and refreshColour fills the controls just
// made.
int TFormEdit::OpenColorChooser(TClassDevice* previewTarget, const QString& skinFile,
                                ColorChoiceRecord& record, const QString& colourFile)
{
    if (loop_)
        return kResultCancel;  // the window is modal: calls do not nest

    // 1. The state and the user colours.
    choice_ = record;
    previewTarget_ = previewTarget;
    userColours_ = ReadCustomColours(colourFile.toStdU16String());
    pressedSlot_ = 0;

    // 2. The skin and its controls.
    if (!buildSkin(skinFile, [this](TSkinButton* item) { colourItemClicked(item); })) {
        // Nothing but the state has been set up at this point and setModal(true) has not been
        // called, so returning here keeps the program's count of modal windows balanced.
        previewTarget_ = nullptr;
        return kResultCancel;
    }
    if (services_.setModal)
        services_.setModal(true);
    buildColourControls();

    // 3. The slot that holds the colour.
    int slot = 0;
    // With "no colour" chosen the ninth slot is the pressed one whatever the record's colour is.
    // Otherwise the first slot with exactly this colour is pressed, so of two equal slots the
    // lower number wins, and none is pressed when no slot matches.
    if (extraSlotNone()) {
        slot = kUserSlots;
    } else {
        // In extra-slot mode the ninth slot means "no colour", so a colour the file holds for it
        // must not count as a match.
        const int last = choice_.extraSlotMode ? kUserSlots - 1 : kUserSlots;
        for (int n = 1; n <= last && !slot; ++n)
            if (userColour(n) == std::int32_t(choice_.color.get()))
                slot = n;
    }
    pressUserSlot(slot);
    updateAppendToUser();

    // 4.
    refreshColour(true, true);
    // The device shows the starting colour before the user has touched anything.
    previewColour(choice_);
    const int result = runModal();

    // 5.
    if (result == kResultOk) {
        // A failed write is only logged: the choice still counts as Ok and reaches the caller,
        // while the changed user colours are lost with userColours_ below.
        if (!WriteCustomColours(colourFile.toStdU16String(), userColours_))
            qCWarning(lcEdit) << "the user colours cannot be saved to" << colourFile;
        record = choice_;
    } else {
        // Puts the device back to what the caller had, since every change was previewed on it.
        // Changes to the user colours are dropped simply by not writing the file.
        previewColour(record);
    }
    userColours_ = {};
    // The controls were placed on items of the skin, so they go first and the skin after them.
    destroyColourControls();
    destroySkin();
    previewTarget_ = nullptr;
    if (services_.setModal)
        services_.setModal(false);
    return result;
}

// Turns the named items of the skin into working controls and lays the run-time controls over
// them. Needs skin_ and a filled choice_, from which ranges, positions and enabled states are
// read. It does not put text into the edits or colours into the boxes; a refreshColour must
// follow.
void TFormEdit::buildColourControls()
{
    TSkin* s = skin_;
    s->SetCaptionStyle(QStringLiteral("Caption Title"), text(kTitleText), kLeft, kTitleSize, kTitleColour, kFontBold);
    for (const auto& [item, index] : {std::pair{"Ok", kOkText}, std::pair{"Cancel", kCancelText}})
        s->SetCaptionColors4(name(item), text(index), kCentred, kLabelSize + 1, kButtonNormal, kButtonOver,
                             kButtonDown, kButtonDisabled, 0);

    // Mode radio and basic colours.
    s->MakeToggle(QStringList{QStringLiteral("standard color"), QStringLiteral("custom color")}, kModeGroup);
    for (const auto& [item, index] : {std::pair{"standard color", kBasicColourText}, std::pair{"custom color", kCustomiseText}})
        s->SetCaptionColors4(name(item), text(index), kLeft, kLabelSize, kLabelColour, kButtonOver, kButtonOver,
                             kButtonDisabled, 0);
    for (int i = 0; i < kSwatchCount; ++i)
        s->MakeColorBox(swatchName(i), false);
    for (int slot = 1; slot <= kUserSlots; ++slot)
        s->MakeColorBox(userSlotName(slot), false);
    s->MakeColorBox(QStringLiteral("current color"), false);
    s->SetCaptionStyle(QStringLiteral("rgb_edit"), QString(), kCentred, kValueSize, kTitleColour, kFontBold);

    // Red, green and blue.
    for (const Component& c : kComponents) {
        // Takes one byte out of 0x00BBGGRR: for 0x0080FF the shifts 0, 8 and 16 give red 255,
        // green 128 and blue 0.
        const int value = int(choice_.color.get() >> c.shift) & 0xFF;
        s->MakeTrackBar(name(c.trackBar), 0, 255, value);
        s->MakeUDBox(name(c.numberBox), 0, 255, value, true, QString());
        s->SetCaptionColors4(name(c.numberBox), QString::number(value), kCentred, kLabelSize, kEditColour,
                             kEditColour, kEditColour, kButtonDisabled, 0);
        s->SetTextColor(name(c.edit), kEditColour, false);
        s->SetCaptionStyle(name(c.edit), QString(), kCentred, kLabelSize, kEditColour, 0);
    }

    // Effect settings.
    s->SetCaptionStyle(QStringLiteral("Light Speed Caption"), text(kSpeedText), kLeft, kLabelSize, kLabelColour, 0);
    s->MakeTrackBar(QStringLiteral("Light Speed TrackBar"), choice_.speedMin.get(), choice_.speedMax.get(),
                    choice_.speed.get());
    s->SetEnabled(QStringLiteral("Light Speed TrackBar"), choice_.speedEnabled);
    s->SetCaptionStyle(QStringLiteral("Light Bright Caption"), text(kBrightnessText), kLeft, kLabelSize, kLabelColour, 0);
    s->MakeTrackBar(QStringLiteral("Light Bright TrackBar"), choice_.brightnessMin.get(),
                    choice_.brightnessMax.get(), choice_.brightness.get());
    s->SetEnabled(QStringLiteral("Light Bright TrackBar"), choice_.brightnessEnabled);

    // The value is labelled as a number of times only when play time is both enabled and a count;
    // a disabled one gets the time and second texts even if playTimeIsCount is set.
    const bool counts = choice_.playTimeEnabled && choice_.playTimeIsCount;
    s->SetCaptionStyle(QStringLiteral("Play Time Caption"), text(counts ? kFrequencyText : kTimeText), kLeft,
                       kLabelSize, kLabelColour, 0);
    s->SetCaptionStyle(QStringLiteral("Play Time Caption1"), text(counts ? kTimesText : kSecondText), kLeft,
                       kLabelSize, kLabelColour, 0);
    s->MakeUDBox(QStringLiteral("Play Time UpDownBox"), choice_.playTimeMin.get(), choice_.playTimeMax.get(),
                 choice_.playTime.get(), true, QString());
    s->SetCaptionColors4(QStringLiteral("Play Time UpDownBox"), QString::number(choice_.playTime.get()), kCentred,
                         kLabelSize, kEditColour, kEditColour, kEditColour, kButtonDisabled, 0);
    s->SetEnabled(QStringLiteral("Play Time UpDownBox"), choice_.playTimeEnabled);
    s->SetTextColor(QStringLiteral("Play Time Edit"), kEditColour, false);
    s->SetCaptionStyle(QStringLiteral("Play Time Edit"), QString(), kCentred, kLabelSize, kEditColour, 0);

    s->SetCaptionStyle(QStringLiteral("Direction Caption"), text(kDirectionText), kLeft, kLabelSize, kLabelColour, 0);
    s->MakeToggle(QStringList{QStringLiteral("Direction Left"), QStringLiteral("Direction Right")}, kDirectionGroup);
    if (choice_.directionShown && choice_.directionVertical)
        s->SetItemImages(QStringLiteral("Direction Area"), services_.skinsFolder, name(kDirectionPictures[0]),
                         name(kDirectionPictures[1]), name(kDirectionPictures[2]), QString(), false);
    s->SetEnabled(QStringList{QStringLiteral("Direction Left"), QStringLiteral("Direction Right")},
                  choice_.directionShown);
    // The area is the buttons' frame: it must not catch the clicks meant for them.
    s->SetEnabled(QStringLiteral("Direction Area"), false);
    s->RedrawItems();  // the track bars and number boxes as made

    // The run-time controls: colour field, its bar and the three edits; the play-time edit; the
    // timer that previews typed values.
    ControlFactories* controls = services_.controls;
    // Without the factories the chooser still runs on the skin's own track bars and number boxes.
    // colourGroup_, playTimeEdit_ and timerLightSync_ then stay null, which is why the other
    // methods test them before use.
    if (!controls)
        return;
    // colourGroup_ is filled by the call. Panel and edits report through separate callbacks
    // because they are handled differently: a panel change waits for the timer, a typed value
    // normally goes through the track bar of its component.
    if (controls->NewColourPanel(colourGroup_, [this](ColourPanelGroup*, std::uint32_t c) { panelColourChanged(c); },
                                 this, [this](ColourPanelGroup*, CenterEdit* edit) { colourEditChanged(edit); })) {
        controls->PlaceControlOnItem(s, QStringLiteral("color_select"), colourGroup_->panel, false, kColorNone, kPanelBack);
        controls->PlaceControlOnItem(s, QStringLiteral("color_select_bar"), colourGroup_->trackBar, false, kColorNone,
                                     kPanelBack);
        CenterEdit* edits[3] = {colourGroup_->red, colourGroup_->green, colourGroup_->blue};
        for (int i = 0; i < 3; ++i)
            controls->PlaceControlOnItemPixel(s, name(kComponents[i].edit), edits[i], false, kEditPixelX, kEditPixelY);
    }
    if (controls->NewNumericEdit(playTimeEdit_, false, this, [this](CenterEdit* edit) { playTimeEditChanged(edit); },
                                 kPlayTimeDigits)) {
        controls->PlaceControlOnItemPixel(s, QStringLiteral("Play Time Edit"), playTimeEdit_, false, kEditPixelX,
                                          kEditPixelY);
        playTimeEdit_->setEnabled(choice_.playTimeEnabled);
    }
    controls->NewTimer(timerLightSync_, kTimerMs, this, [this](QTimer*) { lightSyncTimerFired(); }, false);
}

// Leaves all three pointers null, so it may be called when some or none of the controls were made,
// and a later buildColourControls starts afresh. The timer goes first so that it cannot fire while
// the edits it reads are being deleted.
void TFormEdit::destroyColourControls()
{
    if (timerLightSync_) {
        timerLightSync_->stop();
        delete timerLightSync_;
        timerLightSync_ = nullptr;
    }
    delete playTimeEdit_;
    playTimeEdit_ = nullptr;
    if (colourGroup_) {
        // The group belongs to the factories and leaves their table with its panel.
        QWidget* parts[] = {colourGroup_->red, colourGroup_->green, colourGroup_->blue, colourGroup_->trackBar,
                            colourGroup_->panel};
        // The part pointers are copied and the member cleared before anything is deleted: the
        // group itself goes away with its panel, so it must not be read after that, and the panel
        // is deleted last.
        colourGroup_ = nullptr;
        for (QWidget* part : parts)
            delete part;
    }
}

// Copies choice_ to the screen and never changes it or previews it, so callers update choice_
// first and preview on their own. Pass updatePanel false when the change came from the colour
// field itself, and updateMode true only when the mode or the swatch may have changed.
void TFormEdit::refreshColour(bool updatePanel, bool updateMode)
{
    TSkin* s = skin_;
    if (!s)
        return;
    const std::uint32_t colour = choice_.color.get();
    const bool none = extraSlotNone();
    const bool custom = choice_.customMode != 0;

    // Setting the text of an edit can call its change handler, which would take the program's own
    // update for typing and feed it back into choice_. The flag must cover every setText below.
    suppressEdits_ = true;
    CenterEdit* edits[3] = {};
    if (colourGroup_) {
        edits[0] = colourGroup_->red;
        edits[1] = colourGroup_->green;
        edits[2] = colourGroup_->blue;
    }
    for (int i = 0; i < 3; ++i) {
        const Component& c = kComponents[i];
        const int value = int(colour >> c.shift) & 0xFF;
        s->SetTrackPos(name(c.trackBar), value);
        s->SetUDBoxValue(name(c.numberBox), value, QString());
        // Track bars and number boxes follow the custom mode, while the edits below stay usable in
        // either mode unless "no colour" is chosen.
        s->SetEnabled(name(c.trackBar), custom);
        s->SetEnabled(name(c.numberBox), custom);
        if (edits[i]) {
            // Text that already shows the value is left alone, so the edit the user is typing in
            // is not rewritten at every key.
            if (edits[i]->text() != QString::number(value))
                edits[i]->setText(QString::number(value));
            edits[i]->setEnabled(!none);
        }
    }
    if (playTimeEdit_ && playTimeEdit_->text() != QString::number(choice_.playTime.get()))
        playTimeEdit_->setText(QString::number(choice_.playTime.get()));
    suppressEdits_ = false;

    // The record keeps red in the low byte, but the caption shows the usual RRGGBB order, so the
    // bytes are swapped: 0x0080FF is shown as FF8000. Six digits with leading zeros keep dark
    // colours at full length.
    const int rgb = int(ColorRed(colour) << 16 | ColorGreen(colour) << 8 | ColorBlue(colour));
    s->SetCaption(QStringLiteral("rgb_edit"), QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper());
    s->SetItemColor(QStringLiteral("current color"), none ? kColorNone : colour, 0, false);
    if (colourGroup_) {
        colourGroup_->panel->setEnabled(!none);
        colourGroup_->trackBar->setEnabled(!none);
        if (updatePanel)
            colourGroup_->panel->setColour(colour);
    }
    for (int slot = 1; slot <= kUserSlots; ++slot) {
        const std::int32_t c = userColour(slot);
        // In extra-slot mode the ninth slot is drawn without a colour even if the file holds one
        // for it.
        const bool noColour = c == kEmptyColourSlot || (choice_.extraSlotMode && slot == kUserSlots);
        s->SetItemColor(userSlotName(slot), noColour ? kColorNone : std::uint32_t(c), 0, false);
    }
    if (updateMode) {
        s->SetChecked(QStringLiteral("standard color"), !custom);
        s->SetChecked(QStringLiteral("custom color"), custom);
        // Swatches are live only in standard mode; in custom mode they are faded and disabled, but
        // the last chosen one stays checked.
        for (int i = 0; i < kSwatchCount; ++i) {
            s->SetChecked(swatchName(i), i == choice_.swatchIndex);
            s->SetEnabled(swatchName(i), !custom);
            s->SetItemColor(swatchName(i), custom ? faded(kSwatchColours[i]) : kSwatchColours[i], 0, false);
        }
    }
    if (!lightSyncOpen_)  // the light-sync editor enables its speed bar by its own rule
        s->SetEnabled(QStringLiteral("Light Speed TrackBar"), choice_.speedEnabled || none);
    // The meaning of direction depends on the axis: "Direction Right" stands for 1 when vertical
    // and for 0 when horizontal. colourItemClicked stores it by the same rule, and the two must be
    // changed together.
    const bool rightDown = choice_.directionVertical ? choice_.direction == 1 : choice_.direction == 0;
    s->SetChecked(rightDown ? QStringLiteral("Direction Right") : QStringLiteral("Direction Left"), true);
    s->Refresh(false);
}

void TFormEdit::previewColour(const ColorChoiceRecord& record)
{
    // The light-sync editor previews by distributing its record with the colour chosen.
    if (lightSyncOpen_)
        distributeLightSync(-1);
    else if (previewTarget_)
        previewTarget_->PreviewColor(&record);
}

// Replaces one byte and keeps the other two: with 0x0080FF, shift 8 and value 64 the mask is
// 0x00FF00 and the result 0x0040FF. Masking the value keeps it from spilling into the neighbouring
// component.
void TFormEdit::setColourComponent(int shift, int value)
{
    const std::uint32_t mask = 0xFFu << shift;
    choice_.color.set((choice_.color.get() & ~mask) | (std::uint32_t(value & 0xFF) << shift));
    refreshColour(true, false);
    previewColour(choice_);
}

// The single entry for clicks and value changes of the skin's items, chosen by item name. Each
// branch writes to choice_ first, then refreshes what depends on it, then previews. Names that
// match nothing fall through to the colour components and are otherwise ignored.
void TFormEdit::colourItemClicked(TSkinButton* item)
{
    const QString& n = item->name;
    if (n == QLatin1String("Ok")) {
        finish(kResultOk);
    } else if (n == QLatin1String("Cancel") || n == QLatin1String("Exit")) {
        finish(kResultCancel);
    } else if (n == QLatin1String("standard color") || n == QLatin1String("custom color")) {
        // Only the mode changes, not the colour, so there is nothing to preview.
        choice_.customMode = n == QLatin1String("custom color") ? 1 : 0;
        refreshColour(false, true);
    } else if (const int swatch = swatchIndex(n); swatch >= 0) {
        // The swatch becomes the colour too, so that Ok hands the caller what the user sees.
        choice_.swatchIndex = std::uint8_t(swatch);
        // Compared before the colour is overwritten; clicking the swatch already in use refreshes
        // the window but sends nothing to the device.
        const bool changed = choice_.color.get() != kSwatchColours[swatch];
        choice_.color.set(kSwatchColours[swatch]);
        refreshColour(true, true);
        if (changed)
            previewColour(choice_);
    } else if (const int slot = userSlot(n)) {
        userSlotClicked(slot);
    } else if (n == QLatin1String("AppendToUser")) {
        appendToUser();
    } else if (n == QLatin1String("Play Time UpDownBox")) {
        choice_.playTime.set(item->udValue);
        refreshColour(false, false);
        previewColour(choice_);
    } else if (n == QLatin1String("Direction Right") || n == QLatin1String("Direction Left")) {
        const bool right = n == QLatin1String("Direction Right");
        // Horizontal: right gives 0 and left 1. Vertical: right gives 1 and left 0. This is the
        // inverse of the test in refreshColour.
        choice_.direction = std::uint8_t((!choice_.directionVertical) != right);
        refreshColour(false, false);
        previewColour(choice_);
    } else if (n == QLatin1String("Light Speed TrackBar")) {
        // The bar already stands at its new position and no other item shows the speed, so no
        // refresh is needed; the same holds for the brightness.
        choice_.speed.set(item->trackPos);
        previewColour(choice_);
    } else if (n == QLatin1String("Light Bright TrackBar")) {
        choice_.brightness.set(item->trackPos);
        previewColour(choice_);
    } else {
        for (const Component& c : kComponents) {
            if (n == QLatin1String(c.trackBar))
                setColourComponent(c.shift, item->trackPos);
            else if (n == QLatin1String(c.numberBox))
                setColourComponent(c.shift, item->udValue);
        }
    }
}

// Checks one slot and unchecks the others; 0 unchecks all. Needs a built skin. Follow it with
// updateAppendToUser where the button's state may change, since that reads pressedSlot_.
void TFormEdit::pressUserSlot(int slot)
{
    pressedSlot_ = slot;
    for (int n = 1; n <= kUserSlots; ++n)
        skin_->SetChecked(userSlotName(n), n == slot);
}

void TFormEdit::updateAppendToUser()
{
    bool anyEmpty = false;
    for (int n = 1; n <= kUserSlots; ++n)
        anyEmpty = anyEmpty || userColour(n) == kEmptyColourSlot;
    // Storing needs a target, either the pressed slot or an empty one, and a colour to store,
    // which "no colour" is not.
    const bool enabled = !extraSlotNone() && (pressedSlot_ != 0 || anyEmpty);
    skin_->SetEnabled(QStringLiteral("AppendToUser"), enabled);
}

void TFormEdit::userSlotClicked(int slot)
{
    const bool extraSlot = choice_.extraSlotMode && slot == kUserSlots;
    // With Ctrl held the click writes to the slot instead of reading from it. The chosen colour
    // and the pressed slot stay as they are, so nothing is previewed.
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) {
        // Store the current colour into the slot; the slot for "no colour" takes none.
        if (extraSlot)
            return;
        userColours_.slotColours[std::size_t(slot - 1)] = std::int32_t(choice_.color.get());
        refreshColour(false, false);
        return;
    }
    // Choosing an ordinary slot also ends "no colour". This has to come before the calls below,
    // because updateAppendToUser and refreshColour both ask extraSlotNone.
    if (choice_.extraSlotMode)
        choice_.extraSlotChosen = extraSlot ? 1 : 0;
    pressUserSlot(slot);
    updateAppendToUser();
    const std::int32_t c = userColour(slot);
    // An empty slot is marked by a negative value, which must not get into the colour; black is
    // taken instead.
    choice_.color.set(c == kEmptyColourSlot ? 0 : std::uint32_t(c));
    refreshColour(true, false);
    previewColour(choice_);
}

// Stores the current colour in the pressed slot, overwriting it, or else in the first empty one.
// That slot then becomes the pressed one, so appending again replaces the same slot rather than
// filling the next.
void TFormEdit::appendToUser()
{
    int slot = pressedSlot_;
    if (!slot) {
        const int last = choice_.extraSlotMode ? kUserSlots - 1 : kUserSlots;
        for (int n = 1; n <= last && !slot; ++n)
            if (userColour(n) == kEmptyColourSlot)
                slot = n;
        // No slot is pressed and none is free, so the button is switched off and no stored colour
        // is overwritten.
        if (!slot) {
            skin_->SetEnabled(QStringLiteral("AppendToUser"), false);
            return;
        }
        pressUserSlot(slot);
    }
    // The ninth slot can still be the pressed one here, and in extra-slot mode it must not receive
    // a colour.
    if (choice_.extraSlotMode && slot == kUserSlots)
        return;
    userColours_.slotColours[std::size_t(slot - 1)] = std::int32_t(choice_.color.get());
    refreshColour(false, false);
}

std::uint32_t TFormEdit::colourFromEdits() const
{
    // Without edits the current colour is returned, so callers can assign the result to choice_
    // unconditionally. An empty edit counts as 0, as toInt gives 0 for text that is no number.
    if (!colourGroup_)
        return choice_.color.get();
    return MakeColor(std::uint32_t(colourGroup_->red->text().toInt()), std::uint32_t(colourGroup_->green->text().toInt()),
                     std::uint32_t(colourGroup_->blue->text().toInt()));
}

void TFormEdit::colourEditChanged(CenterEdit* edit)
{
    // The factories have already limited the text to 0-255; only typing counts.
    if (suppressEdits_ || !edit->hasFocus() || !skin_ || !colourGroup_)
        return;
    const int index = edit == colourGroup_->red ? 0 : edit == colourGroup_->green ? 1 : 2;
    const Component& c = kComponents[index];
    // Normally the typed value is put on the track bar and the bar's own handling carries it into
    // choice_, so typing and dragging share one path through setColourComponent. The lines after
    // this block serve only skins whose item is missing or is not a track bar.
    if (TSkinButton* bar = skin_->FindItem(name(c.trackBar)); bar && bar->kind == TSkinItemKind::TrackBar) {
        skin_->SetTrackPos(name(c.trackBar), edit->text().toInt());
        skin_->FireItem(name(c.trackBar));
        return;
    }
    choice_.color.set(colourFromEdits());
    refreshColour(true, false);
    previewColour(choice_);
    // Starting a running QTimer restarts it, so the timer's preview comes once typing has paused
    // for kTimerMs.
    if (timerLightSync_)
        timerLightSync_->start();
}

void TFormEdit::playTimeEditChanged(CenterEdit* edit)
{
    if (suppressEdits_ || !edit->hasFocus() || !skin_)
        return;
    const int low = choice_.playTimeMin.get(), high = choice_.playTimeMax.get();
    bool number = false;
    int value = edit->text().toInt(&number);
    // Text that is empty or no number becomes the lower limit. With limits 1 and 10, "50" becomes
    // 10 and an empty box 1. The inner max matters because std::clamp is undefined when the upper
    // limit lies below the lower one.
    value = std::clamp(number ? value : low, low, std::max(low, high));
    if (edit->text() != QString::number(value)) {
        // Correcting the text would call this method again while the edit still has the focus; the
        // flag stops that second run.
        suppressEdits_ = true;
        edit->setText(QString::number(value));
        suppressEdits_ = false;
    }
    skin_->SetUDBoxValue(QStringLiteral("Play Time UpDownBox"), value, QString());
    // choice_ is not written here: the value reaches it from the number box, through the branch
    // for this item in colourItemClicked.
    skin_->FireItem(QStringLiteral("Play Time UpDownBox"));
}

void TFormEdit::panelColourChanged(std::uint32_t colour)
{
    // The colour field counts only in custom mode. Ignoring the colour already chosen also ends
    // the round trip if the field reports a colour that refreshColour has just given it.
    if (!choice_.customMode || colour == choice_.color.get())
        return;
    choice_.color.set(colour);
    // The refresh must come before the timer fires, because lightSyncTimerFired reads the colour
    // back from the edits. The field itself is not moved, as the user may still be dragging in it.
    refreshColour(false, false);
    // No preview here: a drag produces many changes, and restarting the timer each time sends the
    // device one colour after the drag pauses.
    if (timerLightSync_)
        timerLightSync_->start();
}

void TFormEdit::lightSyncTimerFired()
{
    // Stopped first, so that one start gives one preview and not a repeated one every kTimerMs.
    if (timerLightSync_)
        timerLightSync_->stop();
    choice_.color.set(colourFromEdits());
    previewColour(choice_);
}
