#include "render.h"

#include "skin/bmp_indexed.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <unordered_map>

namespace {

// The theme. Colours of the program's texts are Windows values (0x00BBGGRR): the accent
// 0xFBB720 is this blue.
const QColor kBackground(0x32, 0x32, 0x32);
const QColor kDarker(0x28, 0x28, 0x28);
const QColor kDarkest(0x1E, 0x1E, 0x1E);
const QColor kBorder(0x4E, 0x4E, 0x4E);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kAccent(0x20, 0xB7, 0xFB);
const QColor kAccentDark(0x12, 0x6E, 0x98);
const QColor kArrowKey(0xFF, 0x00, 0xFF);  // key colour of the thumb pictures

// The order matters: the values index kStateNames, the colour arrays in drawItem and the file
// names of area sets, and RenderFixed casts 0 to 2 back to Normal, Over and Down. StateCount is
// the size of these tables, not a state to draw.
enum State { Normal, Over, Down, Disable, StateCount };
const char* const kStateNames[StateCount] = {"Normal", "Over", "Down", "Disable"};

// Any name not listed here, \"silver\" among them, gives silver, so a misspelt colour is not
// reported.
QColor textColour(const QString& name)
{
    if (name == QLatin1String("accent"))
        return kAccent;
    if (name == QLatin1String("grey"))
        return kGrey;
    if (name == QLatin1String("white"))
        return Qt::white;
    return kSilver;
}

// Pictures are drawn in window (logical) pixels; a picture for screens of twice the density is
// the same drawing on a canvas of twice the size.
constexpr int kHighDensity = 2;

QImage canvas(QSize size, int scale, QImage::Format format = QImage::Format_RGB32)
{
    return QImage(size * scale, format);
}

void scalePainter(QPainter& p, int scale) { p.scale(scale, scale); }

QRect scaled(const QRect& r, int scale) { return QRect(r.topLeft() * scale, r.size() * scale); }

// Keeps a picture to 256 colours where antialiasing made more: the most used half of the palette
// are the picture's most used colours, the other half is picked so that every colour left out
// lies as near as can be to one kept (the shades of glyph and corner edges are covered evenly);
// each colour left out is drawn in its nearest kept one. Only when no pixel moves by more than
// kMaxShift in any channel; a picture whose colours do not allow that (a photograph, a glow)
// stays as it is. Returns the largest shift made (0: none, -1: the picture kept its colours).
int keepToPalette(QImage& bgr)
{
    constexpr std::size_t kPalette = 256, kMostUsed = 128;
    constexpr int kMaxShift = 8;
    std::unordered_map<std::uint32_t, std::uint32_t> counts;
    for (int y = 0; y < bgr.height(); ++y) {
        const uchar* p = bgr.constScanLine(y);
        for (int x = 0; x < bgr.width(); ++x, p += 3)
            ++counts[std::uint32_t(p[0] | p[1] << 8 | p[2] << 16)];
    }
    if (counts.size() <= kPalette)
        return 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byUse(counts.begin(), counts.end());
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    auto distance = [](std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const int d = int((a >> (8 * ch)) & 0xFF) - int((b >> (8 * ch)) & 0xFF);
            sum += d * d;
        }
        return sum;
    };
    auto shiftOf = [](std::uint32_t a, std::uint32_t b) {
        int shift = 0;
        for (int ch = 0; ch < 3; ++ch)
            shift = std::max(shift, std::abs(int((a >> (8 * ch)) & 0xFF) - int((b >> (8 * ch)) & 0xFF)));
        return shift;
    };
    std::vector<std::uint32_t> colours;
    for (const auto& entry : byUse)
        colours.push_back(entry.first);
    std::vector<bool> kept(colours.size(), false);
    std::vector<int> nearestDistance(colours.size(), INT_MAX);
    std::vector<std::size_t> nearest(colours.size(), 0);
    auto keep = [&](std::size_t k) {
        kept[k] = true;
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (const int d = distance(colours[i], colours[k]); d < nearestDistance[i]) {
                nearestDistance[i] = d;
                nearest[i] = k;
            }
    };
    for (std::size_t k = 0; k < kMostUsed; ++k)
        keep(k);
    for (std::size_t n = kMostUsed; n < kPalette; ++n) {
        std::size_t farthest = 0;
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (!kept[i] && (kept[farthest] || nearestDistance[i] > nearestDistance[farthest]))
                farthest = i;
        keep(farthest);
    }
    int largest = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> replaced;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (kept[i])
            continue;
        largest = std::max(largest, shiftOf(colours[i], colours[nearest[i]]));
        replaced.emplace(colours[i], colours[nearest[i]]);
    }
    if (largest > kMaxShift)
        return -1;
    for (int y = 0; y < bgr.height(); ++y) {
        uchar* p = bgr.scanLine(y);
        for (int x = 0; x < bgr.width(); ++x, p += 3) {
            const auto found = replaced.find(std::uint32_t(p[0] | p[1] << 8 | p[2] << 16));
            if (found == replaced.end())
                continue;
            p[0] = uchar(found->second);
            p[1] = uchar(found->second >> 8);
            p[2] = uchar(found->second >> 16);
        }
    }
    return std::max(largest, 1);
}

// Written in as few bytes as the bitmap formats allow: 8-bit palette (run-length encoded where
// that is smaller) when the picture has at most 256 colours (see keepToPalette), else 24 bits.
bool saveBmp(const QImage& image, const QString& path, QString& error)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    if (const int shift = keepToPalette(bgr); shift != 0 && qEnvironmentVariableIsSet("SKINGEN_VERBOSE"))
        std::fprintf(stderr, "skingen: %s: %s\n", qPrintable(QFileInfo(path).fileName()),
                     shift < 0 ? "more than 256 colours, 24 bits" : qPrintable(QStringLiteral("rare shades moved by up to %1").arg(shift)));
    std::vector<std::uint8_t> packed;
    packed.reserve(std::size_t(bgr.width()) * bgr.height() * 3);
    for (int y = 0; y < bgr.height(); ++y)
        packed.insert(packed.end(), bgr.constScanLine(y), bgr.constScanLine(y) + std::size_t(bgr.width()) * 3);
    const std::vector<std::uint8_t> file = EncodeBitmap(bgr.width(), bgr.height(), packed);
    QSaveFile out(path);
    if (file.empty() || !out.open(QIODevice::WriteOnly)
        || out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size())) != qint64(file.size())
        || !out.commit()) {
        error = path + QStringLiteral(": cannot be written");
        return false;
    }
    return true;
}

