#include "app/start_read_ahead.h"

#include "app/app_folders.h"
#include "device/k27/k27_pages.h"
#include "platform/fonts/font_config_load.h"
#include "shell/form1.h"
#include "shell/tray_icon_files.h"
#include "skin/skin_files.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The toolkit removes the launcher's startup notification id from the environment as it starts
// (the X11 connection), while the worker reads the environment (fontconfig's paths). Removing an
// entry moves every entry after it down by one, and a lookup at that moment can miss one of them;
// moved to the end of the environment first (here, before the worker starts), its removal moves
// nothing.
void moveStartupIdToTheEnd()
{
    constexpr char kStartupId[] = "DESKTOP_STARTUP_ID";
    const char* value = std::getenv(kStartupId);
    if (!value)
        return;
    const std::string kept = value;
    ::unsetenv(kStartupId);
    ::setenv(kStartupId, kept.c_str(), 1);
}

}  // namespace

StartReadAhead::StartReadAhead()
{
    moveStartupIdToTheEnd();
    // Without a worker the promise goes unkept and the wait ends at once: the toolkit loads the
    // font configuration itself.
    auto fontsLoaded = std::make_shared<std::promise<void>>();
    fonts_ = fontsLoaded->get_future();
    auto loadFonts = [fontsLoaded] {
        LoadFontConfig();
        fontsLoaded->set_value();
    };
    const QString executableFolder = RunningExecutableFolder();
    if (executableFolder.isEmpty()) {
        PreloadSkins({SkinPreload{.before = std::move(loadFonts)}});
        return;
    }
    const AppFolders folders = ResolveFolders(executableFolder, InstallDataFolder(executableFolder), QString());
    programFolder_ = folders.programFolder;
    skinsFolder_ = folders.skinsFolder;
    // The fonts first: they are wanted as soon as the toolkit is there, the skins a little later.
    SkinPreload main = TForm1::MainSkinReadAhead(skinsFolder_);
    main.before = std::move(loadFonts);
    PreloadSkins({std::move(main), K27FirstPageReadAhead(skinsFolder_)});
}

StartReadAhead::~StartReadAhead()
{
    DropTrayIconsReadAhead();
    DropPreloadedSkins();
}

void StartReadAhead::applicationStarted()
{
    if (fonts_.valid())
        fonts_.wait();
    if (!programFolder_.isEmpty())
        ReadTrayIconsAhead(TrayIconFolder(programFolder_, skinsFolder_));
}

void EndStartReadAhead()
{
    FinishPreloadingSkins();
    DropTrayIconsReadAhead();
}
