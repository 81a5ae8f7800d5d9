// Start-up pieces in process: the command-line words, where the folders are, and which instance
// messages the main window obeys.
#include "app/app_folders.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/startup_message.h"
#include "device/device_host.h"
#include "platform/ipc/single_instance.h"
#include "platform/ui/window_message.h"
#include "shell/form1.h"
#include "skin/skin_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

TEST(CommandWordsTest, WholeCaseSensitiveWords)
{
    struct Case {
        std::vector<std::string> args;
        bool closeRunning, purge, hide, demo;
    } cases[] = {
        {{}, false, false, false, false},
        {{"Destroy"}, true, false, false, false},
        {{"DestroyDelete"}, false, true, false, false},
        {{"DestroyDelete", "Destroy"}, true, true, false, false},
        {{"Hide", "Demo"}, false, false, true, true},
        {{"demo", "hide", "destroy", "Demo ", "-Demo", "DestroyDeleteX"}, false, false, false, false},
    };
    for (const Case& c : cases) {
        const CommandWords w = ParseCommandWords(c.args);
        EXPECT_EQ(w.closeRunning, c.closeRunning);
        EXPECT_EQ(w.purgeOnExit, c.purge);
        EXPECT_EQ(w.hide, c.hide);
        EXPECT_EQ(w.demo, c.demo);
    }
}

// A start that fails while the read-ahead still reads shows its message only once the read-ahead
// has ended: the message box may fork (the session bus), and a thread inside a file call then can
// leave the child hanging.
TEST(StartReadAheadTest, EndsBeforeAStartupMessageIsShown)
{
    std::atomic<bool> ended = false;
    PreloadSkins({SkinPreload{.before = [&ended] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = true;
    }}});
    ShowStartupMessage(QStringLiteral("title"), QStringLiteral("CreateClassDevice...Fail!!"));
    EXPECT_TRUE(ended);
    DropPreloadedSkins();
}

// A start that ends before the tray step ("Destroy" with no instance running) ends the read-ahead
// before it makes its other windows: their widgets may look for the session bus as well.
TEST(StartReadAheadTest, EndsBeforeTheOtherWindowsOfAStartEndedEarly)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    std::atomic<bool> ended = false;
    PreloadSkins({SkinPreload{.before = [&ended] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ended = true;
    }}});
    {
        Application application({QStringLiteral("qtx-k27"), QStringLiteral("Destroy")});
        EXPECT_EQ(application.Run(), 0);
        EXPECT_TRUE(ended);
    }
    DropPreloadedSkins();
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CONFIG_HOME", config);
}

