// Screen readers: every item of a shown skin is an accessible object of its image (seen over
// AT-SPI on Linux), with a role from its kind, a name, its states and, for track bars and up/down
// boxes, its value and range. A window whose look is a skin is a dialog or a window named by its
// caption.
#pragma once

#include <QString>

class QWidget;
class SkinImage;
class TSkin;
class TSkinButton;

// What an item is called: its caption; else, for a track bar or up/down box, its hint or the
// caption written just before it; else its hint; a colour box its colour; else its item name
// in words.
QString SkinItemAccessibleName(const TSkin& skin, const TSkinButton& item);
// What a control placed over the item (an edit box) is called: the item's hint, else the caption
// written just before it, else its item name in words.
QString SkinControlAccessibleName(const TSkin& skin, const TSkinButton& item);

// Makes the skins' images and windows known to Qt's accessibility; before the first image exists.
void SkinAccessibleInstall();
// The skin's image speaks for its items from now on (until SkinAccessibleRemove).
void SkinAccessibleAdd(TSkin* skin, SkinImage* image);
void SkinAccessibleRemove(TSkin* skin);

// Announcements: the keyboard focus moved to item; its value or checked state changed.
void SkinAccessibleFocusChanged(TSkin* skin, TSkinButton* item);
void SkinAccessibleValueChanged(TSkin* skin, TSkinButton* item);
void SkinAccessibleStateChanged(TSkin* skin, TSkinButton* item);

// Marks window as a skinned dialog (dialog true) or main window named title; the title is also
// its window title, followed by the product's name.
void SetSkinWindowIdentity(QWidget* window, const QString& caption, bool dialog);
