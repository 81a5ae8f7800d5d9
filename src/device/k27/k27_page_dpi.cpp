// The K27's DPI page: one row of controls per DPI stage, in the set that matches the stage count
// the mouse reports (5, 6 or 8), with number boxes for typed values when the mouse reports a
// maximum DPI step.
#include "device/device_host.h"
#include "device/k27/class_device_qtxk27.h"
#include "device/k27/k27_backlight.h"
#include "device/k27/k27_dpi.h"
#include "device/k27/k27_pages.h"
#include "platform/ui/center_edit.h"
#include "shell/control_factories.h"
#include "shell/form1.h"
#include "skin/skin.h"

#include <QLoggingCategory>

#include <algorithm>

// Builds the controls of the DPI stages, shows the set that fits the mouse and turns clicks and
// typed numbers into settings. Set-up prepares all three sets hidden, a rebuild picks one and
// records its size in shownStageCount, and a refresh copies the stage records into that set. User
// input goes the other way: a handler changes a record or the active stage and then refreshes, so
// the controls follow the stored values. The refreshing counter is raised while code sets
// controls, and the handlers return early while Refreshing() holds.
Q_DECLARE_LOGGING_CATEGORY(lcK27Pages)

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kOffColour = 0x323232, kDisabledText = kDisabledCaptionColor;
constexpr int kStageCounts[] = {5, 6, 8};
constexpr int kModeGroupBase = 10;  // radio groups: Mode items 15/16/18, Edit items 25/26/28
constexpr int kEditGroupBase = 20;

const QString kRangeCaption = QStringLiteral("DPI Range Caption");
const QString kDpiArea = QStringLiteral("DpiArea");

// The "DpiArea" pictures: by stage count, without and with a maximum step.
QString areaPictures(int count, bool maxStep)
{
    // A count other than 6 or 8 takes the five-stage pictures. Count 6 with a maximum step gives
    // "QTX-K27/Dpi1-1Area", to which RebuildDpiPage adds endings such as "_normal.bmp".
    const char* base = count == 6 ? (maxStep ? "Dpi1-1Area" : "Dpi1Area")
                       : count == 8 ? (maxStep ? "Dpi2-1Area" : "Dpi2Area")
                                    : (maxStep ? "Dpi-1Area" : "DpiArea");
    return QStringLiteral("QTX-K27/") + QLatin1String(base);
}

// Six items per stage, so 30, 36 or 48 names, which lets a set be shown or hidden in one call.
QStringList allItems(int count)
{
    QStringList names;
    for (int s = 0; s < count; ++s) {
        const DpiStageItems i = K27Pages::StageItems(count, s);
        names << i.mode << i.enable << i.colour << i.track << i.edit << i.udBox;
    }
    return names;
}

// Which control of the visible set an item is: its stage, or -1.
struct StageHit {
    // When stage is -1 the kind still reads Mode, so test the stage before using the kind.
    int stage = -1;
    enum Kind { Mode, Enable, Colour, Track, Edit, UDBox } kind = Mode;
};

// Searches one set only. The three sets share no names, so an item of a hidden set gives no hit.
StageHit findStage(int count, const QString& name)
{
    for (int s = 0; s < count; ++s) {
        const DpiStageItems i = K27Pages::StageItems(count, s);
        // The order must match the Kind enumerators, because the index is cast to Kind: index 3 is
        // both the track bar's name and Track.
        const QString* names[] = {&i.mode, &i.enable, &i.colour, &i.track, &i.edit, &i.udBox};
        for (int k = 0; k < 6; ++k)
            if (*names[k] == name)
                return {s, StageHit::Kind(k)};
    }
    return {};
}

std::uint32_t stageColour(const DpiStageRecord& record)
{
    return ColourOf(record.red, record.green, record.blue);
}

}  // namespace

// Builds the item names of one stage from its zero-based index. The set number and the stage
// number change places between items: for count 6, stage 2 gives "DPI1-3 Mode" but "DPI3-1 Edit".
DpiStageItems K27Pages::StageItems(int count, int stage)
{
    const int n = stage + 1;
    // Leaves edit and udBox empty, since their names follow another pattern; each branch below
    // fills them in.
    auto row = [n](const char* prefix) {
        DpiStageItems i;
        i.mode = QStringLiteral("%1%2 Mode").arg(QLatin1String(prefix)).arg(n);
        i.enable = QStringLiteral("%1%2 Enable").arg(QLatin1String(prefix)).arg(n);
        i.colour = QStringLiteral("%1%2 Color").arg(QLatin1String(prefix)).arg(n);
        i.track = QStringLiteral("%1%2 TrackBar").arg(QLatin1String(prefix)).arg(n);
        return i;
    };
    DpiStageItems items;
    if (count == 6) {
        items = row("DPI1-");
        items.edit = QStringLiteral("DPI%1-1 Edit").arg(n);
        items.udBox = QStringLiteral("DPI%1-1 UDBox").arg(n);
    } else if (count == 8) {
        items = row("DPI2-");
        items.edit = QStringLiteral("DPI%1-2 Edit").arg(n);
        items.udBox = QStringLiteral("DPI%1-2 UDBox").arg(n);
    } else {
        items = row("DPI");
        items.edit = QStringLiteral("DPI%1 Edit").arg(n);
        items.udBox = QStringLiteral("DPI%1 UDBox").arg(n);
    }
    return items;
}

