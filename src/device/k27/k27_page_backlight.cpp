// The K27's backlight page: on/off, effect, brightness, speed and the colour of the edited
// profile's lighting. Every change reaches the mouse as a live settings report 200 ms later.
#include "device/k27/class_device_qtxk27.h"
#include "device/k27/k27_backlight.h"
#include "device/k27/k27_pages.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/colour_panel.h"
#include "shell/control_factories.h"
#include "shell/form1.h"
#include "shell/popup_menus.h"
#include "skin/skin.h"

#include <QMenu>

#include <iterator>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kGrey = 0x808080, kDark = kDisabledCaptionColor,
                        kDisabledText = kDisabledCaptionColor;

const QString kOn = QStringLiteral("Backlight Effect ON");
const QString kEffect = QStringLiteral("Backlight Effect");
const QString kBrightTrack = QStringLiteral("Light Bright TrackBar");
const QString kSpeedTrack = QStringLiteral("Light Speed TrackBar");
const QString kPreview = QStringLiteral("Color Preview");
const QString kPanel = QStringLiteral("Color Select Panel");
const QString kBar = QStringLiteral("Color Select Panel1");

constexpr int kBrightnessSteps = 3;  // track 0-2
constexpr int kSpeedSteps = 4;       // track 0-3, reversed

// Headings and the controls they stand over (white when the control is enabled).
struct Heading {
    const char* item;
    int text;
    const char* control;
};
// "Basic Color1" stands for the whole colour group, as all nine colour buttons are enabled and
// disabled together.
constexpr Heading kHeadings[] = {
    {"Backlight Effect Caption", 110, "Backlight Effect ON"},
    {"Brightness Caption", 111, "Light Bright TrackBar"},
    {"Speed Caption", 114, "Light Speed TrackBar"},
    {"Basic Color Caption", 203, "Basic Color1"},
    {"Color Preview Caption", 115, "Basic Color1"},
};
// Grey end labels of the two tracks.
struct EndLabel {
    const char* item;
    int text;
    int align;
};
constexpr EndLabel kEndLabels[] = {
    {"Brightness Dark Caption", 112, -1},
    {"Brightness Light Caption", 113, 1},
    {"Speed Slow Caption", 98, -1},
    {"Speed Fast Caption", 99, 1},
};

// Maps a colour index to its item name: 0 gives "Basic Color1", 7 gives "Basic Color8" and 8 gives
// "Basic ColorMulti".
QString colourButton(int c)
{
    return c < kBasicColourCount ? QStringLiteral("Basic Color%1").arg(c + 1) : QStringLiteral("Basic ColorMulti");
}

// The position in this list is the colour index stored in the profile. BacklightPageEvent relies
// on that when it turns a clicked name back into an index, so the order must stay.
QStringList colourButtons()
{
    QStringList names;
    for (int c = 0; c <= kMultiColourIndex; ++c)
        names << colourButton(c);
    return names;
}

// Red, green, blue: the up/down box, its caption and the placeholder of its number box.
const char* const kComponentBoxes[] = {"Color Preview R", "Color Preview G", "Color Preview B"};
const char* const kComponentCaptions[] = {"Color Preview R Caption", "Color Preview G Caption",
                                          "Color Preview B Caption"};
const char* const kComponentEdits[] = {"Color Preview Edit R", "Color Preview Edit G", "Color Preview Edit B"};
const char* const kComponentLetters[] = {"R:", "G:", "B:"};

int componentOfBox(const QString& name)
{
    for (int i = 0; i < 3; ++i)
        if (name == QLatin1String(kComponentBoxes[i]))
            return i;
    return -1;
}

// Unpacks the profile's stored colours into the plain array of eight that BacklightControlsFor and
// ColourIndexFor take. It is a copy: changes to a colour must go to the profile itself.
void basicColoursOf(const ProfileRecord& profile, std::uint32_t (&basic)[kBasicColourCount])
{
    for (int i = 0; i < kBasicColourCount; ++i)
        basic[i] = profile.basicColours[static_cast<std::size_t>(i)].get();
}

}  // namespace

