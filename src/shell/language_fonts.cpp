/*
 * Finds a font for a language that is really installed, then puts its name on widgets and menu
 * entries. ChooseLanguageFont stores only the number of the winning table entry, not the name, so
 * LanguageFontName must be given the same table to turn the choice back into a name.
 */
#include "shell/language_fonts.h"

#include <QFontDatabase>
#include <QWidget>

bool IsFontInstalled(const QStringList& installedFamilies, const QString& family)
{
    if (family.isEmpty())
        return false;
    return installedFamilies.contains(family, Qt::CaseInsensitive);
}

QStringList InstalledFontFamilies() { return QFontDatabase::families(); }

LanguageFont ChooseLanguageFont(const TextTable& table, const QStringList& installedFamilies,
                                int listCharset)
{
    LanguageFont font;
    // Entry 3 wins over entry 4. With 3 missing and 4 installed, choice becomes 4 and charset
    // keeps its default.
    for (const int entry : {3, 4}) {
        const QString name = QString::fromStdU16String(Text(&table, entry));
        if (IsFontInstalled(installedFamilies, name)) {
            font.choice = entry;
            return font;
        }
    }
    if (!IsFontInstalled(installedFamilies, QString::fromLatin1(kFallbackFontName)))
        font.charset = listCharset;
    return font;
}

QString LanguageFontName(const TextTable& table, const LanguageFont& font)
{
    if (font.choice == 3 || font.choice == 4)
        return QString::fromStdU16String(Text(&table, font.choice));
    return QString::fromLatin1(kFallbackFontName);
}

namespace {

void setFamily(QWidget& widget, const QString& fontName)
{
    QFont font = widget.font();
    font.setFamily(fontName);
    font.setStyleStrategy(QFont::PreferAntialias);
    widget.setFont(font);
}

}  // namespace

void ApplyFontToWidgets(QWidget& form, const QString& fontName)
{
    if (fontName.isEmpty())
        return;
    setFamily(form, fontName);
    // findChildren descends through all levels, so nested widgets with a font of their own, which
    // would not follow the window's, are reached too.
    for (QWidget* child : form.findChildren<QWidget*>())
        setFamily(*child, fontName);
}

void SetMenuEntryFont(QFont& font, const QString& fontName)
{
    if (!fontName.isEmpty() && font.family() != fontName)
        font.setFamily(fontName);
    font.setPointSize(kMenuFontPoints);
    font.setStyleStrategy(QFont::PreferAntialias);
}
