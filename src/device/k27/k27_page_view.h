// How the K27 model reaches its pages (performance, DPI, backlight, assignment) without depending
// on the skin engine: the pages implement this interface; the model calls it whenever device or
// profile state changed. With no view set the model simply skips the refreshes.
#pragma once

#include <array>
#include <cstdint>

class K27PageView {
public:
    virtual ~K27PageView() = default;

    virtual void RefreshPerformancePage() {}
    // The device reported another stage count or maximum DPI step.
    virtual void RebuildDpiPage() {}
    virtual void RefreshDpiPage() {}
    virtual void RefreshBacklightPage() {}
    virtual void RefreshAssignmentPage() {}
    // Report rate, DPI and lighting changed through a status report.
    virtual void RefreshStatusDisplays() {}
    // Every caption of the pages in the current language.
    virtual void UpdatePageTexts() {}
    // Builds the pages whose building was put off (see DeviceHost::deferHiddenPages) now.
    virtual void BuildDeferredPages() {}

    // True when the page has LED preview controls ("Led Sim1" to "Led Sim6").
    virtual bool HasLedPreview(int /*page*/) const { return false; }
    // Colours of the six LED zones as red, green, blue, shown at `brightnessPercent`.
    virtual void PaintLedPreview(const std::array<std::uint8_t, 18>& /*colours*/, int /*brightnessPercent*/) {}
    // Whether the main window lets the LED poll run now: visible, not minimised, in front, not
    // busy, page area ready, left mouse button up, and this model shown.
    virtual bool LedPollAllowed() const { return false; }
};
