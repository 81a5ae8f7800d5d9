// Interface fonts per language: which of a table's two font names is installed, the font the
// current language uses for the main window and its controls, and the font of one entry of a
// popup menu (the language menu draws each language in its own font).
#pragma once

#include "formats/lang/text_tables.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

// Used when neither of a table's font names is installed.
inline constexpr char kFallbackFontName[] = "Arial Unicode MS";
// The default character set, which a language keeps unless its font falls back.
inline constexpr int kDefaultCharset = 1;
// Size of popup-menu entries, in points.
inline constexpr int kMenuFontPoints = 11;

struct LanguageFont {
    int choice = 0;                 // 3 or 4: the table's entry of that number; else the fallback
    int charset = kDefaultCharset;
};

// Whether a font family of that name is installed (case-insensitive, as the font system matches).
bool IsFontInstalled(const QStringList& installedFamilies, const QString& family);
// The installed families of the screen (the font database).
QStringList InstalledFontFamilies();

// The font choice of a table: entry 3 when it is set and installed, else entry 4 likewise; else
// the fallback, and then, only when the fallback is not installed either, the character set of
// the table's own list font (listCharset).
LanguageFont ChooseLanguageFont(const TextTable& table, const QStringList& installedFamilies,
                                int listCharset = kDefaultCharset);
// The font name a choice stands for: the table's entry 3 or 4, else the fallback.
QString LanguageFontName(const TextTable& table, const LanguageFont& font);

// Gives the window and every widget it owns the font name, with smoothed (antialiased) text.
// Size and style of each widget's font stay. Nothing happens for an empty name.
void ApplyFontToWidgets(QWidget& form, const QString& fontName);

// The entry font of a popup menu: the name (when it differs), then 11 points and smoothed text.
// Character sets have no meaning for Qt fonts; they are kept only for the skin engine.
void SetMenuEntryFont(QFont& font, const QString& fontName);