// Gives the items their kind, range and style once. Captions that depend on the language stay
// empty here and are filled by UpdateBacklightTexts; values and enabled states come from
// RefreshBacklightPage.
void K27Pages::SetUpBacklightPage(TSkin* page)
{
    for (const Heading& h : kHeadings)
        page->SetCaptionStyle(QLatin1String(h.item), QString(), -1, 12, kWhite, kFontBold);
    for (const EndLabel& l : kEndLabels)
        page->SetCaptionStyle(QLatin1String(l.item), QString(), l.align, 10, kGrey, 0);
    page->MakeToggle(kOn, -1);
    page->SetCaptionColors4(kOn, QString(), -1, 12, kWhite, kWhite, kWhite, kDisabledText, kFontBold);
    page->SetCaptionColors4(kEffect, QString(), 0, 11, kSilver, kWhite, kWhite, kDisabledText, kFontBold);
    page->MakeTrackBar(kBrightTrack, 0, kBrightnessSteps - 1, kBrightnessSteps - 1);
    page->MakeTrackBar(kSpeedTrack, 0, kSpeedSteps - 1, kSpeedSteps - 1, true);
    for (const QString& name : colourButtons()) {
        page->MakeToggle(name, -1);
        page->MakeColorBox(name, false);
    }
    page->MakeColorBox(kPreview, false);
    // The preview only displays a colour and takes no clicks.
    page->SetEnabled(kPreview, false);
    for (int i = 0; i < 3; ++i) {
        page->SetCaptionStyle(QLatin1String(kComponentCaptions[i]), QLatin1String(kComponentLetters[i]), 1, 10,
                              kSilver, kFontBold);
        page->MakeUDBox(QLatin1String(kComponentBoxes[i]), 0, 255, 0, false, QString());
        // The edit and panel items mark where PlaceColourControls puts the real widgets, so they
        // are disabled as skin items.
        page->SetEnabled(QLatin1String(kComponentEdits[i]), false);
    }
    page->SetEnabled(QStringList{kPanel, kBar}, false);
}

void K27Pages::UpdateBacklightTexts()
{
    TSkin* page = Page(kK27BacklightPage);
    if (!page)
        return;
    page->SetCaption(QStringLiteral("Page Caption"), Text(88));
    for (const Heading& h : kHeadings)
        page->SetCaption(QLatin1String(h.item), Text(h.text));
    for (const EndLabel& l : kEndLabels)
        page->SetCaption(QLatin1String(l.item), Text(l.text));
    page->SetCaption(kOn, Text(110));
    // The effect name depends on the language and on the profile, which is why
    // RefreshBacklightPage sets it as well.
    page->SetCaption(kEffect, Text(LightEffectTextId(Settings().lightEffect & kLightEffectMask)));
}

