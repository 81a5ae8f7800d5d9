// The main window's button-function menu, which the models' assignment pages open.
#include "shell/form1.h"

#include "shell/button_menu.h"
#include "shell/language_menu.h"

#include <QMenu>

void TForm1::setUpButtonMenu()
{
    buttonMenu = std::make_unique<ButtonFunctionMenu>(host, *popups, this);
    buttonMenu->services().textTable = [this] { return language->currentTable(); };
    buttonMenu->services().holdProgramSwitches = [this](bool hold) { HoldProgramSwitches(hold); };
}
