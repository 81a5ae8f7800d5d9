// The light-sync editor of the editor window: the lighting every device type shares (effect,
// single colour or RGB mode, speed, brightness, colour, user colours and the device types that
// take part). It shares the colour chooser's colour controls; every change goes at once to the
// models through the program's distribution.
#include "dialogs/form_edit.h"

#include "platform/ui/center_edit.h"
#include "platform/ui/colour_panel.h"
#include "shell/control_factories.h"
#include "shell/popup_menus.h"
#include "skin/skin.h"

#include <QMenu>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kTitleText = 182;
constexpr int kSaveText = 83;
constexpr int kCancelText = 82;
// Sizes the text table and bounds every use of the effect as an index: the menu tags 0..3 and the
// fallback in refreshLightSync. A further effect needs its text in kEffectText at the same
// position.
constexpr int kEffectCount = 4;
// Effect names by effect index: "All light", "Breathe", "Colorful cycle", "Light trails".
constexpr int kEffectText[kEffectCount] = {127, 128, 129, 125};
// Index into kEffectText, so it must follow the entry if the table is reordered; refreshLightSync
// takes the colour controls away for this effect.
constexpr int kColorfulCycle = 2;
constexpr int kLevels = 3;  // speed and brightness 0..3
// Skin items count the slots 1..9, the colour arrays 0..8.
constexpr int kUserSlots = 9;

constexpr int kTitleSize = 16;
constexpr int kCaptionSize = 10;
constexpr int kButtonSize = 11;
constexpr std::uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kDisabled = 0x5A5A5A;
constexpr int kCentred = 0, kLeft = -1, kRight = 1;

// Device types by bit of the record's device mask.
constexpr const char* kDeviceIcons[] = {
    "Device Icon Keyboard", "Device Icon Mouse",   "Device Icon MousePad", "Device Icon Headset",
    "Device Icon Speaker",  "Device Icon Chassis", "Device Icon Fan",      "Device Icon Hub"};
// The position in kDeviceIcons is the bit number, so the order of the names is part of the
// record's meaning: the mouse pad at index 2 is bit value 4.
constexpr int kDeviceTypes = int(std::size(kDeviceIcons));

// A text of 0 or more is looked up by index and fixed is not read, which is why it may be null
// there; -1 takes fixed instead.
constexpr struct {
    const char* item;
    int text;  // -1: the fixed text
    const char* fixed;
    int align;
} kCaptions[] = {
    {"Light Effect Caption", 110, nullptr, kLeft},        {"Light Speed Caption", 114, nullptr, kLeft},
    {"Light Speed Slow Caption", 98, nullptr, kLeft},     {"Light Speed Fast Caption", 99, nullptr, kRight},
    {"Light Bright Caption", 111, nullptr, kLeft},        {"Light Bright Off Caption", 112, nullptr, kLeft},
    {"Light Bright Bright Caption", 113, nullptr, kRight}, {"Caption UserDef", 109, nullptr, kLeft},
    {"Caption current color", 115, nullptr, kLeft},       {"Color Preview R Caption", -1, "R:", kLeft},
    {"Color Preview G Caption", -1, "G:", kLeft},         {"Color Preview B Caption", -1, "B:", kLeft},
    {"Led Setup Caption", -1, "", kLeft},                 {"Led RGB Mode Caption", -1, "", kLeft},
    {"Led Single Mode Caption", -1, "", kLeft},
};

QString userSlotItem(int slot) { return QStringLiteral("UserDef%1").arg(slot); }

// The colour controls of the skin, disabled while the device chooses its own colours.
QStringList colourItems()
{
    QStringList names{QStringLiteral("red"),         QStringLiteral("green"),         QStringLiteral("blue"),
                      QStringLiteral("red_caption"), QStringLiteral("green_caption"), QStringLiteral("blue_caption"),
                      QStringLiteral("current color")};
    for (int slot = 1; slot <= kUserSlots; ++slot)
        names << userSlotItem(slot);
    return names;
}

}  // namespace