// "<name>@2x.<ext>" beside "<name>.<ext>".
QString highDensityName(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? path.left(dot) + QStringLiteral("@2x") + path.mid(dot) : path + QStringLiteral("@2x");
}

// The picture drawn by draw (given its scale) at path, and at twice the size beside it.
bool savePictures(const QString& path, const std::function<QImage(int scale)>& draw, QString& error)
{
    const QImage single = draw(1);
    const QImage dense = draw(kHighDensity);
    if (dense.size() != single.size() * kHighDensity) {
        error = path + QStringLiteral(": the picture for dense screens is not twice the size");
        return false;
    }
    return saveBmp(single, path, error) && saveBmp(dense, highDensityName(path), error);
}

QPainterPath roundedRect(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Draws a line symbol in the middle of r. All shapes are built from the centre c and the half size
// s, so they scale with the box, and the painter's own pen, brush and font come back at the end. A
// name without a branch of its own ends as the down arrow.
void drawGlyph(QPainter& p, const QString& glyph, const QRectF& r, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The line grows with the box but never gets thinner than 1.5: a box 24 high gets a width of
    // 2, one 12 high would get 1 and is raised to 1.5.
    QPen pen(colour, std::max(1.5, r.height() / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The shorter side decides, so a symbol keeps its proportions in a wide or tall box. In a 50 x
    // 24 box s is 24 * 0.32 = 7.68.
    const qreal s = std::min(r.width(), r.height()) * 0.32;
    const QPointF c = r.center();
    if (glyph == QLatin1String("minimise")) {
        p.drawLine(QPointF(c.x() - s, c.y() + s * 0.6), QPointF(c.x() + s, c.y() + s * 0.6));
    } else if (glyph == QLatin1String("close")) {
        p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
        p.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
    } else if (glyph == QLatin1String("help")) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(int(r.height() * 0.7));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
    } else if (glyph == QLatin1String("plus")) {
        p.drawLine(c + QPointF(-s, 0), c + QPointF(s, 0));
        p.drawLine(c + QPointF(0, -s), c + QPointF(0, s));
    } else if (glyph == QLatin1String("keyboard")) {
        const QRectF body(c.x() - s * 1.4, c.y() - s * 0.8, s * 2.8, s * 1.6);
        p.drawRoundedRect(body, 2, 2);
        // The round cap is what turns each drawPoint below into a dot as wide as the pen.
        p.setPen(QPen(colour, std::max(1.0, pen.widthF() * 0.8), Qt::SolidLine, Qt::RoundCap));
        // Five dots at 1/6 to 5/6 of the width, in rows at 1/4 and 2/4 of the height; the bar that
        // follows takes the third row at 3/4.
        for (int row = 0; row < 2; ++row)
            for (int k = 0; k < 5; ++k)
                p.drawPoint(QPointF(body.left() + body.width() * (k + 1) / 6, body.top() + body.height() * (row + 1) / 4));
        p.drawLine(QPointF(body.left() + body.width() * 0.3, body.top() + body.height() * 0.75),
                   QPointF(body.right() - body.width() * 0.3, body.top() + body.height() * 0.75));
    } else if (glyph == QLatin1String("mouse")) {
        const QRectF body(c.x() - s * 0.7, c.y() - s * 1.1, s * 1.4, s * 2.2);
        p.drawRoundedRect(body, s * 0.7, s * 0.7);
        p.drawLine(QPointF(c.x(), body.top()), QPointF(c.x(), body.top() + s * 0.8));
    } else if (glyph == QLatin1String("mousepad")) {
        p.drawRoundedRect(QRectF(c.x() - s * 1.4, c.y() - s, s * 2.8, s * 2), 3, 3);
        p.drawRoundedRect(QRectF(c.x() + s * 0.2, c.y() - s * 0.6, s * 0.7, s * 1.1), s * 0.35, s * 0.35);
    } else if (glyph == QLatin1String("headset")) {
        // QPainter counts arc angles in sixteenths of a degree, counter-clockwise from three
        // o'clock, so 0 to 180 * 16 is the upper half: the head band.
        p.drawArc(QRectF(c.x() - s, c.y() - s * 1.1, s * 2, s * 2), 0, 180 * 16);
        p.drawRoundedRect(QRectF(c.x() - s * 1.15, c.y() - s * 0.1, s * 0.5, s * 0.9), 2, 2);
        p.drawRoundedRect(QRectF(c.x() + s * 0.65, c.y() - s * 0.1, s * 0.5, s * 0.9), 2, 2);
    } else if (glyph == QLatin1String("speaker")) {
        p.drawRoundedRect(QRectF(c.x() - s * 0.8, c.y() - s * 1.2, s * 1.6, s * 2.4), 2, 2);
        p.drawEllipse(QPointF(c.x(), c.y() + s * 0.35), s * 0.45, s * 0.45);
        p.drawEllipse(QPointF(c.x(), c.y() - s * 0.6), s * 0.15, s * 0.15);
    } else if (glyph == QLatin1String("chassis")) {
        p.drawRoundedRect(QRectF(c.x() - s * 0.8, c.y() - s * 1.2, s * 1.6, s * 2.4), 2, 2);
        p.drawLine(QPointF(c.x() - s * 0.4, c.y() - s * 0.7), QPointF(c.x() + s * 0.4, c.y() - s * 0.7));
        p.drawLine(QPointF(c.x() - s * 0.4, c.y() - s * 0.3), QPointF(c.x() + s * 0.4, c.y() - s * 0.3));
        p.drawEllipse(QPointF(c.x(), c.y() + s * 0.6), s * 0.15, s * 0.15);
    } else if (glyph == QLatin1String("fan")) {
        p.drawEllipse(c, s * 1.2, s * 1.2);
        p.drawEllipse(c, s * 0.2, s * 0.2);
        // The same arc is drawn three times, turned by 120 degrees around the centre. The inner
        // save and restore undo each turn; without them the moves and rotations would add up.
        for (int blade = 0; blade < 3; ++blade) {
            p.save();
            p.translate(c);
            p.rotate(120.0 * blade);
            p.drawArc(QRectF(-s * 0.1, -s * 0.95, s * 0.9, s * 0.9), 90 * 16, 150 * 16);
            p.restore();
        }
    } else if (glyph == QLatin1String("hub")) {
        p.drawLine(QPointF(c.x(), c.y() + s), QPointF(c.x(), c.y() - s));
        p.drawLine(QPointF(c.x(), c.y()), QPointF(c.x() - s, c.y() - s * 0.6));
        p.drawLine(QPointF(c.x(), c.y() + s * 0.3), QPointF(c.x() + s, c.y() - s * 0.3));
        p.drawEllipse(QPointF(c.x(), c.y() + s * 1.1), s * 0.2, s * 0.2);
        p.drawRect(QRectF(c.x() - s * 1.15, c.y() - s * 0.85, s * 0.3, s * 0.3));
        p.drawEllipse(QPointF(c.x() + s, c.y() - s * 0.45), s * 0.18, s * 0.18);
    } else if (glyph == QLatin1String("rgb") || glyph == QLatin1String("single")) {
        // Colour modes: three dots of the primaries, or one dot in the item's own colour.
        p.setPen(Qt::NoPen);
        // Dots of radius d stand 2.2 * d apart, which leaves a gap of 0.2 * d between neighbours.
        // The three primaries are the same in every state, while the single dot follows the state
        // through colour.
        const qreal d = s * 0.55;
        if (glyph == QLatin1String("single")) {
            p.setBrush(colour);
            p.drawEllipse(c, d * 1.2, d * 1.2);
        } else {
            const QColor dots[] = {QColor(0xE0, 0x40, 0x40), QColor(0x40, 0xC0, 0x50), QColor(0x40, 0x80, 0xF0)};
            for (int k = 0; k < 3; ++k) {
                p.setBrush(dots[k]);
                p.drawEllipse(QPointF(c.x() + (k - 1) * d * 2.2, c.y()), d, d);
            }
        }
    } else if (glyph == QLatin1String("globe")) {
        p.drawEllipse(c, s, s);
        p.drawEllipse(c, s * 0.45, s);
        p.drawLine(c + QPointF(-s, 0), c + QPointF(s, 0));
    } else {
        // The arrows are open angles of three points: drawPolyline does not join the last point to
        // the first. The last branch takes \"down\" and every unknown or empty glyph name.
        QPolygonF tri;
        if (glyph == QLatin1String("left"))
            tri << c + QPointF(s * 0.5, -s) << c + QPointF(-s * 0.5, 0) << c + QPointF(s * 0.5, s);
        else if (glyph == QLatin1String("right"))
            tri << c + QPointF(-s * 0.5, -s) << c + QPointF(s * 0.5, 0) << c + QPointF(-s * 0.5, s);
        else if (glyph == QLatin1String("up"))
            tri << c + QPointF(-s, s * 0.5) << c + QPointF(0, -s * 0.5) << c + QPointF(s, s * 0.5);
        else
            tri << c + QPointF(-s, -s * 0.5) << c + QPointF(0, s * 0.5) << c + QPointF(s, -s * 0.5);
        p.drawPolyline(tri);
    }
    p.restore();
}

// A vertical gradient in a fixed number of steps of solid colour: buttons of every height, at
// every density, share the same few colours, so that the pictures keep to a palette of 256.
QLinearGradient steppedGradient(const QRectF& r, const QColor& top, const QColor& bottom)
{
    constexpr int kSteps = 24;
    constexpr qreal kEdge = 1e-5;  // each step ends just before the next begins
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    for (int i = 0; i < kSteps; ++i) {
        const qreal t = qreal(i) / (kSteps - 1);
        const QColor c = QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                          top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                          top.blueF() + (bottom.blueF() - top.blueF()) * t);
        const QColor exact(c.red(), c.green(), c.blue());
        g.setColorAt(qreal(i) / kSteps, exact);
        g.setColorAt(qreal(i + 1) / kSteps - kEdge, exact);
    }
    return g;
}

void drawButton(QPainter& p, const QRectF& r, State state, qreal radius = 4)
{
    QLinearGradient g;
    QColor border;
    switch (state) {
    case Normal: g = steppedGradient(r, QColor(0x48, 0x48, 0x48), QColor(0x3A, 0x3A, 0x3A)); border = kBorder; break;
    case Over: g = steppedGradient(r, QColor(0x54, 0x54, 0x54), QColor(0x44, 0x44, 0x44)); border = kAccent; break;
    case Down: g = steppedGradient(r, kAccent, kAccentDark); border = kAccent; break;
    default: g = steppedGradient(r, QColor(0x38, 0x38, 0x38), QColor(0x34, 0x34, 0x34)); border = QColor(0x3E, 0x3E, 0x3E); break;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawPath(roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius));
}

// Paints a sunken field with the same half-pixel inset as drawButton. It too leaves its pen, brush
// and antialiasing set on the painter.
void drawInset(QPainter& p, const QRectF& r, const QColor& fill = kDarker)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3C, 0x3C, 0x3C), 1));
    p.setBrush(fill);
    p.drawPath(roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3));
}