int K27Pages::VisibleStageCount() const
{
    return shownStageCount;
}

// Prepares every set in advance, so a change of stage count later only needs a rebuild. The ranges
// of 0 to count - 1 are provisional; RebuildDpiPage replaces them with the range from the device
// limits.
void K27Pages::SetUpDpiPage(TSkin* page)
{
    page->SetCaptionStyle(kRangeCaption, QString(), -1, 12, kSilver, 0);
    page->SetVisible(kRangeCaption, false);
    // The area only carries the pictures of the set shown; it takes no clicks.
    page->SetEnabled(kDpiArea, false);
    for (int count : kStageCounts) {
        QStringList modes, edits;
        for (int s = 0; s < count; ++s) {
            const DpiStageItems i = StageItems(count, s);
            modes << i.mode;
            edits << i.edit;
            page->SetCaptionColors4(i.mode, QString(), 0, 11, kSilver, kWhite, kWhite, kDisabledText, kFontBold);
            page->SetCaptionColors4(i.edit, QString(), 0, 11, kSilver, kWhite, kWhite, kDisabledText, kFontBold);
            page->MakeToggle(i.enable, -1);
            page->MakeColorBox(i.colour, false);
            page->MakeTrackBar(i.track, 0, count - 1, 0);
            page->MakeUDBox(i.udBox, 0, count - 1, 0, false, QString());
        }
        // Each set has its own two groups, for example 16 and 26 for six stages, so checking a
        // stage in one set does not involve the items of another.
        page->MakeToggle(modes, kModeGroupBase + count);
        page->MakeToggle(edits, kEditGroupBase + count);
        page->SetVisible(allItems(count), false);
    }
}

// Captions all three sets, including the hidden ones, so switching sets needs no new texts. Stage
// index 0 is shown as number 1.
void K27Pages::UpdateDpiTexts()
{
    TSkin* page = Page(kK27DpiPage);
    if (!page)
        return;
    page->SetCaption(QStringLiteral("Page Caption"), Text(241));
    for (int count : kStageCounts)
        for (int s = 0; s < count; ++s)
            page->SetCaption(StageItems(count, s).mode, Text(241) + QLatin1Char(' ') + QString::number(s + 1));
}

void K27Pages::RebuildDpiPage()
{
    TSkin* page = Page(kK27DpiPage);
    if (!page)
        return;
    const DpiLimits limits = Limits();
    // Any other count, 0 included, falls back to the five-stage set.
    const int count = limits.stageCount == 6 || limits.stageCount == 8 ? limits.stageCount : 5;
    const bool maxStep = limits.maxStep > 0;
    // There must be no return between here and the matching decrement, or the page would go on
    // ignoring input.
    ++refreshing;
    // 1.
    for (const QPointer<CenterEdit>& edit : dpiEditGuards)
        if (edit)
            edit->hide();
    for (int c : kStageCounts)
        page->SetVisible(allItems(c), false);
    page->SetVisible(kRangeCaption, false);
    // 2. The area is drawn again even when its pictures stay: hiding the other sets drew on it.
    const QString folder = Host() ? QString::fromStdU16String(Host()->skinsFolder) : QString();
    const QString pictures = areaPictures(count, maxStep);
    page->SetItemImages(kDpiArea, folder, pictures + QStringLiteral("_normal.bmp"), pictures + QStringLiteral("_over.bmp"),
                        pictures + QStringLiteral("_down.bmp"), pictures + QStringLiteral("_disable.bmp"), false);
    page->RedrawItems(kDpiArea);
    // 3.
    shownStageCount = count;
    // The range depends on the limits and not on the stage count, so both controls are made again
    // for positions 0 to last. They start at 0 until the refresh at the end sets the stored
    // positions.
    const int last = DpiTrackMaximum(limits);
    for (int s = 0; s < count; ++s) {
        const DpiStageItems i = StageItems(count, s);
        page->MakeTrackBar(i.track, 0, last, 0);
        page->MakeUDBox(i.udBox, 0, last, 0, false, QString());
    }
    page->SetVisible(allItems(count), true);
    // 4.
    if (maxStep) {
        PlaceDpiEdits();
        // The range starts at one unit and ends at maxStep units. With a unit of 50, a maxStep of
        // 100 would read "DPI = (50 ~ 5000) / 50".
        page->SetCaption(kRangeCaption, QStringLiteral("DPI = (%1 ~ %2) / %3")
                                            .arg(kDpiUnit).arg(limits.maxStep * kDpiUnit).arg(kDpiUnit));
        page->SetVisible(kRangeCaption, true);
    }
    --refreshing;
    // 5.
    RefreshDpiPage(true);
}

