// Building the K27's pages and what the four pages share: texts, the live settings schedule, the
// LED previews, and the hook that lets the model build its pages through the main window.
#include "device/k27/k27_pages.h"

#include "device/device_host.h"
#include "device/k27/class_device_qtxk27.h"
#include "device/k27/k27_backlight.h"
#include "device/k27/k27_dpi.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/colour_panel.h"
#include "shell/control_factories.h"
#include "shell/form1.h"
#include "shell/popup_menus.h"
#include "platform/ui/skin_image.h"
#include "skin/skin.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <iterator>

Q_LOGGING_CATEGORY(lcK27Pages, "qtx.k27.pages")

namespace {

// The page table's skin files, by page index.
constexpr const char* kPageFiles[kPageCount] = {
    "QTX-K27/skin_performance.ini",
    "QTX-K27/skin_dpi.ini",
    "QTX-K27/skin_backlight.ini",
    "QTX-K27/skin_assignment.ini",
};

constexpr int kLedPreviews = 6;
constexpr int kLedAlpha = 100;
constexpr int kDpiEditLength = 5;
constexpr std::uint32_t kWhite = 0xFFFFFF;

QString ledItem(int i) { return QStringLiteral("Led Sim%1").arg(i + 1); }

}  // namespace

K27Pages::K27Pages(TClassDeviceQTXK27& model, TForm1& mainForm) : model(model), mainForm(&mainForm) {}

K27Pages::~K27Pages()
{
    // The skins call back into this object: they go first.
    model.DestroyPages();
    DestroyControls();
}

// ---- building -------------------------------------------------------------------------------------

bool K27Pages::CreateControls()
{
    ControlFactories& factories = mainForm->Controls();
    if (!factories.NewPopupMenu(effectMenu, mainForm))
        return false;
    effectMenuGuard = effectMenu;
    effectMenu->clear();
    for (int effect = 0; effect < kLightEffectCount; ++effect)
        AddMenuEntry(effectMenu, Text(LightEffectTextId(effect)), effect);

    for (int s = 0; s < kK27DpiEdits; ++s) {
        auto changed = [this, s](CenterEdit* edit) { DpiEditChanged(s, edit); };
        if (!factories.NewNumericEdit(dpiEdits[static_cast<std::size_t>(s)], false, mainForm, changed,
                                      kDpiEditLength))
            return false;
        dpiEditGuards[static_cast<std::size_t>(s)] = dpiEdits[static_cast<std::size_t>(s)];
        dpiEdits[static_cast<std::size_t>(s)]->setKeyFilter(
            [this, s](CenterEdit*, QKeyEvent* event) { return DpiEditKey(s, event->key()); });
    }

    auto colourChanged = [this](ColourPanelGroup*, std::uint32_t colour) { ColourPanelChanged(colour); };
    auto editChanged = [this](ColourPanelGroup*, CenterEdit* edit) { ColourEditChanged(edit); };
    if (!factories.NewColourPanel(colourGroup, colourChanged, mainForm, editChanged))
        return false;
    colourPanelGuard = colourGroup->panel;
    return true;
}

void K27Pages::DestroyControls()
{
    delete effectMenuGuard.data();
    for (QPointer<CenterEdit>& edit : dpiEditGuards)
        delete edit.data();
    if (colourPanelGuard && colourGroup) {
        // The group's parts go together; the factories forget the group with its panel.
        delete colourGroup->trackBar;
        delete colourGroup->red;
        delete colourGroup->green;
        delete colourGroup->blue;
        delete colourGroup->panel;
    }
    effectMenu = nullptr;
    dpiEdits.fill(nullptr);
    colourGroup = nullptr;
}

int K27Pages::Build(const std::u16string& folder, int left, int top)
{
    if (!mainForm || !CreateControls()) {
        qCWarning(lcK27Pages) << "the pages' run-time controls cannot be made";
        return 0;
    }
    model.DestroyPages();
    deferral.reset();
    deferredPending = false;
    skinFolder = QString::fromStdU16String(folder);
    pageLeft = left;
    pageTop = top;
    const DeviceHost* host = Host();
    const bool defer = host && host->deferHiddenPages;
    for (int i = 0; i < kPageCount; ++i) {
        if (defer && i != kK27AssignmentPage) {
            // Built later: its skin file must be there now, as if it were built.
            if (!QFileInfo(skinFolder + QLatin1Char('/') + QLatin1String(kPageFiles[i])).isFile()) {
                qCWarning(lcK27Pages) << "page" << i << "has no skin file in" << skinFolder;
                model.DestroyPages();
                return 0;
            }
            continue;
        }
        if (!LoadPage(i)) {
            model.DestroyPages();
            return 0;
        }
    }
    if (!defer) {
        SetUpPerformancePage(model.pages[kK27PerformancePage]);
        SetUpDpiPage(model.pages[kK27DpiPage]);
        SetUpBacklightPage(model.pages[kK27BacklightPage]);
    }
    assignment.SetUp(model.pages[kK27AssignmentPage]);
    UpdatePageTexts();
    RebuildDpiPage();
    RefreshPerformancePage();
    model.shownPage = kK27AssignmentPage;
    if (defer) {
        deferredPending = true;
        ScheduleDeferredPages();
    }
    return (1 << kPageCount) - 1;
}