// Edits a working copy, lightSync_, while the window runs and writes the caller's record only on
// Ok. The models follow the copy live, so a cancel has to be reported to the distribution as well.
int TFormEdit::EditLightSyncRecord(const QString& skinFile, LightSyncImage& record)
{
    // A set loop_ means this window is already running an editor; going on would overwrite the
    // working state that editor still uses.
    if (loop_)
        return kResultCancel;
    // 1. The colour chooser's state in custom mode, from the record.
    if (services_.programSwitching)
        services_.programSwitching(false);
    lightSync_ = record;
    choice_ = ColorChoiceRecord{};
    choice_.customMode = 1;
    choice_.swatchIndex = 0;
    // While the window is open the colour controls work on choice_, not on the record;
    // distributeLightSync and the Ok branch copy the colour back.
    choice_.color.set(lightSync_.record.color.get());
    userColours_ = CustomColours{};
    // Only the integer type changes here, from unsigned to signed 32 bits; the Ok branch casts
    // back, so the colour bits survive the round trip.
    for (int n = 0; n < kUserSlots; ++n)
        userColours_.slotColours[std::size_t(n)] = std::int32_t(lightSync_.record.userColors[std::size_t(n)].get());
    pressedSlot_ = 0;
    previewTarget_ = nullptr;

    // Stays a cancel when the skin cannot be built, and the record is left as it was.
    int result = kResultCancel;
    // 2.
    if (buildSkin(skinFile, [this](TSkinButton* item) { lightSyncItemClicked(item); })) {
        if (services_.setModal)
            services_.setModal(true);
        lightSyncOpen_ = true;
        setWindowTitle(text(kTitleText));
        buildColourControls();
        TSkin* s = skin_;
        s->SetCaptionStyle(QStringLiteral("Caption Title"), text(kTitleText), kLeft, kTitleSize, kWhite, kFontBold);
        s->SetCaptionColors4(QStringLiteral("Ok"), text(kSaveText), kCentred, kButtonSize, kSilver, kWhite, kWhite,
                             kDisabled, 0);
        s->SetCaptionColors4(QStringLiteral("Cancel"), text(kCancelText), kCentred, kButtonSize, kSilver, kWhite,
                             kWhite, kDisabled, 0);
        for (const auto& c : kCaptions)
            s->SetCaptionStyle(QLatin1String(c.item), c.text >= 0 ? text(c.text) : QString::fromUtf8(c.fixed),
                               c.align, kCaptionSize, kSilver, 0);
        s->SetCaptionColors4(QStringLiteral("Light Effect Select"), QString(), kCentred, kButtonSize, kSilver,
                             kWhite, kWhite, kDisabled, 0);
        // The effect menu.
        if (!TntPopupMenuLightSyncEffect) {
            // Made once as a child of the window and kept for later openings. The clear below is
            // therefore needed, or each opening would add the four entries again.
            TntPopupMenuLightSyncEffect = new QMenu(this);
            ApplyPopupMenuStyle(*TntPopupMenuLightSyncEffect);
        }
        TntPopupMenuLightSyncEffect->clear();
        // The effect index is the entry's tag, which the popup's callback gets back and stores as
        // the effect.
        for (int e = 0; e < kEffectCount; ++e)
            AddMenuEntry(TntPopupMenuLightSyncEffect, text(kEffectText[e]), e);
        // The mode radio, the two level bars and the device types.
        s->MakeToggle(QStringList{QStringLiteral("Led RGB Mode"), QStringLiteral("Led Single Mode")}, 0);
        s->MakeTrackBar(QStringLiteral("Light Speed TrackBar"), 0, kLevels, lightSync_.record.speed);
        s->MakeTrackBar(QStringLiteral("Light Bright TrackBar"), 0, kLevels, lightSync_.record.brightness);
        s->SetEnabled(QStringLiteral("Light Bright TrackBar"), true);
        const std::uint32_t mask = lightSync_.record.deviceMask.get();
        for (int j = 0; j < kDeviceTypes; ++j) {
            const QString icon = QLatin1String(kDeviceIcons[j]);
            s->MakeToggle(icon, -1);
            // A type that is not present is disabled and shown unchecked, but its mask bit stays
            // in the record. With present types 3 and mask 5, the keyboard is checked, the mouse
            // is enabled and unchecked, and the mouse pad is disabled and unchecked while its bit
            // 4 is kept.
            const bool present = presentDeviceTypes_ & (1u << j);
            s->SetEnabled(icon, present);
            s->SetChecked(icon, present && (mask & (1u << j)));
        }
        // The colour comes first, because refreshLightSync may blank the colour items again and
        // must have the last word; the later changes keep the same order.
        refreshColour(true, false);
        refreshLightSync();
        s->RedrawItems();
        // Sends the starting state too, before the first change is made.
        distributeLightSync(-1);
        if (lightSyncHooks_.sendTickCount)
            lightSyncHooks_.sendTickCount();
        // Blocks until finish is called; until then all changes arrive through the item, menu and
        // colour handlers.
        result = runModal();
        // 3.
        lightSyncOpen_ = false;
        // The user colours have been edited in userColours_ alone, so they must go into lightSync_
        // before the whole image is copied to the caller.
        if (result == kResultOk) {
            for (int n = 0; n < kUserSlots; ++n)
                lightSync_.record.userColors[std::size_t(n)].set(std::uint32_t(userColours_.slotColours[std::size_t(n)]));
            lightSync_.record.color.set(choice_.color.get());
            record = lightSync_;
        } else if (lightSyncHooks_.distribute) {
            // The caller's record is untouched, but the distribution has already received the live
            // state; it now gets a call without a record.
            lightSyncHooks_.distribute(nullptr, 0, 0, -1);
        }
        userColours_ = {};
        destroyColourControls();
        destroySkin();
        if (services_.setModal)
            services_.setModal(false);
    }
    // Outside the block above, so that switching is turned on again even when no skin could be
    // built.
    if (services_.programSwitching)
        services_.programSwitching(true);
    return result;
}