// Paints one item in one state over what is already there, choosing the shape by the item's look.
// A look without a branch paints nothing, so the background shows through. RenderWindow,
// renderAreaSet and the direction pictures all draw through here, which keeps the same look alike
// in all of them.
void drawItem(QPainter& p, const LayoutItem& item, State state)
{
    // The conversion to QRectF matters: its right() and bottom() are left plus width and top plus
    // height, one more than the QRect methods of the same names give. The arithmetic below counts
    // on that.
    const QRectF r = item.rect;
    const QString& look = item.look;
    p.save();
    if (look == QLatin1String("button")) {
        drawButton(p, r, state);
    } else if (look == QLatin1String("tab")) {
        // Indexed by State, as are the other colour arrays here. A chosen tab (Down) has the
        // window's background colour and so runs into the page around it.
        const QColor fill[] = {QColor(0x2C, 0x2C, 0x2C), QColor(0x3A, 0x3A, 0x3A), kBackground, kBackground};
        p.fillRect(r, fill[state]);
        // The line along the lower edge is 3 pixels high for the chosen tab and 2 otherwise. For a
        // tab at y 10 and 30 high, bottom is 40, so the chosen line fills rows 37 to 39.
        const int bar = state == Down ? 3 : 2;
        const QColor line[] = {QColor(0x3C, 0x3C, 0x3C), QColor(0x60, 0x60, 0x60), kAccent, kBackground};
        p.fillRect(QRectF(r.left(), r.bottom() - bar, r.width(), bar), line[state]);
    } else if (look == QLatin1String("icon")) {
        // Only these two states get a plate behind the glyph; in Normal and Disable the glyph
        // stands on the bare background.
        if (state == Over || state == Down) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(state == Over ? QColor(0x46, 0x46, 0x46) : QColor(0x24, 0x24, 0x24));
            p.drawPath(roundedRect(r, 4));
        }
        const QColor colour[] = {kSilver, Qt::white, kAccent, QColor(0x4A, 0x4A, 0x4A)};
        drawGlyph(p, item.glyph, r, colour[state]);
    } else if (look == QLatin1String("area")) {
        drawInset(p, r, QColor(0x2C, 0x2C, 0x2C));
    } else if (look == QLatin1String("field")) {
        // An input field: a number box lies on it while it is in use.
        p.setRenderHint(QPainter::Antialiasing);
        // Down has no look of its own here: it falls through to the border and fill of Normal.
        p.setPen(QPen(state == Over ? kAccent : state == Disable ? QColor(0x3E, 0x3E, 0x3E) : kBorder, 1));
        p.setBrush(state == Disable ? kDarker : kDarkest);
        p.drawPath(roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3));
    } else if (look == QLatin1String("colour")) {
        // The program paints the colour inside; disabled, the box stays dark.
        drawInset(p, r, state == Disable ? kDarker : QColor(0xF0, 0xF0, 0xF0));
        // The accent frame is drawn over the inset, one pixel wide for Over and two for Down.
        if (state == Over || state == Down) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(kAccent, state == Down ? 2 : 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
    } else if (look == QLatin1String("picture")) {
        drawInset(p, r, kDarker);
    } else if (look == QLatin1String("track")) {
        const QColor fill = state == Down ? kAccent : state == Disable ? QColor(0x2A, 0x2A, 0x2A) : kDarkest;
        // The shape decides the direction: taller than wide is vertical, and a square counts as
        // horizontal. The groove is 4 thick, centred, and ends 2 short of each side, so a 100 x 16
        // item at 0,0 gets a groove at 2,6 of 96 x 4.
        const bool vertical = r.width() < r.height();
        const QRectF groove = vertical ? QRectF(r.center().x() - 2, r.top() + 2, 4, r.height() - 4)
                                       : QRectF(r.left() + 2, r.center().y() - 2, r.width() - 4, 4);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(groove, 2, 2);
    } else if (look == QLatin1String("progress")) {
        // The Over picture takes the accent face that buttons show as Down, and the Down picture
        // takes the light face of Over. The two names are crossed on purpose of the look, so do
        // not read them as the button states.
        if (state == Normal || state == Disable)
            drawInset(p, r, kDarkest);
        else
            drawButton(p, r, state == Over ? Down : Over, 3);
    } else if (look == QLatin1String("udbox")) {
        drawInset(p, QRectF(r.left(), r.top(), r.width() - 16, r.height()));
        const QRectF arrows(r.right() - 15, r.top(), 16, r.height());
        const QRectF up(arrows.left(), arrows.top(), 16, r.height() / 2);
        const QRectF down(arrows.left(), up.bottom(), 16, r.height() - r.height() / 2);
        drawButton(p, up, state, 2);
        drawButton(p, down, state, 2);
        const QColor colour = state == Disable ? QColor(0x4A, 0x4A, 0x4A) : state == Down ? Qt::white : kSilver;
        drawGlyph(p, QStringLiteral("up"), up, colour);
        drawGlyph(p, QStringLiteral("down"), down, colour);
    } else if (look == QLatin1String("swatch")) {
        // The colour the program tints in: the inner rounded area (selected by the ColorMask picture).
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(state == Over ? kAccent : kBorder, 1));
        p.setBrush(QColor(0x90, 0x90, 0x90));
        // Without antialiasing a pen of width 1 also covers the row and column at the far edges,
        // so the rectangle is made one smaller to keep the outline inside the item.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (state == Down) {
            // Chosen: a frame in the accent colour around the tinted area.
            p.setPen(QPen(kAccent, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
    } else if (look == QLatin1String("check")) {
        // The box is at most 14 high and keeps a pixel free above and below in low items: height
        // 20 gives 14, height 12 gives 10. It sits at the left, centred in height; the rest of the
        // item is left for text.
        const qreal side = std::min<qreal>(14, r.height() - 2);
        const QRectF box(r.left() + 2, r.center().y() - side / 2, side, side);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor border = state == Over ? kAccent : state == Disable ? QColor(0x3E, 0x3E, 0x3E) : kBorder;
        p.setPen(QPen(border, 1));
        p.setBrush(state == Down ? kAccent : kDarker);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        if (state == Down) {
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The tick's corners are fractions of the box side, so it shrinks with the box.
            p.drawPolyline(QPolygonF{box.topLeft() + QPointF(side * 0.22, side * 0.52),
                                     box.topLeft() + QPointF(side * 0.42, side * 0.72),
                                     box.topLeft() + QPointF(side * 0.78, side * 0.3)});
        }
    }
    // label, link, hidden: the background shows in every state; the program draws their text.
    p.restore();
}

// A mouse seen from above, filling r: body, the split between the two main keys, the wheel and
// the two side keys on the left.
void drawMouseOutline(QPainter& p, const QRectF& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = r.adjusted(r.width() * 0.12, 2, -r.width() * 0.12, -2);
    const QLinearGradient g = steppedGradient(body, QColor(0x40, 0x40, 0x40), QColor(0x2A, 0x2A, 0x2A));
    p.setPen(QPen(QColor(0x5A, 0x5A, 0x5A), 2));
    p.setBrush(g);
    p.drawRoundedRect(body, body.width() * 0.48, body.width() * 0.48);
    const qreal split = body.top() + body.height() * 0.42;
    p.setPen(QPen(QColor(0x5A, 0x5A, 0x5A), 1.5));
    p.drawLine(QPointF(body.center().x(), body.top() + 2), QPointF(body.center().x(), split));
    p.drawLine(QPointF(body.left() + 4, split), QPointF(body.right() - 4, split));
    p.setPen(QPen(kAccent, 1.5));
    p.setBrush(kDarkest);
    p.drawRoundedRect(QRectF(body.center().x() - 7, body.top() + body.height() * 0.12, 14, body.height() * 0.2), 6, 6);
    p.setPen(QPen(QColor(0x5A, 0x5A, 0x5A), 1.5));
    p.setBrush(QColor(0x36, 0x36, 0x36));
    for (int i = 0; i < 2; ++i)
        p.drawRoundedRect(QRectF(body.left() - 5, body.top() + body.height() * (0.34 + 0.12 * i), 9, body.height() * 0.1), 3, 3);
    // Three small keys behind the wheel.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(body.center().x() - 10, body.top() + body.height() * (0.50 + 0.085 * i), 20,
                                 body.height() * 0.056), 3, 3);
    p.restore();
}