// Redraws the whole page from the edited profile and changes nothing in that profile. With
// movePanel false the colour panel keeps its position, which ColourPanelChanged needs because the
// panel is then the source of the change.
void K27Pages::RefreshBacklightPage(bool movePanel)
{
    TSkin* page = Page(kK27BacklightPage);
    if (!page)
        return;
    ProfileRecord& profile = Edited();
    const SettingsBlock& settings = profile.settings;
    std::uint32_t basic[kBasicColourCount];
    basicColoursOf(profile, basic);
    const int index = profile.colourIndex.get();
    const BacklightControls c = BacklightControlsFor(settings.lightOn != 0, settings.lightEffect, index, basic);
    // While this counter is raised, BacklightPageEvent, ColourEditChanged and ColourPanelChanged
    // return at once, so values set here are not taken for user input. Each increment needs its
    // decrement, or the page would stop reacting.
    ++refreshing;
    // 1.-4.
    page->SetChecked(kOn, settings.lightOn != 0);
    page->SetCaption(kEffect, Text(LightEffectTextId(settings.lightEffect & kLightEffectMask)));
    page->SetEnabled(kEffect, c.effect);
    page->SetTrackPos(kBrightTrack, settings.brightness);
    page->SetEnabled(kBrightTrack, c.effect);
    page->SetTrackPos(kSpeedTrack, settings.lightSpeed);
    page->SetEnabled(kSpeedTrack, c.speed);
    // 5.
    const QStringList buttons = colourButtons();
    for (int b = 0; b <= kMultiColourIndex; ++b) {
        const QString& name = buttons[b];
        page->SetEnabled(name, c.colours);
        page->SetChecked(name, c.colours && b == index);
        // The multi-colour button (8) has no entry in basic. It takes this branch only when
        // colours are off, where kColorNone is used and basic is not read; otherwise it gets the
        // spectrum.
        if (b < kBasicColourCount || !c.colours)
            page->SetItemColor(name, c.colours ? basic[b] : kColorNone, 255, false);
        else
            page->SetSpectrum(name, true);
    }
    // 6.
    if (c.spectrum) {
        page->SetSpectrum(kPreview, true);
    } else {
        page->SetItemColor(kPreview, c.current, 255, false);
    }
    // 7.
    for (int i = 0; i < 3; ++i) {
        // Component 0 is red: 0x00204060 gives 96, 64 and 32 for red, green and blue. Without a
        // single colour to show, all three boxes read 0.
        const std::uint8_t value = c.current == kNoColour ? 0 : ColourComponent(c.current, i);
        page->SetEnabled(QLatin1String(kComponentCaptions[i]), c.components);
        page->SetEnabled(QLatin1String(kComponentBoxes[i]), c.components);
        page->SetUDBoxValue(QLatin1String(kComponentBoxes[i]), value, QString());
    }
    if (colourGroup && colourPanelGuard) {
        CenterEdit* edits[] = {colourGroup->red, colourGroup->green, colourGroup->blue};
        // setText can report a change just as typing does; the flag makes ColourEditChanged ignore
        // it.
        settingColourEdits = true;
        for (int i = 0; i < 3; ++i) {
            edits[i]->setEnabled(c.components);
            edits[i]->setText(QString::number(c.current == kNoColour ? 0 : ColourComponent(c.current, i)));
        }
        settingColourEdits = false;
        if (movePanel && c.current != kNoColour)
            colourGroup->panel->setColour(c.current);
    }
    // The headings follow the enabled state of their controls, so this must come after all
    // SetEnabled calls above.
    for (const Heading& h : kHeadings)
        page->SetTextColor(QLatin1String(h.item), page->IsEnabled(QLatin1String(h.control)) ? kWhite : kDark, false);
    page->RedrawItems();
    --refreshing;
    // 8.
    if (PageIsRequested(kK27BacklightPage))
        PlaceColourControls(c.components);
}

// Shows or hides the real widgets that lie over the skin items: the colour panel, its bar and the
// three number boxes. It does nothing until page, main window and colour controls all exist.
void K27Pages::PlaceColourControls(bool show)
{
    TSkin* page = Page(kK27BacklightPage);
    if (!page || !mainForm || !colourGroup || !colourPanelGuard)
        return;
    struct Placement {
        QWidget* control;
        const char* item;
    };
    const Placement placements[] = {
        {colourGroup->panel, "Color Select Panel"},   {colourGroup->trackBar, "Color Select Panel1"},
        {colourGroup->red, "Color Preview Edit R"},   {colourGroup->green, "Color Preview Edit G"},
        {colourGroup->blue, "Color Preview Edit B"},
    };
    for (const Placement& p : placements) {
        if (!show) {
            // Widgets already visible are left where they are, so a refresh during a drag or while
            // typing does not place them again.
            p.control->hide();
        } else if (!p.control->isVisible()) {
            const TSkinButton* item = page->FindItem(QLatin1String(p.item));
            if (!item)
                continue;
            mainForm->Controls().PlaceControlOnItemPixel(page, QLatin1String(p.item), p.control, false,
                                                         item->main.width() / 2, item->main.height() / 2);
            // The number boxes also take the size of their item, less one pixel on each side so
            // that its frame stays visible. The item's rectangle is relative to the page image,
            // hence the shift by the image's position.
            if (qobject_cast<CenterEdit*>(p.control))
                p.control->setGeometry(item->main.rect().toQRect().translated(page->image()->pos()).adjusted(1, 1, -1, -1));
        }
    }
}

