// The K27's performance page: the report rate and the desktop pointer settings of the edited
// profile. Its values take effect on Apply; it schedules no live settings report.
#include "device/k27/class_device_qtxk27.h"
#include "device/k27/k27_pages.h"
#include "device/k27/k27_pointer.h"
#include "skin/skin.h"

#include <iterator>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kDark = kDisabledCaptionColor;

const QString kClickTrack = QStringLiteral("Click TrackBar");
const QString kSpeedTrack = QStringLiteral("Cursor Speed TrackBar");
const QString kAcceleration = QStringLiteral("Cursor Acceleration");
const QString kRateTrack = QStringLiteral("Report Rate TrackBar");

// The rate captions by track position: 125, 250, 500, 1000 Hz.
constexpr const char* kRateCaptions[] = {"Report Rate 125 Caption", "Report Rate 250 Caption",
                                         "Report Rate 500 Caption", "Report Rate 1000 Caption"};
// Must stay parallel to kRateCaptions, as set-up reads both with the same index: position 2 is the
// 500 caption.
constexpr const char* kRateTexts[] = {"125", "250", "500", "1000"};
constexpr int kRatePositions = int(std::size(kRateCaptions));

// Labels (12 pt): headings white and bold, the track ends silver.
struct Caption {
    const char* item;
    // Number handed to Text() to fetch the caption in UpdatePerformanceTexts.
    int text;
    bool heading;
};
constexpr Caption kCaptions[] = {
    {"Double Click Caption", 243, true},      {"Click Fast Caption", 99, false},
    {"Click Slow Caption", 98, false},        {"Cursor Speed Caption", 244, true},
    {"Cursor Speed Fast Caption", 99, false}, {"Cursor Speed Slow Caption", 98, false},
    {"Report Rate Caption", 250, true},
};

// Gives the track position that belongs to a rate caption, or -1 for another item, which the event
// handler then ignores.
int rateCaptionIndex(const QString& name)
{
    for (int i = 0; i < kRatePositions; ++i)
        if (name == QLatin1String(kRateCaptions[i]))
            return i;
    return -1;
}

// The "fast" captions sit at the right end of their tracks.
int captionAlign(const char* item)
{
    const QString name = QLatin1String(item);
    return name.contains(QLatin1String("Fast")) ? 1 : -1;
}

}  // namespace

void K27Pages::SetUpPerformancePage(TSkin* page)
{
    for (const Caption& c : kCaptions)
        page->SetCaptionStyle(QLatin1String(c.item), QString(), c.heading ? -1 : captionAlign(c.item), 12,
                              c.heading ? kWhite : kSilver, c.heading ? kFontBold : 0u);
    // These ranges are the scales the position conversions work with: 0 to 10 for the double
    // click, -5 to 5 for the cursor speed and 0 to 3 for the rate. Change a range only together
    // with its conversions.
    page->MakeTrackBar(kClickTrack, 0, 10, 0, true);
    page->MakeTrackBar(kSpeedTrack, -5, 5, 0);
    page->MakeToggle(kAcceleration, -1);
    page->SetCaptionColors4(kAcceleration, QString(), -1, 12, kWhite, kWhite, kWhite, kDark, kFontBold);
    page->MakeTrackBar(kRateTrack, 0, kRatePositions - 1, 0);
    QStringList rates;
    for (int i = 0; i < kRatePositions; ++i) {
        rates << QLatin1String(kRateCaptions[i]);
        page->SetCaptionColors4(rates.back(), QLatin1String(kRateTexts[i]), 0, 11, kSilver, kWhite, kWhite, kDark,
                                kFontBold);
    }
    // One radio group for the four captions, so a single rate is checked at a time.
    page->MakeToggle(rates, 1);
}

// Set-up leaves these captions empty, so they have no text until this runs. The rate numbers are
// the same in every language and are not touched.
void K27Pages::UpdatePerformanceTexts()
{
    TSkin* page = Page(kK27PerformancePage);
    if (!page)
        return;
    page->SetCaption(QStringLiteral("Page Caption"), Text(model.GetPageCaptionTextId(kK27PerformancePage)));
    for (const Caption& c : kCaptions)
        page->SetCaption(QLatin1String(c.item), Text(c.text));
    page->SetCaption(kAcceleration, Text(245));
}

void K27Pages::PerformancePageEvent(TSkinButton* item)
{
    TSkin* page = Page(kK27PerformancePage);
    if (!item || !page || Refreshing())
        return;
    ProfileRecord& profile = Edited();
    const QString& name = item->name;
    if (name == kClickTrack) {
        profile.doubleClickTime.set(DoubleClickTimeFromPosition(item->trackPos));
    } else if (name == kSpeedTrack) {
        profile.cursorSpeed.set(CursorSpeedFromPosition(item->trackPos));
    } else if (name == kAcceleration) {
        profile.pointerAcceleration = page->IsChecked(name) ? 1 : 0;
    } else if (name == kRateTrack) {
        Settings().reportRateCode = static_cast<std::uint8_t>(ReportRateCodeFromPosition(item->trackPos));
        // The position is used directly as an index, so it relies on the track's range of 0 to 3.
        page->SetChecked(QLatin1String(kRateCaptions[item->trackPos]), true);
    } else if (const int position = rateCaptionIndex(name); position >= 0) {
        // A click on "Report Rate 500 Caption" gives position 2, which is stored as a code and
        // then shown on the track.
        Settings().reportRateCode = static_cast<std::uint8_t>(ReportRateCodeFromPosition(position));
        page->SetTrackPos(kRateTrack, position);
    }
}

// The DPI page and the colour index are refreshed even when this page does not exist.
void K27Pages::RefreshReportRate()
{
    if (TSkin* page = Page(kK27PerformancePage)) {
        ++refreshing;
        // The result must lie between 0 and 3, because it also picks the caption to check.
        const int position = PositionFromReportRateCode(Settings().reportRateCode);
        page->SetTrackPos(kRateTrack, position);
        page->SetChecked(QLatin1String(kRateCaptions[position]), true);
        --refreshing;
    }
    RefreshDpiPage(true);
    SyncColourIndex();
}

// With the page present, the DPI page is refreshed too, through RefreshReportRate. Without it,
// only the colour index and the assignment are brought up to date.
void K27Pages::RefreshPerformancePage()
{
    TSkin* page = Page(kK27PerformancePage);
    if (page) {
        RefreshReportRate();
        model.RefreshLedPreview();
        RefreshPointerControls();
    }
    SyncColourIndex();
    assignment.Refresh();
}

void K27Pages::RefreshPointerControls()
{
    TSkin* page = Page(kK27PerformancePage);
    if (!page)
        return;
    const ProfileRecord& profile = Edited();
    // Raised so that setting the controls is not taken for user input and written back to the
    // profile.
    ++refreshing;
    page->SetTrackPos(kClickTrack, PositionFromDoubleClickTime(profile.doubleClickTime.get()));
    page->SetTrackPos(kSpeedTrack, PositionFromCursorSpeed(profile.cursorSpeed.get()));
    page->SetChecked(kAcceleration, profile.pointerAcceleration != 0);
    --refreshing;
}