// The device picture of the main window: the mouse of the pages, lit like a gaming mouse (light
// strips along both sides, the DPI key behind the wheel, the name on the palm), on the inset
// ground of a picture item.
QImage devicePicture(int w, int h, int scale)
{
    QImage image = canvas(QSize(w, h), scale);
    image.fill(QColor(0x2A, 0x2A, 0x2A));  // the side column around the inset's round corners
    QPainter p(&image);
    scalePainter(p, scale);
    drawInset(p, QRectF(0, 0, w, h));
    p.setRenderHint(QPainter::Antialiasing);
    const qreal mouseH = h * 0.86, mouseW = mouseH * 0.7;
    const QRectF r((w - mouseW) / 2, (h - mouseH) / 2, mouseW, mouseH);
    const QRectF body = r.adjusted(r.width() * 0.12, 2, -r.width() * 0.12, -2);
    // A soft glow of the lighting under the body.
    QRadialGradient glow(body.center() + QPointF(0, body.height() * 0.1), body.height() * 0.62);
    glow.setColorAt(0, QColor(0x20, 0xB7, 0xFB, 70));
    glow.setColorAt(1, QColor(0x20, 0xB7, 0xFB, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(body.adjusted(-body.width() * 0.35, -6, body.width() * 0.35, 10));
    drawMouseOutline(p, r);
    // Light strips along the palm, inside the outline.
    const qreal radius = body.width() * 0.48;
    for (const int side : {-1, 1}) {
        const qreal x = body.center().x() + side * (body.width() / 2 - 5);
        QLinearGradient strip(QPointF(x, body.top() + radius), QPointF(x, body.bottom() - radius * 0.6));
        strip.setColorAt(0, QColor(0x20, 0xB7, 0xFB, 40));
        strip.setColorAt(0.5, kAccent);
        strip.setColorAt(1, QColor(0x20, 0xB7, 0xFB, 40));
        p.setPen(QPen(QBrush(strip), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, body.top() + body.height() * 0.46), QPointF(x, body.bottom() - radius * 0.7));
    }
    // The DPI key behind the wheel.
    const qreal dpiTop = body.top() + body.height() * 0.335;
    p.setPen(QPen(QColor(0x5A, 0x5A, 0x5A), 1));
    p.setBrush(kSilver);
    p.drawRoundedRect(QRectF(body.center().x() - 4, dpiTop, 8, body.height() * 0.05), 2, 2);
    // The name on the palm.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(7, int(body.width() * 0.16)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(kGrey);
    p.drawText(QRectF(body.left(), body.top() + body.height() * 0.66, body.width(), body.height() * 0.14),
               Qt::AlignCenter, QStringLiteral("K27"));
    p.end();
    return image;
}

// Paints all that does not depend on a state: ground, panels in layout order, texts, then the
// outline. State pictures, the Hide picture and area sets all start with it, so they agree
// wherever no item is drawn.
void drawBackground(QPainter& p, const LayoutWindow& window)
{
    const QRect all(QPoint(0, 0), window.size);
    p.fillRect(all, kBackground);
    for (const LayoutPanel& panel : window.panels) {
        const QRectF r = panel.rect;
        if (panel.kind == QLatin1String("title")) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, QColor(0x2E, 0x2E, 0x2E));
            g.setColorAt(1, QColor(0x24, 0x24, 0x24));
            p.fillRect(r, g);
            // The accent line is 2 high and starts one pixel above the lower edge, so it reaches
            // one row beyond the panel: a title of height 40 at y 0 has it in rows 39 and 40.
            p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 2), kAccent);
        } else if (panel.kind == QLatin1String("side")) {
            p.fillRect(r, QColor(0x2A, 0x2A, 0x2A));
            // right() is the first column after the panel, so the dividing line lies beside it: a
            // side panel 200 wide at x 0 gets its line in column 200.
            p.fillRect(QRectF(r.right(), r.top(), 1, r.height()), QColor(0x3C, 0x3C, 0x3C));
        } else if (panel.kind == QLatin1String("inset")) {
            drawInset(p, r);
        } else if (panel.kind == QLatin1String("line")) {
            p.fillRect(r, QColor(0x46, 0x46, 0x46));
        } else if (panel.kind == QLatin1String("accent")) {
            p.fillRect(r, kAccent);
        } else if (panel.kind == QLatin1String("mouse")) {
            drawMouseOutline(p, r);
        }
    }
    for (const LayoutText& text : window.texts) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // Layout sizes are points, turned into pixels at 96 per inch in whole numbers: size 10
        // gives 960 / 72 = 13. Nothing goes below 6 pixels. Setting pixels keeps the result free
        // of the screen's resolution.
        font.setPixelSize(std::max(6, text.size * 96 / 72));
        font.setBold(text.bold);
        p.setFont(font);
        p.setPen(textColour(text.colour));
        // A word other than center or right means left.
        const int align = text.align == QLatin1String("center") ? Qt::AlignHCenter
                          : text.align == QLatin1String("right") ? Qt::AlignRight : Qt::AlignLeft;
        p.drawText(text.rect, align | Qt::AlignVCenter, text.text);
    }
    // The outline comes last so that no panel covers it. It uses the same radius as makeMask and
    // so follows the edge along which the window is cut.
    if (window.corner > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(roundedRect(QRectF(all).adjusted(0.5, 0.5, -0.5, -0.5), window.corner));
    }
}

