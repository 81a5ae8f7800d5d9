// The main window's button-function menu and the hooks through which the models' assignment
// pages reach it.
#include "shell/form1.h"

#include "device/device_host.h"
#include "shell/button_menu.h"
#include "shell/language_menu.h"

#include <QMenu>

void TForm1::setUpButtonMenu()
{
    buttonMenu = std::make_unique<ButtonFunctionMenu>(host, *popups, this);
    ButtonFunctionMenu::Services services;
    services.textTable = [this] { return language->currentTable(); };
    buttonMenu->setServices(std::move(services));

    host.buttonMenu.open = [this](TSkin* page, const std::u16string& itemName, int keyIndex,
                                  std::function<void(bool changed)> done) {
        return buttonMenu->OpenButtonMenu(page, QString::fromStdU16String(itemName), keyIndex,
                                          [done = std::move(done)](int, bool changed) {
                                              if (done)
                                                  done(changed);
                                          });
    };
    host.buttonMenu.displayName = [this](TClassDevice* model, int keyIndex) {
        return buttonMenu->FunctionDisplayName(model, keyIndex);
    };
}
