// Busy mode around long device operations: the tray menu does nothing while the window is locked
// (a flash must not be cut off by its "Exit"), and unlocking gives every control its own state
// back, also controls made or removed while locked.
#include "shell_fixture.h"

#include "device/firmware_progress.h"
#include "recording_update_ui.h"
#include "update/firmware_update.h"

#include <QAction>

using BusyMode = ShellFixture;

TEST_F(BusyMode, TrayMenuAndWindowDoNothingDuringAFlash)
{
    start();
    qtxsim::SimConfig old;
    old.version = 0x0005;
    hid.addMouse(old);
    settle();
    TClassDevice* model = host.deviceTable.At(0);
    ASSERT_TRUE(model && model->IsOpen());
    form->hide();

    struct During {
        int busyDepth = 0;
        int exitRequested = -1;
        bool shown = true, terminating = true, imageEnabled = true;
    } during;
    RecordingUi ui;
    ui.restartWaitMs = 2000;
    ui.onText = [&](int id) {
        if (id != kTextDataWriting)
            return;
        during.busyDepth = form->BusyDepth();
        form->TrayExitAction()->trigger();
        form->TrayConfigAction()->trigger();
        during.exitRequested = form->exitRequested;
        during.terminating = host.IsTerminating();
        during.shown = form->isVisible();
        during.imageEnabled = form->MainSkin()->image()->isEnabled();
    };
    EXPECT_EQ(FirmwareUpdate(host, model, nullptr, false, true, {}, {}, nullptr, ui), kFirmwareUpdateRan);
    EXPECT_EQ(ui.texts.back(), kTextUpdateSuccessful);
    EXPECT_GT(during.busyDepth, 0);
    EXPECT_EQ(during.exitRequested, 0);
    EXPECT_FALSE(during.terminating);
    EXPECT_FALSE(during.shown);
    EXPECT_FALSE(during.imageEnabled);

    // Afterwards the window and the tray work again.
    settle();
    EXPECT_EQ(form->BusyDepth(), 0);
    EXPECT_TRUE(form->MainSkin()->image()->isEnabled());
    form->TrayConfigAction()->trigger();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(BusyMode, ControlsMadeOrRemovedWhileLockedKeepTheirOwnState)
{
    start();
    hid.addMouse();
    settle();
    // A disabled control is remembered by one lock and removed afterwards.
    auto* disabled = new QWidget(form.get());
    disabled->setEnabled(false);
    form->SetBusy(true);
    form->SetBusy(false);
    delete disabled;

    // Locked again: one control goes away, another one is made.
    auto* going = new QWidget(form.get());
    auto* staying = new QWidget(form.get());
    form->SetBusy(true);
    delete going;
    auto* made = new QWidget(form.get());
    auto* madeDisabled = new QWidget(form.get());
    madeDisabled->setEnabled(false);
    form->SetBusy(false);
    EXPECT_TRUE(staying->isEnabled());
    EXPECT_TRUE(made->isEnabled());
    EXPECT_FALSE(madeDisabled->isEnabled());
}