QImage makeMask(const LayoutWindow& window)
{
    // White outside the rounded outline is the key colour the program cuts away.
    QImage mask(window.size, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    // Antialiasing must stay off: smoothed edges would give greys, which do not equal the white
    // key colour and would not be cut away.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(roundedRect(QRectF(0, 0, window.size.width(), window.size.height()), window.corner));
    return mask;
}

// Builds the value of one ItemNNN entry. A plain item gives \"Name, 10,20,30,40\" and a once item
// \"Name,ONCE, 10,20,30,40\". Then come two slant numbers or the four of the text rectangle, never
// both: the slant wins when an item has the two.
QString itemLine(const LayoutItem& item)
{
    QString line = item.name + (item.once ? QStringLiteral(",ONCE, ") : QStringLiteral(", "));
    line += QStringLiteral("%1,%2,%3,%4").arg(item.rect.x()).arg(item.rect.y()).arg(item.rect.width()).arg(item.rect.height());
    if (item.hasSlant)
        line += QStringLiteral(",%1,%2").arg(item.slantA).arg(item.slantB);
    else if (!item.textRect.isEmpty())
        line += QStringLiteral(",%1,%2,%3,%4").arg(item.textRect.x()).arg(item.textRect.y())
                    .arg(item.textRect.width()).arg(item.textRect.height());
    return line;
}

// Which area sets (bits) an item belongs to.
unsigned areaSetsOf(const LayoutWindow& window, const LayoutItem& item)
{
    // Bit i stands for window.areaSets[i], so an item that matches the first and third pattern
    // gives 1 + 4 = 5. The patterns are not anchored: a match anywhere in the name counts unless
    // the pattern itself says ^ or $.
    unsigned sets = 0;
    for (std::size_t i = 0; i < window.areaSets.size(); ++i)
        if (QRegularExpression(window.areaSets[i].pattern).match(item.name).hasMatch())
            sets |= 1u << i;
    return sets;
}

// An item as the window's own pictures show it: items of an area set only in the first set.
bool drawnInWindow(const LayoutWindow& window, const LayoutItem& item)
{
    // An item of no set (0) is drawn, and so is one with bit 0 set, such as 1 or 5. With 2 or 4 it
    // belongs to later sets only and appears just in their pictures.
    const unsigned sets = areaSetsOf(window, item);
    return sets == 0 || (sets & 1u);
}

// The four pictures of one area set, each cut to the area.
bool renderAreaSet(const LayoutWindow& window, const LayoutAreaSet& set, const QString& skinsFolder,
                   QString& error)
{
    const auto area = std::find_if(window.items.begin(), window.items.end(),
                                   [&](const LayoutItem& i) { return i.name == set.area; });
    if (area == window.items.end()) {
        error = QStringLiteral("%1:%2: areaset names no item '%3'").arg(window.source).arg(set.line).arg(set.area);
        return false;
    }
    const QRegularExpression pattern(set.pattern);
    const char* const files[StateCount] = {"normal", "over", "down", "disable"};
    for (int state = 0; state < StateCount; ++state) {
        const QString name = set.prefix + QLatin1Char('_') + QLatin1String(files[state]) + QStringLiteral(".bmp");
        const auto draw = [&](int scale) {
            QImage picture = canvas(window.size, scale);
            QPainter p(&picture);
            scalePainter(p, scale);
            drawBackground(p, window);
            drawItem(p, *area, Normal);
            for (const LayoutItem& item : window.items) {
                if (&item == &*area || !pattern.match(item.name).hasMatch())
                    continue;
                LayoutItem shown = item;
                if (set.fields && item.name.endsWith(QLatin1String(" Edit")))
                    shown.look = QStringLiteral("field");
                drawItem(p, shown, State(state));
            }
            p.end();
            return picture.copy(scaled(area->rect, scale));
        };
        if (!savePictures(QDir(skinsFolder).filePath(name), draw, error))
            return false;
    }
    return true;
}

// The whole window at scale: its background, and each item in the look lookOf gives it (none: not
// drawn).
QImage windowPicture(const LayoutWindow& window, int scale,
                     const std::function<std::optional<State>(const LayoutItem&)>& lookOf)
{
    QImage picture = canvas(window.size, scale);
    QPainter p(&picture);
    scalePainter(p, scale);
    drawBackground(p, window);
    for (const LayoutItem& item : window.items)
        if (const std::optional<State> state = lookOf(item))
            drawItem(p, item, *state);
    return picture;
}

bool writeText(const QString& path, const QString& text, QString& error)
{
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed run
    // leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        error = path + QStringLiteral(": cannot be written");
        return false;
    }
    return true;
}

