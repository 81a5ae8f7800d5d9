// A main window on the offscreen platform with the default skin, the K27 model (or a test model)
// and simulated mice behind the in-process HID backend.
#pragma once

#include "device/class_device.h"
#include "device/device_host.h"
#include "fake/fake_hid_controller.h"
#include "formats/lang/text_tables.h"
#include "platform/files/ini_file.h"
#include "shell/form1.h"
#include "skin/skin.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

// Lets a test drive a real TForm1 with simulated mice, and makes gtest print QString values as
// quoted text in failure messages. SetUp points the host and the start-up state at the build's
// skins and a temporary configuration folder. A test then calls start(), which fills the device
// table, builds the form on it and runs the first scan. Until then form is null, so item() and
// caption() cannot be used. Text the form wants typed and programs it wants launched only land in
// two lists.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class ShellFixture : public testing::Test {
protected:
    struct Lifecycle : TForm1Lifecycle {
        bool StartUp(TForm1& form) override
        {
            form.ReadLanguageSetting();
            form.ChooseLanguageTable();
            form.ShowTrayIcon(QStringLiteral("test"));
            form.SetTrayPresence(0);
            return form.BuildMainWindow();
        }
        void PurgeUserData() override {}
        void CloseSemaphore() override {}
    };

    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        // If QTX_BUILD_DIR is not set, getenv gives null, the string is empty and the skins are
        // sought under /bin/skins/.
        const QString build = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR"));
        host.hidController = &hid;
        host.skinsFolder = (build + QStringLiteral("/bin/skins/")).toStdU16String();
        host.configFolder = (config.path() + QLatin1Char('/')).toStdU16String();
        state.programFolder = build + QStringLiteral("/bin/");
        IniFile((config.path() + QStringLiteral("/config_main.ini")).toStdString()).writeString("Setting", "Language", "0");
    }

    void TearDown() override
    {
        // The form's callbacks write to typed and launched, which are declared after form and so
        // would be destroyed before it. Resetting it here ends it while both lists still exist.
        form.reset();
        host.deviceTable.ClearDeviceTable();
    }

    // Builds the device table (the registered models unless `models` is given), the window, and
    // runs the first device scan as the start-up does.
    void start(std::vector<DeviceTable::ModelFactory> models = DeviceTable::RegisteredModels())
    {
        // A failed ASSERT leaves only start(); the test body goes on, with form still null.
        ASSERT_TRUE(host.deviceTable.BuildDeviceTable(host, models, state.demoMode));
        form = std::make_unique<TForm1>(host, state, &lifecycle);
        ASSERT_TRUE(state.mainInitialised);
        form->ApplyInterfaceTexts();
        form->typeText = [this](const QString& text) {
            typed << text;
            return true;
        };
        form->launchProgram = [this](const QString& path) {
            launched << path;
            return true;
        };
        state.startupDone = true;
        form->HidCtrlDeviceChange();
    }

    TSkinButton* item(const char* name) const { return form->MainSkin()->FindItem(QLatin1String(name)); }
    QString caption(const char* name) const
    {
        TSkinButton* i = item(name);
        // A missing item gives a readable mismatch instead of a null dereference.
        return i ? i->text : QStringLiteral("<no item>");
    }
    QString text(int index) const { return QString::fromStdU16String(host.Text(index)); }
    // qWait keeps processing events, so timers and queued signals run meanwhile.
    static void settle(int ms = 50) { QTest::qWait(ms); }

    QTemporaryDir config;
    FakeHidController hid;
    DeviceHost host;
    StartUpState state;
    Lifecycle lifecycle;
    std::unique_ptr<TForm1> form;
    QStringList typed;
    QStringList launched;
};