// typeBit is a device type's bit number when just that type was toggled, and -1 for a change that
// is not tied to one type.
void TFormEdit::distributeLightSync(int typeBit)
{
    // The record's colour may be out of date, since the colour controls change choice_; it has to
    // be brought in before the record goes out.
    lightSync_.record.color.set(choice_.color.get());
    if (lightSyncHooks_.distribute)
        lightSyncHooks_.distribute(&lightSync_.record, 0, 1, typeBit);
}

// Brings the skin items in line with the record, without distributing anything. Callers that
// change a setting change the record first, then refresh, then distribute.
void TFormEdit::refreshLightSync()
{
    TSkin* s = skin_;
    if (!s)
        return;
    const LightSyncRecord& r = lightSync_.record;
    // An effect from outside the table must not index it, so its caption falls back to effect 0;
    // the record keeps its own value.
    const int effect = r.effect < kEffectCount ? r.effect : 0;
    s->SetCaption(QStringLiteral("Light Effect Select"), text(kEffectText[effect]));
    s->SetChecked(r.rgbMode ? QStringLiteral("Led RGB Mode") : QStringLiteral("Led Single Mode"), true);
    s->SetTrackPos(QStringLiteral("Light Speed TrackBar"), r.speed);
    s->SetTrackPos(QStringLiteral("Light Bright TrackBar"), r.brightness);
    // The speed bar is off only for effect 0 outside RGB mode: effect 0 with rgbMode 0 disables
    // it, while effect 1 with rgbMode 0 or effect 0 with rgbMode 1 enables it.
    s->SetEnabled(QStringLiteral("Light Speed TrackBar"), r.rgbMode == 1 || r.effect != 0);
    // In RGB mode and in the colour cycle the device chooses its colours: no colour is shown.
    const bool noColour = r.rgbMode == 1 || r.effect == kColorfulCycle;
    s->SetEnabled(colourItems(), !noColour);
    // This only blanks the colours. Nothing here paints them again when a colour applies, so mode
    // and effect changes call refreshColour beforehand.
    if (noColour) {
        for (int slot = 1; slot <= kUserSlots; ++slot)
            s->SetItemColor(userSlotItem(slot), kColorNone, 0, false);
        s->SetItemColor(QStringLiteral("current color"), kColorNone, 0, false);
    }
    // These controls are widgets of their own, which disabling the skin items by name does not
    // reach. The group can be missing, hence the test.
    if (colourGroup_) {
        for (QWidget* part : {static_cast<QWidget*>(colourGroup_->panel), static_cast<QWidget*>(colourGroup_->trackBar),
                              static_cast<QWidget*>(colourGroup_->red), static_cast<QWidget*>(colourGroup_->green),
                              static_cast<QWidget*>(colourGroup_->blue)})
            part->setEnabled(!noColour);
    }
    s->Refresh(false);
}