// Derives the selected colour button from the lighting colour in the settings. A colour that is
// not among the basic ones overwrites the first of them, so that it has a button to be shown on.
// Unlike the event handlers, this schedules no report to the mouse.
void K27Pages::SyncColourIndex()
{
    ProfileRecord& profile = Edited();
    std::uint32_t basic[kBasicColourCount];
    basicColoursOf(profile, basic);
    const std::array<std::uint8_t, 3>& rgb = profile.settings.lightColour;
    const std::uint32_t colour = ColourOf(rgb[0], rgb[1], rgb[2]);
    bool replaceFirst = false;
    const int index = ColourIndexFor(colour, (profile.settings.lightEffect & kLightMultiColour) != 0, basic,
                                     &replaceFirst);
    if (replaceFirst)
        profile.basicColours[0].set(colour);
    profile.colourIndex.set(index);
    RefreshBacklightPage(true);
}

// Changes one part (0 red, 1 green, 2 blue) of the selected basic colour and passes the result on
// to the settings, the page and the mouse. The up/down boxes and the number boxes both end here.
void K27Pages::SetColourComponent(int component, int value)
{
    ProfileRecord& profile = Edited();
    const int index = profile.colourIndex.get();
    // In multi-colour the index is 8 and there is no single colour to edit.
    if (index < 0 || index >= kBasicColourCount || component < 0 || component > 2)
        return;
    const std::uint32_t old = profile.basicColours[static_cast<std::size_t>(index)].get();
    const int shift = 8 * component;
    // Only the chosen byte is replaced: 0x00102030 with component 1 set to 0x80 becomes
    // 0x00108030. Values outside 0-255 are clamped first, as they would otherwise spill into the
    // neighbouring bytes.
    const std::uint32_t colour = (old & ~(0xFFu << shift)) | (std::uint32_t(std::clamp(value, 0, 255)) << shift);
    if (colour == old)
        return;
    if (colourGroup && colourPanelGuard) {
        // The panel is moved under the counter so that ColourPanelChanged does not treat the new
        // position as a choice by the user.
        ++refreshing;
        colourGroup->panel->setColour(colour);
        --refreshing;
    }
    profile.basicColours[static_cast<std::size_t>(index)].set(colour);
    // The palette entry and the lighting colour are changed together; if they differed,
    // SyncColourIndex would no longer find the colour under its button.
    profile.settings.lightColour = {ColourComponent(colour, 0), ColourComponent(colour, 1), ColourComponent(colour, 2)};
    RefreshBacklightPage(true);
    ScheduleLiveSettings();
}

