// The tray icon files ("Icon.ico", "IconUnplug.ico"): five sizes each, PNG inside, every size used
// (the tray and the window icon the desktop reads carry them all). Reading them takes a few
// milliseconds of the start, so they are read on a worker thread as soon as the application object
// is there (pictures may be decoded on any thread; the icons are made from them on the GUI thread).
#pragma once

#include <QIcon>
#include <QString>

// The folder holding the icons: the program folder, or the one above the skins folder for an
// installed program.
QString TrayIconFolder(const QString& programFolder, const QString& skinsFolder);
// Starts reading the icon files of folder on a worker thread.
void ReadTrayIconsAhead(const QString& folder);
// The icon of file, as QIcon(file) makes it: from what was read ahead for it (waiting for it if
// need be), or read now.
QIcon LoadTrayIconFile(const QString& file);
// Drops what was read ahead and not taken (waiting for the worker).
void DropTrayIconsReadAhead();
