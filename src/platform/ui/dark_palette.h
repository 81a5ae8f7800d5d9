// The skins' dark look for the plain Qt windows and menus shown beside them (file dialogs, the
// tray menu): dark grounds, light text, the skins' blue accent for the selection.
#pragma once

#include <QPalette>

class QWidget;

QPalette SkinDarkPalette();
// Gives widget (and its children) that palette.
void UseSkinDarkPalette(QWidget* widget);