// Applies a user action on a skin item to the edited profile. Actions that affect which controls
// are available also refresh the page, and each applied change schedules the live report.
void K27Pages::BacklightPageEvent(TSkinButton* item)
{
    TSkin* page = Page(kK27BacklightPage);
    if (!item || !page || Refreshing())
        return;
    ProfileRecord& profile = Edited();
    SettingsBlock& settings = profile.settings;
    const QString& name = item->name;
    const int button = colourButtons().indexOf(name);
    if (button >= 0) {
        profile.colourIndex.set(button);
        // Multi-colour only sets bit 7; the last single colour stays in lightColour.
        if (button == kMultiColourIndex) {
            settings.lightEffect |= kLightMultiColour;
        } else {
            // Clearing bit 7 keeps the effect: 0x81 becomes 0x01.
            settings.lightEffect &= static_cast<std::uint8_t>(~kLightMultiColour);
            const std::uint32_t colour = profile.basicColours[static_cast<std::size_t>(button)].get();
            settings.lightColour = {ColourComponent(colour, 0), ColourComponent(colour, 1), ColourComponent(colour, 2)};
        }
        RefreshBacklightPage(true);
        ScheduleLiveSettings();
    } else if (name == kOn) {
        settings.lightOn = page->IsChecked(kOn) ? 1 : 0;
        RefreshBacklightPage(true);
        ScheduleLiveSettings();
    } else if (name == kEffect) {
        if (!mainForm || !effectMenuGuard)
            return;
        // The callback fetches the settings again instead of keeping the reference from above, so
        // the choice goes to the profile being edited at that moment.
        mainForm->Popups().PopupAtItem(effectMenu, page, kEffect, false, [this](int effect) {
            if (effect < 0 || effect >= kLightEffectCount)
                return;
            SettingsBlock& s = Settings();
            // The multi-colour bit survives a change of effect: 0x81 with effect 4 chosen becomes
            // 0x84.
            s.lightEffect = static_cast<std::uint8_t>((s.lightEffect & kLightMultiColour) | effect);
            RefreshBacklightPage(true);
            ScheduleLiveSettings();
        });
    } else if (name == kBrightTrack) {
        // No refresh is needed, as neither brightness nor speed decides which controls are
        // enabled.
        settings.brightness = static_cast<std::uint8_t>(item->trackPos);
        ScheduleLiveSettings();
    } else if (name == kSpeedTrack) {
        settings.lightSpeed = static_cast<std::uint8_t>(item->trackPos);
        ScheduleLiveSettings();
    } else if (const int component = componentOfBox(name); component >= 0) {
        SetColourComponent(component, item->udValue);
    }
}

// Takes over what is typed into one of the three number boxes. The matching up/down box is updated
// first, then SetColourComponent does the rest.
void K27Pages::ColourEditChanged(CenterEdit* edit)
{
    if (settingColourEdits || Refreshing() || !edit || !edit->isEnabled() || !colourGroup)
        return;
    const CenterEdit* edits[] = {colourGroup->red, colourGroup->green, colourGroup->blue};
    const int component = int(std::find(std::begin(edits), std::end(edits), edit) - std::begin(edits));
    // An edit that is not one of the three gives position 3 and is ignored.
    if (component > 2)
        return;
    bool ok = false;
    // Text that is not a number, such as an emptied box, counts as 0.
    int value = edit->text().toInt(&ok);
    if (!ok)
        value = 0;
    if (TSkin* page = Page(kK27BacklightPage)) {
        ++refreshing;
        page->SetUDBoxValue(QLatin1String(kComponentBoxes[component]), value, QString());
        --refreshing;
    }
    SetColourComponent(component, value);
}

// Takes a colour picked on the panel into the selected basic colour. An unchanged colour stops
// here, so it causes neither a redraw nor a report.
void K27Pages::ColourPanelChanged(std::uint32_t colour)
{
    if (Refreshing())
        return;
    ProfileRecord& profile = Edited();
    const int index = profile.colourIndex.get();
    if (index < 0 || index >= kBasicColourCount)
        return;
    if (colour == profile.basicColours[static_cast<std::size_t>(index)].get())
        return;
    profile.basicColours[static_cast<std::size_t>(index)].set(colour);
    profile.settings.lightColour = {ColourComponent(colour, 0), ColourComponent(colour, 1), ColourComponent(colour, 2)};
    // The panel already shows this colour, and moving it now would interfere with the user's own
    // movement.
    RefreshBacklightPage(false);
    ScheduleLiveSettings();
}
