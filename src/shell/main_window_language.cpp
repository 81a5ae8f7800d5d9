// The main window's interface language: the language menu, the texts of the shell's menus and
// items, the language font, and switching at run time.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "shell/button_menu.h"
#include "shell/language_fonts.h"
#include "shell/language_menu.h"
#include "shell/popup_menus.h"
#include "shell/shell_texts.h"
#include "skin/skin.h"

#include "build_config.h"

#include <QAction>
#include <QMenu>

void TForm1::setUpLanguage()
{
    language = std::make_unique<ShellLanguage>(std::filesystem::path(host.configFolder), SystemLanguageId());
    host.textLookup = [this](int index) { return language->Text(index); };
    popups = std::make_unique<PopupMenus>([this] { return font(); });
    languageMenu = new QMenu(this);
    language->BuildLanguageMenu(*languageMenu, InstalledFontFamilies());
    popups->setLanguageMenu(languageMenu, [this](QFont& f, const QAction* entry) {
        language->ApplyMenuFont(f, entry);
    });
    language->setSwitchedHandler([this] {
        ApplyLanguageFont();
        ApplyInterfaceTexts();
        OpenPage(-1);
    });
    // The texts every language change rewrites.
    textTargets = std::make_unique<TextTargets>();
    textTargets->addAction(trayConfig, 5);
    textTargets->addAction(trayCheckUpdate, 214);
    textTargets->addAction(trayExit, 6);
    textTargets->addAction(trayAutostart, kTextStartWithDesktop);
    textTargets->addMainWindowItems([this] { return mainSkin; });
}

void TForm1::ReadLanguageSetting()
{
    language->ReadLanguageSetting();
}

void TForm1::ChooseLanguageTable()
{
    language->ChooseTextTable();
}

void TForm1::ApplyLanguageFont()
{
    const QString name = language->FontName();
    const int charset = language->Charset();
    ApplyFontToWidgets(*this, name);
    // The name is empty when there is no text table; the main skin then keeps the font it has.
    if (mainSkin && !name.isEmpty())
        mainSkin->SetFont(name, charset, true);
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* model = host.deviceTable.At(i))
            model->SetPagesFont(name.toStdU16String(), charset);
    }
}

void TForm1::ApplyInterfaceTexts()
{
    textTargets->apply(host.textLookup);
    if (mainSkin)
        mainSkin->SetCaption(QStringLiteral("SW Version"),
                             QStringLiteral("%1\n%2").arg(state.demoMode ? QStringLiteral("DEMO") : QString(),
                                                          QString::fromLatin1(kProgramVersion)));
    if (buttonMenu)
        buttonMenu->UpdateCaptions();
    RefreshProfileCaptions();
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        if (TClassDevice* model = host.deviceTable.At(i))
            model->UpdatePageTexts();
    }
    // The page tabs take their captions here, in the new language.
    RefreshPageButtons();
    UpdateStatusDisplay();
}

bool TForm1::SwitchLanguage(int tag)
{
    const bool changed = language->SwitchLanguage(tag);
    // Done even when the chosen language was already set, as the menu was still open over the
    // skin.
    ResetSkinHover();
    return changed;
}