TEST(AppFoldersTest, BesideTheExecutableElseInstalledSkinsAndXdgConfig)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("exe");
    QDir(root.path()).mkpath("share/skins");
    const QString exe = root.path() + "/exe";

    // Installed: skins from the data folder, user files in the XDG folder.
    AppFolders f = ResolveFolders(exe, root.path() + "/share", root.path() + "/xdg");
    EXPECT_EQ(f.programFolder, exe + "/");
    EXPECT_EQ(f.skinsFolder, root.path() + "/share/skins/");  // none beside the executable
    EXPECT_EQ(f.configFolder, root.path() + "/xdg/qtx-k27/");
    EXPECT_TRUE(f.configIsXdg);

    // A config/ folder beside an installed executable asks for the portable layout.
    QDir(exe).mkdir("config");
    f = ResolveFolders(exe, root.path() + "/share", root.path() + "/xdg");
    EXPECT_EQ(f.configFolder, exe + "/config/");
    EXPECT_FALSE(f.configIsXdg);
    QDir(exe).rmdir("config");

    // A program folder of its own (skins beside it): everything beside the executable.
    QDir(exe).mkdir("skins");
    f = ResolveFolders(exe, root.path() + "/share", root.path() + "/xdg");
    EXPECT_EQ(f.skinsFolder, exe + "/skins/");
    EXPECT_EQ(f.configFolder, exe + "/config/");
    EXPECT_FALSE(f.configIsXdg);
    EXPECT_TRUE(f.unusableConfigFolder.isEmpty());

    // A file in place of config/: the XDG folder serves, and the one passed over is named.
    {
        QFile file(exe + "/config");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    f = ResolveFolders(exe, root.path() + "/share", root.path() + "/xdg");
    EXPECT_EQ(f.configFolder, root.path() + "/xdg/qtx-k27/");
    EXPECT_TRUE(f.configIsXdg);
    EXPECT_EQ(f.unusableConfigFolder, exe + "/config/");
    QFile::remove(exe + "/config");

    if (geteuid() != 0) {  // root may write anywhere
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner);
        f = ResolveFolders(exe, QString(), root.path() + "/xdg");
        EXPECT_EQ(f.configFolder, root.path() + "/xdg/qtx-k27/");
        EXPECT_TRUE(f.configIsXdg);
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(InstanceWireTest, MessagesTheReceiverTakes)
{
    struct Case {
        std::uint32_t message, wParam, lParam;
        bool valid;
    } cases[] = {
        {UM_CLOSE_INSTANCE, INSTANCE_KEY, INSTANCE_MAGIC, true},
        {UM_CLOSE_INSTANCE, INSTANCE_KEY_PURGE, INSTANCE_MAGIC, true},
        {UM_SHOW_MAIN, INSTANCE_KEY, INSTANCE_MAGIC, true},
        {UM_SHOW_MAIN, INSTANCE_KEY_PURGE, INSTANCE_MAGIC, false},
        {UM_CLOSE_INSTANCE, 0, INSTANCE_MAGIC, false},
        {UM_CLOSE_INSTANCE, INSTANCE_KEY, INSTANCE_MAGIC ^ 1, false},
        {UM_BUTTON_ACTION, INSTANCE_KEY, INSTANCE_MAGIC, false},
        {UM_WINDOW_MOVED, INSTANCE_KEY, INSTANCE_MAGIC, false},
    };
    for (const Case& c : cases) {
        std::uint8_t bytes[ipc::kInstanceMessageSize];
        ipc::EncodeMessage({c.message, c.wParam, c.lParam}, bytes);
        const ipc::InstanceMessage m = ipc::DecodeMessage(bytes);
        EXPECT_EQ(ipc::IsValidInstanceMessage(m), c.valid) << std::hex << c.message << " " << c.wParam;
    }
    std::uint8_t bytes[ipc::kInstanceMessageSize];
    ipc::EncodeMessage({UM_CLOSE_INSTANCE, INSTANCE_KEY, INSTANCE_MAGIC}, bytes);
    const std::uint8_t expected[] = {0x6F, 0x04, 0, 0, 0x27, 0x6B, 0, 0, 0xDE, 0xC0, 0xE1, 0x51};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
}

struct StartedForm : TForm1Lifecycle {
    int purges = 0;
    bool StartUp(TForm1&) override { return true; }
    void PurgeUserData() override { ++purges; }
    void CloseSemaphore() override {}
};

TEST(MainWindowTest, CloseInstanceNeedsKeyAndMagic)
{
    struct Case {
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool closes, purges;
    } cases[] = {
        {INSTANCE_KEY, INSTANCE_MAGIC, true, false},
        {INSTANCE_KEY_PURGE, INSTANCE_MAGIC, true, true},
        {INSTANCE_KEY, INSTANCE_MAGIC + 1, false, false},
        {INSTANCE_KEY + 1, INSTANCE_MAGIC, false, false},
        {INSTANCE_KEY, static_cast<std::intptr_t>(INSTANCE_MAGIC) + (std::intptr_t{1} << 32), false, false},
    };
    for (const Case& c : cases) {
        DeviceHost host;
        StartUpState state;
        StartedForm lifecycle;
        {
            TForm1 form(host, state, &lifecycle);
            EXPECT_TRUE(state.mainInitialised);
            PostWindowMessage(&form, UM_CLOSE_INSTANCE, c.wParam, c.lParam);
            QCoreApplication::processEvents();
            EXPECT_EQ(form.exitRequested, c.closes ? 1 : 0);
            EXPECT_EQ(host.IsTerminating(), c.closes);
        }
        EXPECT_EQ(lifecycle.purges, c.purges ? 1 : 0);
    }
}

TEST(MainWindowTest, CloseWithoutExitHidesIntoTheTray)
{
    DeviceHost host;
    StartUpState state;
    StartedForm lifecycle;
    TForm1 form(host, state, &lifecycle);
    form.show();
    form.Close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(host.IsTerminating());
    form.ExitClick();
    EXPECT_TRUE(host.IsTerminating());
}

}  // namespace
