/*
 * Reads a line-based text description of windows into a Layout. Each line is split into words, and
 * the first word picks the directive that the rest are checked against. A "window" line opens a
 * window that the later directives fill in, while a few directives go to a list shared by the
 * whole layout and may stand anywhere. Reading stops at the first fault with a message naming the
 * file and, for a faulty line, its number. What was read before the fault stays in the layout.
 */
#include "layout.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Quotes only switch splitting off and on and are dropped, so a"b c"d gives the single word ab cd.
// A # outside quotes ends the line, even in the middle of a word.
QStringList splitWords(const QString& line)
{
    QStringList words;
    QString word;
    // "any" records that a word has begun even if it has no characters, so "" yields an empty word
    // while runs of spaces yield none.
    bool quoted = false, any = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c == QLatin1Char('#')) {
            break;
        } else if (!quoted && c.isSpace()) {
            if (any)
                words << word;
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    // The last word has no space after it to close it.
    if (any)
        words << word;
    return words;
}

// On failure, out may already hold the first numbers, so callers use it only after true.
bool toInts(const QStringList& words, int from, int count, int* out)
{
    if (words.size() < from + count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = words[from + i].toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

bool ReadLayoutFile(const QString& path, Layout& layout, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = path + QStringLiteral(": cannot be read");
        return false;
    }
    QTextStream in(&file);
    LayoutWindow* window = nullptr;
    int lineNumber = 0;
    // Captures lineNumber by reference, so the message names the line being read at the time of
    // the call.
    auto fail = [&](const QString& what) {
        error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(what);
        return false;
    };
    while (!in.atEnd()) {
        // Counted before blank and comment lines are skipped, so numbers match the file, starting
        // at 1.
        ++lineNumber;
        const QStringList w = splitWords(in.readLine());
        if (w.isEmpty())
            continue;
        const QString& d = w[0];
        int n[5];
        if (d == QLatin1String("window")) {
            if (!toInts(w, 1, 2, n) || n[0] <= 0 || n[1] <= 0)
                return fail(QStringLiteral("window needs a width and a height"));
            layout.windows.emplace_back();
            // Taken anew after each append, so growth of the container cannot leave it pointing at
            // an old element.
            window = &layout.windows.back();
            window->source = path;
            window->size = QSize(n[0], n[1]);
            continue;
        }
        if (d == QLatin1String("arrows") || d == QLatin1String("scrollbar") ||
            d == QLatin1String("toolbutton") || d == QLatin1String("icon") || d == QLatin1String("mouse") ||
            d == QLatin1String("direction")) {
            layout.fixed.push_back({d, w.mid(1)});
            continue;
        }
        if (!window)
            return fail(QStringLiteral("'%1' outside a window").arg(d));
        // The word counts are part of the conditions: a known directive with the wrong number of
        // words falls through to the final "cannot read".
        if (d == QLatin1String("ini") && w.size() == 2) {
            window->ini = w[1];
        } else if (d == QLatin1String("pictures") && w.size() == 2) {
            window->prefix = w[1];
        } else if (d == QLatin1String("corner") && toInts(w, 1, 1, n)) {
            window->corner = n[0];
        } else if (d == QLatin1String("transparent") && toInts(w, 1, 3, n)) {
            window->transparent = true;
            std::copy(n, n + 3, window->transparentRgb);
        } else if (d == QLatin1String("offset") && toInts(w, 1, 2, n)) {
            window->offsetX = n[0];
            window->offsetY = n[1];
        } else if (d == QLatin1String("panel") && w.size() == 6 && toInts(w, 1, 4, n)) {
            window->panels.push_back({QRect(n[0], n[1], n[2], n[3]), w[5]});
        } else if (d == QLatin1String("text") && w.size() >= 7 && toInts(w, 1, 4, n)) {
            LayoutText t;
            t.rect = QRect(n[0], n[1], n[2], n[3]);
            t.text = w[5];
            t.size = w[6].toInt();
            // Options may come in any order. A word that is neither bold nor an alignment is taken
            // as the colour, and the last one given wins.
            for (int i = 7; i < w.size(); ++i) {
                if (w[i] == QLatin1String("bold"))
                    t.bold = true;
                else if (w[i] == QLatin1String("left") || w[i] == QLatin1String("center") || w[i] == QLatin1String("right"))
                    t.align = w[i];
                else
                    t.colour = w[i];
            }
            window->texts.push_back(t);
        } else if (d == QLatin1String("areaset") && (w.size() == 4 || (w.size() == 5 && w[4] == QLatin1String("fields")))) {
            // Compiled here only to report a bad pattern with its line; the text itself is stored.
            if (!QRegularExpression(w[3]).isValid())
                return fail(QStringLiteral("areaset pattern '%1' is not a regular expression").arg(w[3]));
            window->areaSets.push_back({w[1], w[2], w[3], w.size() == 5, lineNumber});
        } else if (d == QLatin1String("item") && w.size() >= 7 && toInts(w, 2, 4, n)) {
            LayoutItem item;
            item.name = w[1];
            item.rect = QRect(n[0], n[1], n[2], n[3]);
            item.look = w[6];
            item.line = lineNumber;
            if (item.name.isEmpty() || item.name.contains(QLatin1Char(',')))
                return fail(QStringLiteral("an item name must be non-empty and free of commas"));
            if (item.rect.width() <= 0 || item.rect.height() <= 0)
                return fail(QStringLiteral("item '%1' has no area").arg(item.name));
            // Options start after the look. In "item ok 10 20 30 40 icon check once" the glyph is
            // word 7, so they start at 8.
            int i = 7;
            if (item.look == QLatin1String("icon")) {
                if (w.size() < 8)
                    return fail(QStringLiteral("icon needs a glyph"));
                item.glyph = w[7];
                i = 8;
            }
            while (i < w.size()) {
                // Steps over the keyword and its four numbers; with too few numbers it ends up as
                // an unknown option.
                if (w[i] == QLatin1String("textrect") && toInts(w, i + 1, 4, n)) {
                    item.textRect = QRect(n[0], n[1], n[2], n[3]);
                    i += 5;
                } else if (w[i] == QLatin1String("slant") && toInts(w, i + 1, 2, n)) {
                    item.hasSlant = true;
                    item.slantA = n[0];
                    item.slantB = n[1];
                    i += 3;
                } else if (w[i] == QLatin1String("once")) {
                    item.once = true;
                    ++i;
                } else {
                    return fail(QStringLiteral("unknown item option '%1'").arg(w[i]));
                }
            }
            window->items.push_back(item);
        } else {
            return fail(QStringLiteral("cannot read '%1'").arg(w.join(QLatin1Char(' '))));
        }
    }
    // Checked only at the end because both directives may follow their window in any order. The
    // layout may already hold windows from other files, hence the comparison with path.
    for (const LayoutWindow& win : layout.windows)
        if (win.source == path && (win.ini.isEmpty() || win.prefix.isEmpty())) {
            error = path + QStringLiteral(": a window needs 'ini' and 'pictures'");
            return false;
        }
    return true;
}