// Sorts clicks by item name. Mode and level changes fall through to the shared refresh and
// distribution at the end; the other branches do what they need and return.
void TFormEdit::lightSyncItemClicked(TSkinButton* item)
{
    const QString& name = item->name;
    LightSyncRecord& r = lightSync_.record;
    if (name == QLatin1String("Ok")) {
        finish(kResultOk);
        return;
    }
    if (name == QLatin1String("Cancel") || name == QLatin1String("Exit")) {
        finish(kResultCancel);
        return;
    }
    if (name == QLatin1String("Light Effect Select")) {
        if (services_.popups) {
            // The choice comes through the callback, which has to refresh and distribute itself
            // because the click handler returns without doing so. A tag outside 0..3 changes
            // nothing.
            services_.popups->PopupAtItem(TntPopupMenuLightSyncEffect, skin_, name, false, [this](int tag) {
                if (tag >= 0 && tag < kEffectCount) {
                    lightSync_.record.effect = std::uint8_t(tag);
                    refreshColour(false, false);
                    refreshLightSync();
                    distributeLightSync(-1);
                }
            });
        }
        return;
    }
    if (name == QLatin1String("Led RGB Mode") || name == QLatin1String("Led Single Mode")) {
        // The mode is set from the item's name, not flipped, so a second click on the active
        // button leaves it as it is.
        r.rgbMode = name == QLatin1String("Led RGB Mode") ? 1 : 0;
    } else if (name == QLatin1String("Light Speed TrackBar")) {
        // Clamped before narrowing to eight bits: a position of -1 would otherwise turn into 255
        // instead of 0.
        r.speed = std::uint8_t(std::clamp(item->trackPos, 0, kLevels));
    } else if (name == QLatin1String("Light Bright TrackBar")) {
        r.brightness = std::uint8_t(std::clamp(item->trackPos, 0, kLevels));
    } else {
        for (int j = 0; j < kDeviceTypes; ++j) {
            if (name == QLatin1String(kDeviceIcons[j])) {
                // Flips just this type's bit: mask 5 with j = 2 becomes 5 ^ 4 = 1, and a second
                // click gives 5 again.
                r.deviceMask.set(r.deviceMask.get() ^ (1u << j));
                refreshLightSync();
                distributeLightSync(j);
                return;
            }
        }
        // The colour controls: their own handling, previews included (distributed while open).
        colourItemClicked(item);
        // A colour change can repaint items, so the rule that blanks them in RGB mode and the
        // colour cycle is applied afterwards.
        refreshLightSync();
        return;
    }
    refreshColour(false, false);
    refreshLightSync();
    distributeLightSync(-1);
}