bool K27Pages::LoadPage(int i)
{
    TSkin* page = LoadSkin(skinFolder, QLatin1String(kPageFiles[i]), mainForm, nullptr,
                           [this, i](TSkin*, TSkinButton* item) { PageEvent(i, item); }, pageLeft, pageTop, 0, 0);
    if (!page) {
        qCWarning(lcK27Pages) << "page" << i << "cannot be built from" << skinFolder + QLatin1String(kPageFiles[i]);
        return false;
    }
    model.pages[i] = page;
    // A page built while the window is seen and not shown itself is hidden at once: it draws
    // nothing until it is shown.
    if (mainForm->isVisible() && i != model.shownPage && page->image())
        page->image()->hide();
    page->SetCaptionStyle(QStringLiteral("Page Caption"), QString(), -1, 18, kWhite, kFontBold);
    for (int led = 0; led < kLedPreviews; ++led) {
        page->MakeColorMask(ledItem(led), 0, kLedAlpha);
        page->SetVisible(ledItem(led), false);
    }
    return true;
}

namespace {

// Runs `build` once: right after the watched window's first frame is on the screen, or a moment
// after the start when the main window is not shown then (started hidden, or still attaching a
// mouse), and at the latest after a second.
class DeferredBuild : public QObject {
public:
    DeferredBuild(QWidget* watched, QWidget* window, std::function<void()> build)
        : watched(watched), build(std::move(build))
    {
        watched->installEventFilter(this);
        QTimer::singleShot(kHiddenMs, this, [this, window = QPointer<QWidget>(window)] {
            if (!window || !window->isVisible())
                run();
        });
        QTimer::singleShot(kLatestMs, this, [this] { run(); });
    }
    void disarm() { build = nullptr; }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == watched && event->type() == QEvent::Paint && build)
            QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    static constexpr int kHiddenMs = 250;  // well after a window shown at the start has drawn
    static constexpr int kLatestMs = 1000;
    void run()
    {
        if (auto call = std::exchange(build, nullptr))
            call();
    }

    QPointer<QWidget> watched;
    std::function<void()> build;
};

}  // namespace

void K27Pages::ScheduleDeferredPages()
{
    TSkin* first = model.pages[kK27AssignmentPage];
    QWidget* watched = first ? static_cast<QWidget*>(first->image()) : nullptr;
    if (!watched) {
        BuildDeferredPages();
        return;
    }
    deferral = std::make_unique<DeferredBuild>(watched, mainForm.data(), [this] { BuildDeferredPages(); });
}

void K27Pages::BuildDeferredPages()
{
    if (!deferredPending)
        return;
    deferredPending = false;
    // The watch goes once its callback has returned.
    if (deferral) {
        static_cast<DeferredBuild*>(deferral.get())->disarm();
        deferral.release()->deleteLater();
    }
    const TSkin* shown = model.pages[kK27AssignmentPage];
    if (!shown)
        return;  // the pages were destroyed meanwhile
    bool failed = false;
    for (int i = 0; i < kPageCount; ++i) {
        if (model.pages[i])
            continue;
        if (!LoadPage(i)) {
            failed = true;  // the page stays empty until the program ends
            continue;
        }
        // The language's font, as the page shown first has it.
        model.pages[i]->SetFont(shown->fontName(), shown->charset(), false);
    }
    if (TSkin* page = model.pages[kK27PerformancePage])
        SetUpPerformancePage(page);
    if (TSkin* page = model.pages[kK27DpiPage])
        SetUpDpiPage(page);
    if (TSkin* page = model.pages[kK27BacklightPage])
        SetUpBacklightPage(page);
    UpdatePerformanceTexts();
    UpdateDpiTexts();
    UpdateBacklightTexts();
    // What the refreshes since the start did to the other pages (RebuildDpiPage refreshes the DPI
    // page, SyncColourIndex the backlight page).
    RebuildDpiPage();
    RefreshReportRate();
    RefreshPointerControls();
    // The new pages lie above the one shown: it goes back on top before anything is drawn.
    if (model.shownPage >= 0 && model.shownPage < kPageCount && model.pages[model.shownPage] && Host()
        && Host()->pageOps.show)
        Host()->pageOps.show(model.pages[model.shownPage]);
    // A page that cannot be built fails the start, as it does when the pages are built at once.
    if (DeviceHost* host = Host(); failed && host && host->deferredPagesFailed) {
        QTimer::singleShot(0, host->mainWindow ? host->mainWindow : qApp, [host] {
            if (host->deferredPagesFailed)
                host->deferredPagesFailed();
        });
    }
}

void K27Pages::PageEvent(int page, TSkinButton* item)
{
    switch (page) {
    case kK27PerformancePage: PerformancePageEvent(item); break;
    case kK27DpiPage: DpiPageEvent(item); break;
    case kK27BacklightPage: BacklightPageEvent(item); break;
    case kK27AssignmentPage: assignment.OnItem(item); break;
    default: break;
    }
}