// ---- fixed pictures ----

QImage arrowPicture(int direction, bool disabled, int length, int breadth, int scale)
{
    // direction: 0 up, 1 down, 2 left, 3 right; up/down are length wide and breadth high.
    const bool horizontalShape = direction < 2;
    const QSize size(horizontalShape ? length : breadth, horizontalShape ? breadth : length);
    QImage image = canvas(size, scale);
    image.fill(kArrowKey);
    QPainter p(&image);
    scalePainter(p, scale);
    // Hard edges: the key colour around the arrow must stay exact.
    p.setRenderHint(QPainter::Antialiasing, false);
    const qreal w = size.width(), h = size.height();
    QPolygonF tri;
    switch (direction) {
    case 0: tri << QPointF(1, h - 1) << QPointF(w / 2, 1) << QPointF(w - 1, h - 1); break;
    case 1: tri << QPointF(1, 1) << QPointF(w / 2, h - 1) << QPointF(w - 1, 1); break;
    case 2: tri << QPointF(w - 1, 1) << QPointF(1, h / 2) << QPointF(w - 1, h - 1); break;
    default: tri << QPointF(1, 1) << QPointF(w - 1, h / 2) << QPointF(1, h - 1); break;
    }
    p.setPen(QPen(disabled ? QColor(0x90, 0x90, 0x90) : Qt::white, 1));
    p.setBrush(disabled ? QColor(0x5A, 0x5A, 0x5A) : kAccent);
    p.drawPolygon(tri);
    return image;
}

QImage scrollBarPicture(int scale)
{
    constexpr int kCell = 18;
    QImage image = canvas(QSize(8 * kCell, 3 * kCell), scale);
    image.fill(kDarker);
    QPainter p(&image);
    scalePainter(p, scale);
    for (int row = 0; row < 3; ++row) {
        const QColor glyph = row == 0 ? kSilver : row == 1 ? Qt::white : kAccent;
        const QColor face = row == 0 ? QColor(0x36, 0x36, 0x36) : row == 1 ? QColor(0x44, 0x44, 0x44) : QColor(0x2A, 0x2A, 0x2A);
        const QColor thumb = row == 0 ? QColor(0x5A, 0x5A, 0x5A) : row == 1 ? QColor(0x70, 0x70, 0x70) : kAccent;
        for (int column = 0; column < 8; ++column) {
            const QRectF cell(column * kCell, row * kCell, kCell, kCell);
            switch (column) {
            case 0: case 1: case 4: case 5: {
                p.fillRect(cell, face);
                const char* glyphs[] = {"up", "down", "", "", "left", "right"};
                drawGlyph(p, QLatin1String(glyphs[column]), cell, glyph);
                break;
            }
            case 2: case 6: {
                p.fillRect(cell, kDarker);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(thumb);
                // Caps of 4 pixels at both ends stay unstretched; keep the middle plain.
                p.drawRoundedRect(column == 2 ? cell.adjusted(4, 1, -4, -1) : cell.adjusted(1, 4, -1, -4), 3, 3);
                break;
            }
            default:
                p.fillRect(cell, row == 2 ? kDarkest : kDarker);
                break;
            }
        }
    }
    return image;
}

