// The readable layout sources of the default skin (data/skins/*.layout) and their parser.
//
// A layout file is a list of lines, one directive each; '#' starts a comment, words are
// separated by blanks, and "double quotes" keep blanks inside a word. A file describes one or
// more windows (from a `window` line to the next) and any number of fixed pictures:
//
//   window <width> <height>          starts a window
//   ini <path>                       its skin file, relative to the skins folder
//   pictures <prefix>                picture names: <prefix>_Normal.bmp, _Over, _Down, _Disable, _Hide
//   corner <radius>                  a mask (<prefix>_Mask.bmp) that rounds the corners
//   transparent <r> <g> <b>          TransparentColor of the skin
//   offset <x> <y>                   OffsetX / OffsetY
//   panel <x> <y> <w> <h> <kind>     background decoration: title, side, inset, line, accent
//   text <x> <y> <w> <h> "<text>" <size> [bold] [left|center|right] [accent|silver|grey|white]
//   item "<name>" <x> <y> <w> <h> <look> [glyph] [textrect <x> <y> <w> <h>] [slant <a> <b>] [once]
//       looks: button, tab, label, link, icon <glyph>, area, picture, track, progress, udbox,
//       check, colour, swatch, hidden; glyphs: minimise, close, help, left, right, up, down, globe,
//       plus, keyboard, mouse, mousepad, headset, speaker, chassis, fan, hub (device types), rgb,
//       single (colour modes)
//       A window with swatches also gets <prefix>_ColorMask.bmp: black (key colour 0) inside
//       each swatch, white elsewhere, so that ColorMask items tint exactly the swatch.
//   areaset "<area>" <prefix> "<regex>" [fields]
//       replacement pictures of an area item for one set of items that lie on it:
//       <prefix>_normal.bmp, _over.bmp, _down.bmp, _disable.bmp, each the size of the area, with
//       the background, the area and the items whose names match the regex. With `fields` the
//       set's "... Edit" items are drawn as input fields. Items of any area set are drawn into
//       the window's own pictures only when they belong to its first set.
//
// Fixed pictures (in the skins folder):
//   arrows <length> <breadth>        the eight track-bar thumb pictures
//   scrollbar <file>                 the 8 x 3 cell scroll-bar picture
//   toolbutton <prefix> <w> <h> plain|badge   <prefix>_normal.bmp, _over.bmp, _down.bmp
//   icon <file> plugged|unplugged    a tray icon (also copied beside the program)
//   mouse <file> <w> <h>             a device picture: the mouse from above on a dark ground
//   direction <prefix> <w> <h> <bw>  <prefix>_normal.bmp, _over.bmp, _down.bmp: a w x h area with an
//                                    up button (bw wide) at its left and a down button at its right
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

struct LayoutItem {
    QString name;
    QRect rect;
    QString look;
    QString glyph;
    QRect textRect;  // empty: none
    bool hasSlant = false;
    int slantA = 0, slantB = 0;
    bool once = false;
    int line = 0;
};

struct LayoutPanel {
    QRect rect;
    QString kind;
};

struct LayoutText {
    QRect rect;
    QString text;
    int size = 10;
    bool bold = false;
    QString align = QStringLiteral("left");
    QString colour = QStringLiteral("silver");
};

struct LayoutAreaSet {
    QString area;    // the area item
    QString prefix;  // picture files, relative to the skins folder
    QString pattern; // regular expression over item names
    bool fields = false;
    int line = 0;
};

struct LayoutWindow {
    QString source;  // layout file, for messages
    QSize size;
    QString ini;
    QString prefix;
    int corner = 0;
    bool transparent = false;
    int transparentRgb[3] = {0, 0, 0};
    int offsetX = 0, offsetY = 0;
    std::vector<LayoutPanel> panels;
    std::vector<LayoutText> texts;
    std::vector<LayoutItem> items;
    std::vector<LayoutAreaSet> areaSets;
};

struct FixedPicture {
    QString kind;  // arrows, scrollbar, toolbutton, icon
    QStringList args;
};

struct Layout {
    std::vector<LayoutWindow> windows;
    std::vector<FixedPicture> fixed;
};

// Reads one layout file into layout; false with a message "file:line: ..." on the first error.
bool ReadLayoutFile(const QString& path, Layout& layout, QString& error);
