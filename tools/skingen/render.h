// Renders the windows and fixed pictures of a layout into a skins folder.
#pragma once

#include "layout.h"

#include <QString>

// Writes the pictures and INI file of one window below skinsFolder; false with a message.
bool RenderWindow(const LayoutWindow& window, const QString& skinsFolder, QString& error);
// Writes one fixed picture into skinsFolder (icons also into iconFolder when given).
bool RenderFixed(const FixedPicture& picture, const QString& skinsFolder, const QString& iconFolder,
                 QString& error);
// Writes the program's icon for desktops: <folder>/<n>x<n>/apps/qtx-k27.png in the usual sizes.
bool RenderThemeIcons(const QString& folder, QString& error);