QImage toolButtonPicture(int w, int h, State state, bool badge, int scale)
{
    QImage image = canvas(QSize(w, h), scale);
    image.fill(kBackground);
    QPainter p(&image);
    scalePainter(p, scale);
    p.setRenderHint(QPainter::Antialiasing);
    if (state != Normal)
        drawButton(p, QRectF(0, 0, w, h), state == Over ? Over : Down);
    const QColor colour = state == Down ? Qt::white : state == Over ? Qt::white : kSilver;
    const QPointF c(w / 2.0, h / 2.0);
    const qreal radius = std::min(w, h) * 0.34;
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), 100 * 16, 280 * 16);
    // Arrow head at the arc's start.
    const QPointF tip(c.x() + radius * std::cos(100 * M_PI / 180), c.y() - radius * std::sin(100 * M_PI / 180));
    p.drawLine(tip, tip + QPointF(4, -3));
    p.drawLine(tip, tip + QPointF(4, 3));
    if (badge) {
        // A filled disc behind the count the program writes in the middle.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x30, 0x30));
        p.drawEllipse(c, radius * 0.78, radius * 0.78);
    }
    return image;
}

QImage iconPicture(int size, bool plugged)
{
    // The alpha channel is needed here, as the picture has no ground of its own; it is saved as
    // PNG, which keeps it.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are drawn on a grid of 64 x 64 and scaled to size. At 16 the factor is 0.25, so
    // the outline of 3 becomes 0.75 wide.
    p.scale(size / 64.0, size / 64.0);
    const QColor body = plugged ? QColor(0x3A, 0x3A, 0x3A) : QColor(0x50, 0x50, 0x50);
    p.setPen(QPen(plugged ? kAccent : QColor(0x90, 0x90, 0x90), 3));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(16, 6, 32, 52), 16, 16);
    p.drawLine(QPointF(32, 8), QPointF(32, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(plugged ? kAccent : QColor(0x90, 0x90, 0x90));
    p.drawRoundedRect(QRectF(29.5, 13, 5, 10), 2.5, 2.5);
    // The stroke is drawn last so that it lies over the body.
    if (!plugged) {
        p.setPen(QPen(QColor(0xE0, 0x30, 0x30), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 54), QPointF(54, 10));
    }
    return image;
}

// An icon file with PNG-compressed entries.
QByteArray icoFile(bool plugged)
{
    // The pictures are made first, since the directory at the head of the file holds the length
    // and position of each. sizes and pngs run in step: entry i describes picture i.
    const int sizes[] = {16, 24, 32, 48, 256};
    std::vector<QByteArray> pngs;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        iconPicture(size, plugged).save(&buffer, "PNG");
        pngs.push_back(png);
    }
    QByteArray out;
    // Numbers in an icon file are stored with the low byte first; u32 is two u16 with the low half
    // first.
    auto u16 = [&out](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](int v) { u16(v & 0xFFFF); u16((v >> 16) & 0xFFFF); };
    // The header is a reserved 0, type 1 for icons, and the number of pictures.
    u16(0);
    u16(1);
    u16(int(pngs.size()));
    // Picture data starts after the header of 6 bytes and one entry of 16 bytes per picture: 6 +
    // 16 * 5 = 86. Each entry then moves the offset on by the length of its picture.
    int offset = 6 + 16 * int(pngs.size());
    for (std::size_t i = 0; i < pngs.size(); ++i) {
        // Width and height have one byte each, so 256 does not fit; the format writes it as 0.
        out.append(char(sizes[i] >= 256 ? 0 : sizes[i])).append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        out.append(char(0)).append(char(0));
        // One colour plane and 32 bits per pixel.
        u16(1);
        u16(32);
        u32(int(pngs[i].size()));
        u32(offset);
        offset += int(pngs[i].size());
    }
    // The data must follow in the order of the entries, or the offsets written above would point
    // to the wrong pictures.
    for (const QByteArray& png : pngs)
        out.append(png);
    return out;
}

}  // namespace

bool RenderWindow(const LayoutWindow& window, const QString& skinsFolder, QString& error)
{
    QStringList seen;
    for (const LayoutItem& item : window.items) {
        if (seen.contains(item.name)) {
            error = QStringLiteral("%1:%2: item '%3' appears twice").arg(window.source).arg(item.line).arg(item.name);
            return false;
        }
        seen << item.name;
        if (!QRect(QPoint(0, 0), window.size).contains(item.rect)) {
            error = QStringLiteral("%1:%2: item '%3' reaches outside the window").arg(window.source).arg(item.line).arg(item.name);
            return false;
        }
    }
    for (const LayoutAreaSet& set : window.areaSets)
        if (!renderAreaSet(window, set, skinsFolder, error))
            return false;
    const QString iniPath = QDir(skinsFolder).filePath(window.ini);
    const QString folder = QFileInfo(iniPath).path();
    QString ini = QStringLiteral("; Generated by skingen from %1; edit the layout, not this file.\n[SCREEN]\n")
                      .arg(QFileInfo(window.source).fileName());
    for (int state = 0; state < StateCount; ++state) {
        const auto draw = [&](int scale) {
            return windowPicture(window, scale, [&](const LayoutItem& item) {
                return drawnInWindow(window, item) ? std::optional(State(state)) : std::nullopt;
            });
        };
        const QString name = window.prefix + QLatin1Char('_') + QLatin1String(kStateNames[state]) + QStringLiteral(".bmp");
        if (!savePictures(folder + QLatin1Char('/') + name, draw, error))
            return false;
        ini += QLatin1String(kStateNames[state]) + QLatin1Char('=') + name + QLatin1Char('\n');
    }
    {
        // Hide: the window without its items, so that a hidden item leaves the bare background.
        // Areas stay, as other items may lie on them.
        const auto draw = [&](int scale) {
            return windowPicture(window, scale, [](const LayoutItem& item) {
                return item.look == QLatin1String("area") ? std::optional(Normal) : std::nullopt;
            });
        };
        const QString name = window.prefix + QStringLiteral("_Hide.bmp");
        if (!savePictures(folder + QLatin1Char('/') + name, draw, error))
            return false;
        ini += QStringLiteral("Hide=") + name + QLatin1Char('\n');
    }
    if (window.corner > 0) {
        const QString name = window.prefix + QStringLiteral("_Mask.bmp");
        // The window's shape stays in window pixels: no picture for dense screens.
        if (!saveBmp(makeMask(window), folder + QLatin1Char('/') + name, error))
            return false;
        ini += QStringLiteral("Mask=") + name + QLatin1Char('\n');
    }
    // Swatches: a ColorMask picture whose black pixels (key colour 0) are the ones tinted.
    const bool swatches = std::any_of(window.items.begin(), window.items.end(),
                                      [](const LayoutItem& i) { return i.look == QLatin1String("swatch"); });
    if (swatches) {
        const auto draw = [&](int scale) {
            QImage colourMask = canvas(window.size, scale);
            colourMask.fill(Qt::white);
            QPainter p(&colourMask);
            scalePainter(p, scale);
            for (const LayoutItem& item : window.items)
                if (item.look == QLatin1String("swatch"))
                    p.fillRect(item.rect.adjusted(1, 1, -1, -1), Qt::black);
            return colourMask;
        };
        const QString name = window.prefix + QStringLiteral("_ColorMask.bmp");
        if (!savePictures(folder + QLatin1Char('/') + name, draw, error))
            return false;
        ini += QStringLiteral("ColorMask=") + name + QLatin1Char('\n');
    }
    if (window.transparent)
        ini += QStringLiteral("TransparentColor=%1,%2,%3\n").arg(window.transparentRgb[0])
                   .arg(window.transparentRgb[1]).arg(window.transparentRgb[2]);
    if (window.offsetX || window.offsetY)
        ini += QStringLiteral("OffsetX=%1\nOffsetY=%2\n").arg(window.offsetX).arg(window.offsetY);
    ini += QStringLiteral("\n[BUTTONPOS]\n");
    int index = 1;
    for (const LayoutItem& item : window.items)
        ini += QStringLiteral("Item%1=").arg(index++, 3, 10, QLatin1Char('0')) + itemLine(item) + QLatin1Char('\n');
    return writeText(iniPath, ini, error);
}

