// The services of the main window that device code uses: one object owned by the application and
// handed to every device model at construction. Nothing here is global, so tests can build their
// own host with their own controller and hooks.
#pragma once

#include "device/device_table.h"

#include <cstdint>
#include <functional>
#include <string>

struct MacroRecord;

class HidController;
class PointerSettings;
class QObject;
class QWidget;
class TClassDevice;
class TSkin;

// How device code reaches the page windows (TSkin) without depending on the skin engine: the
// application fills these in once the skin engine is linked. An empty hook does nothing.
struct SkinPageOps {
    std::function<void(TSkin*)> show;
    std::function<void(TSkin*)> destroy;
    std::function<void(TSkin*)> relayout;
    std::function<void(TSkin*, const std::u16string& fontName, int charset)> setFont;
};

class DeviceHost {
public:
    DeviceHost() = default;
    DeviceHost(const DeviceHost&) = delete;
    DeviceHost& operator=(const DeviceHost&) = delete;

    // --- application state --------------------------------------------------------------------
    // True once the application has been told to terminate; device waits end at once then.
    bool IsTerminating() const { return terminating; }
    void SetTerminating(bool on) { terminating = on; }

    // --- HID -------------------------------------------------------------------------------------
    HidController* hidController = nullptr;

    // --- window messages -----------------------------------------------------------------------
    // Receiver of posted window messages (the main window) and the per-process token that stands
    // for the application window handle in lParam of UM_SELECT_PROFILE / UM_BUTTON_ACTION.
    QObject* mainWindow = nullptr;
    std::intptr_t appToken = 0;

    // --- folders (with trailing '/') -----------------------------------------------------------
    std::u16string skinsFolder;
    std::u16string configFolder;

    // --- interface text of the current language --------------------------------------------------
    std::function<std::u16string(int index)> textLookup;
    // "[???]" for a negative index; the lookup decides for out-of-range numbers.
    std::u16string Text(int index) const;

    // --- macro library ----------------------------------------------------------------------------
    // Merges a macro read from a mouse into the user's macro library; the record takes the name it
    // ends up with. Unset: macros found in a mouse stay unnamed.
    std::function<void(MacroRecord& record)> mergeDeviceMacro;

    // --- start-up messages ("...!!"): a plain message box with the application title -------------
    std::function<void(const std::u16string& text)> showMessage;
    void ShowMessage(const std::u16string& text) const;
    // A notice in the program's own message window, while it runs (ShowMessage when unset).
    std::function<void(const std::u16string& text)> showNotice;
    void ShowNotice(const std::u16string& text) const;

    // --- page windows ----------------------------------------------------------------------------
    SkinPageOps pageOps;
    // Builds a model's pages on the main window (BuildPages of the models that have pages of their
    // own); the application sets it once the page code is linked. Unset: such models build none.
    std::function<int(TClassDevice& model, const std::u16string& skinFolder, QWidget* mainForm,
                      int left, int top)>
        buildPages;
    // Pages that are not shown first may be built right after the main window's first frame (or
    // when asked for before): the window opens sooner. Off: every page is built by BuildPages.
    bool deferHiddenPages = false;
    // A page put off cannot be built after all (its skin went bad): start-up has failed, as when
    // BuildPages fails. Called from the event loop, not from inside the build.
    std::function<void()> deferredPagesFailed;

    // --- desktop pointer settings (speed, acceleration, double-click time); may be null ----------
    PointerSettings* pointerSettings = nullptr;

    // --- firmware-update host state ----------------------------------------------------------------
    // The model a firmware download runs on, whether the download itself is running (all normal
    // transfers to that model are refused meanwhile), and whether the update procedure as a whole
    // is running (the model then counts as present even while its device re-enumerates).
    TClassDevice* downloadDevice = nullptr;
    bool downloadRunning = false;
    bool firmwareUpdateRunning = false;
    void ClearFirmwareUpdateState()
    {
        downloadDevice = nullptr;
        downloadRunning = false;
        firmwareUpdateRunning = false;
    }

    // --- busy mode ---------------------------------------------------------------------------------
    // Locks (true) or unlocks (false) the main window during a long device operation that pumps
    // events; locks nest. Unset: nothing is locked.
    std::function<void(bool busy)> setBusy;
    void SetBusy(bool busy) const
    {
        if (setBusy)
            setBusy(busy);
    }

    // --- modal windows ---------------------------------------------------------------------------
    // Every modal skinned window raises the depth while it is shown; never below 0.
    void SetModal(bool open);
    // Called when the last modal window has closed.
    std::function<void()> modalClosed;
    bool IsModalOpen() const { return modalDepth > 0; }
    int ModalDepth() const { return modalDepth; }

    // --- device table ------------------------------------------------------------------------------
    DeviceTable deviceTable;

private:
    bool terminating = false;
    int modalDepth = 0;
};

// Busy mode for the lifetime of the object (a long device operation).
class BusyScope {
public:
    explicit BusyScope(const DeviceHost* host) : host(host)
    {
        if (host)
            host->SetBusy(true);
    }
    ~BusyScope()
    {
        if (host)
            host->SetBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const DeviceHost* host;
};