void K27Pages::UpdatePageTexts()
{
    UpdatePerformanceTexts();
    UpdateDpiTexts();
    UpdateBacklightTexts();
    assignment.UpdateTexts();
    if (effectMenuGuard) {
        for (int effect = 0; effect < kLightEffectCount; ++effect)
            SetMenuEntry(effectMenu, effect, Text(LightEffectTextId(effect)), false);
    }
}

void K27Pages::RefreshAssignmentPage()
{
    assignment.Refresh();
}

void K27Pages::RefreshStatusDisplays()
{
    // A status report changed report rate, stage or lighting: the report rate's refresh also
    // refreshes the DPI page and the colour index.
    RefreshReportRate();
}

// ---- shared -------------------------------------------------------------------------------------

TSkin* K27Pages::Page(int index) const
{
    return index >= 0 && index < kPageCount ? model.pages[index] : nullptr;
}

DeviceHost* K27Pages::Host() const
{
    return model.Host();
}

QString K27Pages::Text(int index) const
{
    const DeviceHost* host = Host();
    return host ? QString::fromStdU16String(host->Text(index)) : QString();
}

ProfileRecord& K27Pages::Edited()
{
    return model.Profiles().profile(static_cast<std::size_t>(std::clamp(model.editedProfile, 0, kK27Profiles - 1)));
}

SettingsBlock& K27Pages::Settings()
{
    return Edited().settings;
}

bool K27Pages::PageIsRequested(int page) const
{
    const DeviceHost* host = Host();
    return host && host->deviceTable.Current() == &model && model.requestedPage == page;
}

void K27Pages::ScheduleLiveSettings()
{
    model.SendLiveSettings(false, false, true);
}

DpiLimits K27Pages::Limits() const
{
    DpiLimits limits;
    limits.stageCount = model.dpiStageCount;
    limits.maxStep = model.dpiMaxStep;
    limits.table = model.dpiTableValid ? &model.dpiTable : nullptr;
    return limits;
}

CenterEdit* K27Pages::DpiEdit(int stage) const
{
    return stage >= 0 && stage < kK27DpiEdits ? dpiEditGuards[static_cast<std::size_t>(stage)].data() : nullptr;
}

// ---- LED previews ---------------------------------------------------------------------------------

bool K27Pages::HasLedPreview(int page) const
{
    const TSkin* skin = Page(page);
    if (!skin)
        return false;
    for (int led = 0; led < kLedPreviews; ++led)
        if (skin->FindItem(ledItem(led)))
            return true;
    return false;
}

void K27Pages::PaintLedPreview(const std::array<std::uint8_t, 18>& colours, int brightnessPercent)
{
    TSkin* page = Page(model.shownPage);
    if (!page)
        return;
    auto scaled = [brightnessPercent](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::min(255, c * brightnessPercent / 100));
    };
    for (int led = 0; led < kLedPreviews; ++led) {
        const std::size_t i = static_cast<std::size_t>(led) * 3;
        page->SetItemColor(ledItem(led), ColourOf(scaled(colours[i]), scaled(colours[i + 1]), scaled(colours[i + 2])),
                           kLedAlpha, false);
    }
    page->Refresh(false);
}

bool K27Pages::LedPollAllowed() const
{
    if (!mainForm || !mainForm->isVisible() || mainForm->isMinimized() || !mainForm->IsForeground())
        return false;
    if (mainForm->BusyDepth() > 0 || !mainForm->uiEnabled || !Page(model.shownPage))
        return false;
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        return false;
    const DeviceHost* host = Host();
    return host && host->deviceTable.Current() == &model;
}

// ---- the hook -------------------------------------------------------------------------------------

int BuildK27Pages(TClassDeviceQTXK27& model, const std::u16string& skinFolder, QWidget* mainForm, int left,
                  int top)
{
    auto* form = qobject_cast<TForm1*>(mainForm);
    if (!form)
        return 0;
    // A rebuild replaces the pages and their controls.
    model.AdoptPageView(nullptr);
    auto pages = std::make_unique<K27Pages>(model, *form);
    K27Pages* built = pages.get();
    model.AdoptPageView(std::move(pages));
    const int mask = built->Build(skinFolder, left, top);
    if (mask == 0)
        model.AdoptPageView(nullptr);
    return mask;
}

SkinPreload K27FirstPageReadAhead(const QString& skinFolder)
{
    return {skinFolder, QLatin1String(kPageFiles[kK27AssignmentPage]), 0, 0, std::nullopt};
}

int BuildModelPages(TClassDevice& model, const std::u16string& skinFolder, QWidget* mainForm, int left, int top)
{
    if (auto* k27 = dynamic_cast<TClassDeviceQTXK27*>(&model))
        return BuildK27Pages(*k27, skinFolder, mainForm, left, top);
    return model.TClassDevice::BuildPages(skinFolder, mainForm, left, top);
}
