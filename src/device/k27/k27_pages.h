// The K27's four pages inside the main window: performance, DPI, backlight and key assignment.
// Each page is a skin laid on the main window's "Page Pos" with its own item callback; the model
// reaches the pages through K27PageView. Building and the shared pieces live in k27_pages.cpp,
// each page's items, events and refresh in k27_page_<page>.cpp.
#pragma once

#include "device/k27/k27_page_assignment.h"
#include "device/k27/k27_page_view.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CenterEdit;
class ControlFactories;
class DeviceHost;
class QMenu;
class QWidget;
class TClassDevice;
class TClassDeviceQTXK27;
class TForm1;
class TSkin;
class TSkinButton;
struct ColourPanelGroup;
struct DpiLimits;
struct ProfileRecord;
struct SettingsBlock;
struct SkinPreload;

inline constexpr int kK27DpiEdits = 5;  // in-place number boxes of stages 1-5

// The controls of one stage of the DPI page's visible set.
struct DpiStageItems {
    QString mode, enable, colour, track, edit, udBox;
};

class K27Pages : public K27PageView {
public:
    K27Pages(TClassDeviceQTXK27& model, TForm1& mainForm);
    ~K27Pages() override;
    K27Pages(const K27Pages&) = delete;
    K27Pages& operator=(const K27Pages&) = delete;

    // The model's BuildPages: the effect menu, colour controls and in-place edits through the
    // main window's factories, the five profiles, then the four page skins at (left, top). Bit i
    // of the result stands for page i; 0 when a control or a page could not be made. When the
    // host defers hidden pages, only the page shown first (assignment) is built here and the
    // others right after the main window's first frame, or as soon as one is asked for.
    int Build(const std::u16string& skinFolder, int left, int top);
    void BuildDeferredPages() override;
    bool PagesDeferred() const { return deferredPending; }
    // Every caption of the four pages in the current language.
    void UpdatePageTexts() override;

    // ---- K27PageView ----------------------------------------------------------------------------
    void RefreshPerformancePage() override;
    void RebuildDpiPage() override;
    void RefreshDpiPage() override { RefreshDpiPage(true); }
    void RefreshBacklightPage() override { RefreshBacklightPage(true); }
    void RefreshAssignmentPage() override;
    void RefreshStatusDisplays() override;
    bool HasLedPreview(int page) const override;
    void PaintLedPreview(const std::array<std::uint8_t, 18>& colours, int brightnessPercent) override;
    bool LedPollAllowed() const override;

    // ---- performance page (k27_page_performance.cpp) ------------------------------------------
    void SetUpPerformancePage(TSkin* page);
    void PerformancePageEvent(TSkinButton* item);
    void UpdatePerformanceTexts();
    // Enables the pointer controls, or disables them with the notice, as the desktop allows.
    void ShowPointerAvailability(TSkin* page);
    // The report-rate track bar and captions; also refreshes the DPI page and the colour index.
    void RefreshReportRate();
    // Double-click time, pointer speed and acceleration.
    void RefreshPointerControls();

    // ---- DPI page (k27_page_dpi.cpp) ------------------------------------------------------------
    void SetUpDpiPage(TSkin* page);
    void DpiPageEvent(TSkinButton* item);
    void UpdateDpiTexts();
    void RefreshDpiPage(bool withEdits);
    // The names of stage s (0-based) in the set of `count` stages.
    static DpiStageItems StageItems(int count, int stage);
    // The stage count whose set the page shows (5, 6 or 8).
    int VisibleStageCount() const;

    // ---- backlight page (k27_page_backlight.cpp) ------------------------------------------------
    void SetUpBacklightPage(TSkin* page);
    void BacklightPageEvent(TSkinButton* item);
    void UpdateBacklightTexts();
    void RefreshBacklightPage(bool movePanel);
    void SyncColourIndex();
    void SetColourComponent(int component, int value);

    // ---- shared --------------------------------------------------------------------------------
    TSkin* Page(int index) const;
    TClassDeviceQTXK27& Model() { return model; }
    DeviceHost* Host() const;
    QString Text(int index) const;
    // The edited profile and its settings block.
    ProfileRecord& Edited();
    SettingsBlock& Settings();
    // The K27 is the device shown and `page` is the page it wants shown.
    bool PageIsRequested(int page) const;
    // A live settings report 200 ms after the last change.
    void ScheduleLiveSettings();
    DpiLimits Limits() const;

    // Run-time controls, for tests.
    QMenu* EffectMenu() const { return effectMenu; }
    CenterEdit* DpiEdit(int stage) const;
    ColourPanelGroup* ColourGroup() const { return colourGroup; }
    bool Refreshing() const { return refreshing > 0; }

private:
    friend class K27AssignmentPage;
    void PageEvent(int page, TSkinButton* item);
    bool CreateControls();
    void DestroyControls();
    void DpiEditChanged(int stage, CenterEdit* edit);
    // Enter shows what was taken, Esc takes back what was typed since the box was filled.
    bool DpiEditKey(int stage, int key);
    void ColourPanelChanged(std::uint32_t colour);
    void ColourEditChanged(CenterEdit* edit);
    void PlaceDpiEdits();
    void PlaceColourControls(bool show);
    // One page skin with what every page has (caption style, LED previews); false when its skin
    // cannot be built.
    bool LoadPage(int index);
    // Waits for the main window's first frame, then builds the deferred pages.
    void ScheduleDeferredPages();

    TClassDeviceQTXK27& model;
    QPointer<TForm1> mainForm;
    // Run-time controls made by the main window's factories (the factories fill the slots).
    QMenu* effectMenu = nullptr;
    std::array<CenterEdit*, kK27DpiEdits> dpiEdits{};
    std::array<std::uint8_t, kK27DpiEdits> dpiEditOrigin{};  // the code when the box was filled
    ColourPanelGroup* colourGroup = nullptr;
    // Guards of the controls: the main window owns them and may destroy them first.
    QPointer<QMenu> effectMenuGuard;
    std::array<QPointer<CenterEdit>, kK27DpiEdits> dpiEditGuards;
    QPointer<QWidget> colourPanelGuard;
    int refreshing = 0;           // a refresh sets controls; their change events are ignored
    QString skinFolder;           // where the pages' skins are, and where they lie on the window
    int pageLeft = 0, pageTop = 0;
    bool deferredPending = false;  // pages 0-2 are still to be built
    std::unique_ptr<QObject> deferral;  // the first-frame watch and timers of the deferred build
    bool settingColourEdits = false;
    int shownStageCount = 0;      // the DPI set on show, 0 before the first rebuild
    K27AssignmentPage assignment{*this};
};

// The DeviceHost hook behind TClassDeviceQTXK27::BuildPages: makes the model's pages on the main
// window (a TForm1), hands them to the model and builds them.
int BuildK27Pages(TClassDeviceQTXK27& model, const std::u16string& skinFolder, QWidget* mainForm,
                  int left, int top);
// The skin of the page the K27 shows first, as its pages read it, to be read ahead while the
// program starts (see PreloadSkins).
SkinPreload K27FirstPageReadAhead(const QString& skinFolder);
// DeviceHost::buildPages of this build: the K27's pages, and the base pages of any other model.
int BuildModelPages(TClassDevice& model, const std::u16string& skinFolder, QWidget* mainForm,
                    int left, int top);