// Lays the number boxes over the Edit fields of the shown set. Every refresh calls it, so boxes
// that could not be placed while the page was not requested are placed later.
void K27Pages::PlaceDpiEdits()
{
    TSkin* page = Page(kK27DpiPage);
    if (!page || !mainForm || model.dpiMaxStep <= 0 || !PageIsRequested(kK27DpiPage))
        return;
    const int edits = std::min(shownStageCount, kK27DpiEdits);
    for (int s = 0; s < edits; ++s) {
        CenterEdit* edit = DpiEdit(s);
        // A visible box is left alone, so a refresh does not move it during typing. Qt also
        // reports a box as not visible while its parent is hidden, and then it is placed again.
        if (!edit || edit->isVisible())
            continue;
        const QString item = StageItems(shownStageCount, s).edit;
        const TSkinButton* button = page->FindItem(item);
        if (!button)
            continue;
        // The box covers the whole field, on the field's own colour (read from the picture).
        mainForm->Controls().PlaceControlOnItemPixel(page, item, edit, false, button->main.width() / 2,
                                                     button->main.height() / 2);
        // The item's rectangle is relative to the page picture, so it is shifted by the picture's
        // position. The inset leaves one pixel free on each side: a 60 x 20 field gets a 58 x 18
        // box.
        const QRect field = button->main.rect().toQRect().translated(page->image()->pos());
        edit->setGeometry(field.adjusted(1, 1, -1, -1));
    }
}

// Pass withEdits as false while the user is typing: the boxes' text and the value Escape restores
// then stay as they are.
void K27Pages::RefreshDpiPage(bool withEdits)
{
    TSkin* page = Page(kK27DpiPage);
    if (!page || shownStageCount == 0)
        return;
    // Comes before the loop, which checks whether each box is visible.
    PlaceDpiEdits();
    SettingsBlock& settings = Settings();
    const DpiLimits limits = Limits();
    const int active = settings.activeDpiStage;
    ++refreshing;
    for (int s = 0; s < shownStageCount; ++s) {
        const DpiStageItems i = StageItems(shownStageCount, s);
        // Stages beyond the settings block's five records have no place to be kept: shown off.
        const bool stored = s < static_cast<int>(SettingsBlock::kStageRecords);
        DpiStageRecord* record = stored ? &settings.dpiStage[static_cast<std::size_t>(s)] : nullptr;
        const bool isActive = s == active;
        // The active stage counts as on even when its stored flag is 0; the flag itself is not
        // changed.
        const bool on = record && (record->enabled != 0 || isActive);
        int dpi = 0;
        int position = 0;
        if (record) {
            // This refresh also writes: the normalised code replaces the stored one before the DPI
            // and the position are worked out from it.
            if (shownStageCount == 5)
                record->dpiCode = NormalisedFiveStageCode(record->dpiCode);
            dpi = DpiOfCode(record->dpiCode, limits);
            position = TrackPositionOfCode(record->dpiCode, limits);
        }
        CenterEdit* edit = s < kK27DpiEdits ? DpiEdit(s) : nullptr;
        const bool editShown = edit && edit->isVisible();

        page->SetCaption(i.edit, dpi < 1 ? QStringLiteral("---") : QString::number(dpi));
        page->SetChecked(i.mode, isActive);
        page->SetChecked(i.edit, isActive);
        page->SetEnabled(QStringList{i.mode, i.colour, i.track, i.udBox}, on);
        // A visible number box takes the field's place, so the field under it is disabled; the
        // Mode item can still activate the stage.
        page->SetEnabled(i.edit, on && !editShown);
        page->SetChecked(i.enable, on);
        // The active stage's switch is locked, so it cannot be turned off.
        page->SetEnabled(i.enable, record && !isActive);
        page->SetChecked(i.colour, isActive);
        // The record may be null here, but on is true only when there is one.
        page->SetItemColor(i.colour, on ? stageColour(*record) : kOffColour, 255, false);
        page->SetTrackPos(i.track, position);
        page->SetUDBoxValue(i.udBox, position, QString());
        if (edit) {
            edit->setEnabled(on);
            // Typing changes the record at once, so the code in force at the last full refresh is
            // kept for DpiEditKey to restore.
            if (withEdits) {
                edit->setText(dpi < 1 ? QStringLiteral("---") : QString::number(dpi));
                if (record)
                    dpiEditOrigin[static_cast<std::size_t>(s)] = record->dpiCode;
            }
        }
    }
    page->Refresh(false);
    --refreshing;
}

