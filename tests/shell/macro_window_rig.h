// The macro window wired to the main window as the program wires them (services, the keyboard
// hook and its receiver), for the tests of the recorder's keyboard on a real display.
#pragma once

#include "shell_fixture.h"

#include "formats/macro/macro_library.h"
#include "macro/form_setup.h"

#include <QStringList>

#include <filesystem>
#include <functional>
#include <memory>

inline std::unique_ptr<TFormSetup> WiredMacroWindow(TForm1& form, DeviceHost& host, const QString& libraryFile,
                                                    QStringList& messages)
{
    auto setup = std::make_unique<TFormSetup>(std::filesystem::path(libraryFile.toStdString()));
    TFormSetup::Services services;
    services.skinsFolder = QString::fromStdU16String(host.skinsFolder);
    services.text = [&host](int index) { return QString::fromStdU16String(host.Text(index)); };
    services.mainWindowRect = [&form] { return form.geometry(); };
    services.controls = &form.Controls();
    services.popups = &form.Popups();
    services.setKeyboardHook = [&form](bool on) { return form.SetKeyboardHook(on); };
    services.showMessage = [&messages](const QString&, const QString& message) {
        messages << message;
        return 1;
    };
    setup->setServices(std::move(services));
    form.keyboardHookEvent = [window = setup.get()](int virtualKey, int scanCode, std::uint32_t flags,
                                                     std::uint32_t time) {
        return window->KeyboardHookEvent(virtualKey, scanCode, flags, time);
    };
    form.keyboardHookLost = [window = setup.get()] { window->KeyboardHookLost(); };
    form.SetOtherWindows(setup.get(), nullptr, nullptr, nullptr);
    return setup;
}

// Clicks a named item of the window's skin.
inline void ClickItem(TFormSetup& setup, const char* name)
{
    TSkinButton* target = setup.skin()->FindItem(QLatin1String(name));
    ASSERT_NE(target, nullptr) << name;
    const QPoint c = target->main.rect().toQRect().center();
    setup.skin()->HandleMouse(c.x(), c.y(), false, true);
    setup.skin()->HandleMouse(c.x(), c.y(), true, true);
    if (setup.skin())
        setup.skin()->HandleMouse(c.x(), c.y(), false, true);
}

// Opens the window in mode on record and runs act once it is shown and active.
inline int OpenMacroWindowAndAct(TFormSetup& setup, const QString& skin, int mode, MacroRecord& record,
                                 const std::function<void()>& act)
{
    QObject::connect(
        &setup, &TFormSetup::windowShown, &setup,
        [&] {
            // Wayland lets no client activate a window: the compositor gives the focus.
            EXPECT_TRUE(QTest::qWaitFor([&] { return setup.isActiveWindow(); }, 3000));
            act();
            if (setup.isRunning())
                setup.close();
        },
        Qt::SingleShotConnection);
    return setup.OpenMacroWindow(skin, mode, record);
}