bool RenderFixed(const FixedPicture& picture, const QString& skinsFolder, const QString& iconFolder,
                 QString& error)
{
    const QDir skins(skinsFolder);
    const QStringList& a = picture.args;
    if (picture.kind == QLatin1String("arrows") && a.size() == 2) {
        const char* names[] = {"up", "down", "left", "right"};
        for (int direction = 0; direction < 4; ++direction)
            for (const bool disabled : {false, true}) {
                const QString file = QStringLiteral("scroll_arrow_%1%2.bmp").arg(QLatin1String(names[direction]),
                                                                               disabled ? QStringLiteral("_dis") : QString());
                const auto draw = [&](int scale) {
                    return arrowPicture(direction, disabled, a[0].toInt(), a[1].toInt(), scale);
                };
                if (!savePictures(skins.filePath(file), draw, error))
                    return false;
            }
        return true;
    }
    if (picture.kind == QLatin1String("scrollbar") && a.size() == 1)
        return savePictures(skins.filePath(a[0]), scrollBarPicture, error);
    if (picture.kind == QLatin1String("toolbutton") && a.size() == 4) {
        const char* states[] = {"normal", "over", "down"};
        for (int state = 0; state < 3; ++state) {
            const auto draw = [&](int scale) {
                return toolButtonPicture(a[1].toInt(), a[2].toInt(), State(state), a[3] == QLatin1String("badge"), scale);
            };
            if (!savePictures(skins.filePath(a[0] + QLatin1Char('_') + QLatin1String(states[state]) + QStringLiteral(".bmp")),
                              draw, error))
                return false;
        }
        return true;
    }
    if (picture.kind == QLatin1String("mouse") && a.size() == 3) {
        // A device picture: the mouse seen from above, made for a picture item of that size.
        const int w = a[1].toInt(), h = a[2].toInt();
        if (w <= 0 || h <= 0) {
            error = QStringLiteral("mouse picture '%1' needs a size").arg(a[0]);
            return false;
        }
        return savePictures(skins.filePath(a[0]), [&](int scale) { return devicePicture(w, h, scale); }, error);
    }
    if (picture.kind == QLatin1String("direction") && a.size() == 4) {
        // The up/down form of a direction area: the two icon buttons of its left/right form.
        const int w = a[1].toInt(), h = a[2].toInt(), button = a[3].toInt();
        if (w <= 0 || h <= 0 || button <= 0 || 2 * button > w) {
            error = QStringLiteral("direction picture '%1' needs a size").arg(a[0]);
            return false;
        }
        const char* states[] = {"normal", "over", "down"};
        for (int state = 0; state < 3; ++state) {
            const auto draw = [&](int scale) {
                QImage image = canvas(QSize(w, h), scale);
                image.fill(kBackground);
                QPainter p(&image);
                scalePainter(p, scale);
                for (const auto& [x, glyph] : {std::pair{0, "up"}, std::pair{w - button, "down"}}) {
                    LayoutItem item;
                    item.rect = QRect(x, 0, button, h);
                    item.look = QStringLiteral("icon");
                    item.glyph = QLatin1String(glyph);
                    drawItem(p, item, State(state));
                }
                return image;
            };
            if (!savePictures(skins.filePath(a[0] + QLatin1Char('_') + QLatin1String(states[state]) + QStringLiteral(".bmp")),
                              draw, error))
                return false;
        }
        return true;
    }
    if (picture.kind == QLatin1String("icon") && a.size() == 2) {
        const QByteArray ico = icoFile(a[1] == QLatin1String("plugged"));
        for (const QString& folder : {skinsFolder, iconFolder}) {
            if (folder.isEmpty())
                continue;
            QDir().mkpath(folder);
            QSaveFile out(QDir(folder).filePath(a[0]));
            if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size() || !out.commit()) {
                error = QDir(folder).filePath(a[0]) + QStringLiteral(": cannot be written");
                return false;
            }
        }
        return true;
    }
    error = QStringLiteral("cannot make fixed picture '%1 %2'").arg(picture.kind, a.join(QLatin1Char(' ')));
    return false;
}

// Writes the plugged picture as a PNG in each size, into the folder layout of an icon theme. Every
// size is drawn anew from the shapes rather than scaled from a larger picture, so edges stay
// sharp.
bool RenderThemeIcons(const QString& folder, QString& error)
{
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // The size fills both places marked %2: 48 gives <folder>/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        QDir().mkpath(dir);
        if (!iconPicture(size, true).save(dir + QStringLiteral("/qtx-k27.png"), "PNG")) {
            error = dir + QStringLiteral("/qtx-k27.png: cannot be written");
            return false;
        }
    }
    return true;
}