void K27Pages::DpiPageEvent(TSkinButton* item)
{
    TSkin* page = Page(kK27DpiPage);
    if (!item || !page || Refreshing())
        return;
    const StageHit hit = findStage(shownStageCount, item->name);
    // Stages without a record stop here, before the index reaches the array.
    if (hit.stage < 0 || hit.stage >= static_cast<int>(SettingsBlock::kStageRecords))
        return;
    SettingsBlock& settings = Settings();
    DpiStageRecord& record = settings.dpiStage[static_cast<std::size_t>(hit.stage)];
    const DpiLimits limits = Limits();
    switch (hit.kind) {
    case StageHit::Mode:
    case StageHit::Edit:
        qCDebug(lcK27Pages) << "DPI page: stage" << hit.stage + 1 << "active";
        settings.activeDpiStage = static_cast<std::uint8_t>(hit.stage);
        RefreshDpiPage(true);
        ScheduleLiveSettings();
        break;
    case StageHit::Enable:
        // For the active stage nothing is stored, and the refresh sets its switch back to on.
        if (hit.stage != settings.activeDpiStage)
            record.enabled = page->IsChecked(item->name) ? 1 : 0;
        RefreshDpiPage(true);
        break;
    case StageHit::Track:
    case StageHit::UDBox: {
        // Both controls share one scale, so one conversion serves both, and the refresh moves the
        // other control to the same position.
        const int position = hit.kind == StageHit::Track ? item->trackPos : item->udValue;
        record.dpiCode = CodeOfTrackPosition(position, limits);
        RefreshDpiPage(true);
        qCDebug(lcK27Pages).noquote() << QStringLiteral(" [ Dorvel ] %1").arg(record.dpiCode);
        break;
    }
    case StageHit::Colour: {
        std::uint32_t colour = stageColour(record);
        // The variable carries the current colour in and the chosen one out; the record changes
        // only when the call returns true.
        if (mainForm && mainForm->Controls().ChooseColour(colour, hit.stage, nullptr)) {
            record.red = ColourComponent(colour, 0);
            record.green = ColourComponent(colour, 1);
            record.blue = ColourComponent(colour, 2);
            RefreshDpiPage(true);
            ScheduleLiveSettings();
        } else {
            RefreshDpiPage(true);  // the colour box keeps its checked look only for the active stage
        }
        break;
    }
    }
}

// Stores a typed value as it changes. The Refreshing() test keeps text set by a refresh from being
// taken for typing.
void K27Pages::DpiEditChanged(int stage, CenterEdit* edit)
{
    if (Refreshing() || !model.dpiTableValid || model.dpiMaxStep <= 0 || !Page(kK27DpiPage) || !edit)
        return;
    if (stage < 0 || stage >= std::min(shownStageCount, kK27DpiEdits))
        return;
    bool ok = false;
    int typed = edit->text().toInt(&ok);
    // Text that is not a whole number, such as an empty box, is passed on as -1.
    if (!ok)
        typed = -1;
    DpiStageRecord& record = Settings().dpiStage[static_cast<std::size_t>(stage)];
    const std::uint8_t code = CodeForTypedDpi(typed, Limits());
    // The refresh leaves the boxes alone, so the text being typed is not rewritten.
    if (code != record.dpiCode) {
        record.dpiCode = code;
        RefreshDpiPage(false);
    }
}

// Returns true when the key was used. Escape puts back the code kept at the last full refresh.
// Return and Enter rewrite the box from the stored code, which also becomes the new value for
// Escape.
bool K27Pages::DpiEditKey(int stage, int key)
{
    if (stage < 0 || stage >= std::min(shownStageCount, kK27DpiEdits) || !Page(kK27DpiPage))
        return false;
    if (key == Qt::Key_Escape) {
        Settings().dpiStage[static_cast<std::size_t>(stage)].dpiCode = dpiEditOrigin[static_cast<std::size_t>(stage)];
        RefreshDpiPage(true);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        RefreshDpiPage(true);
        return true;
    }
    return false;
}
