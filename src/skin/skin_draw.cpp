// Composition of the work picture: state pictures, slanted copies, kind graphics and texts.
// Every pixel access goes through rows of 24-bit pictures and stays inside both pictures.
#include "skin/skin.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace {

// Rounding of the slant edges: add 0.5, then truncate.
int slantShift(int d, int slant, int h)
{
    // With slant 10 and h 20, the top row (d = 20) moves by 10 and the bottom row (d = 1) by 1.
    // The cast truncates towards zero, so a negative shift of -1.6 becomes -1, not -2.
    if (slant == 0 || h <= 0)
        return 0;
    return static_cast<int>(double(d) * slant / h + 0.5);
}

bool isDark(const uchar* p) { return p[0] <= 50 && p[1] <= 50 && p[2] <= 50; }

}  // namespace

// Edges are half-open: left and top belong to the item, right and bottom do not. A slanted item is
// decided by its slanted edges alone; the linked label is tried only for an item without slant.
bool TSkinButton::hitsMain(int x, int y) const
{
    const TSkinPart& m = main;
    if (m.isEmpty())
        return false;
    if (hasSlant()) {
        if (y < m.top || y >= m.bottom)
            return false;
        // Quick rejection against the box around both slanted edges, before the edges of this row
        // are worked out.
        if (x < std::min(m.left, m.left + slantLeft) || x >= std::max(m.right, m.right + slantRight))
            return false;
        // d counts rows up from the bottom, the same measure copyArea uses, so equal rectangles
        // are hit and painted along the same edges. With left 100, slantLeft 10 and rows 0 to 19,
        // the edge is at 110 in row 0 and at 101 in row 19.
        const int d = m.bottom - y, h = m.bottom - m.top;
        const int left = m.left + slantShift(d, slantLeft, h);
        const int right = m.right + slantShift(d, slantRight, h);
        return x >= left && x < right;
    }
    if (m.contains(x, y))
        return true;
    // With a linked item the point must also lie in that item's own main part, which LayoutText
    // may have shrunk to its text.
    if (linkClickable && !linkRect.isEmpty() && linkRect.contains(x, y))
        return !linkItem || linkItem->main.contains(x, y);
    return false;
}

// Picks the state picture for one part; null tells copyArea to leave the pixels below as they are.
// The order of the tests is the priority: hidden, checked, disabled, then the mouse states. A
// checked item therefore keeps the down picture even when disabled.
const SkinLayer* TSkin::stateBitmap(const TSkinButton& item, const TSkinPart& part) const
{
    // Hidden and disabled looks fall back to the normal picture when theirs is absent, whereas a
    // missing over or down picture draws nothing.
    auto orNormal = [this](const SkinLayer& picture) { return picture.isNull() ? &normalLayer_ : &picture; };
    auto orNothing = [](const SkinLayer& picture) { return picture.isNull() ? nullptr : &picture; };
    if (!item.visible)
        return orNormal(hide_);
    if (item.checked && !item.ignoreChecked)
        return orNothing(down_);
    if (!item.effectiveEnabled())
        return orNormal(disable_);
    // A pressed part shows the down picture only while the mouse is over it; dragging off it
    // brings back the normal one.
    if (!part.hover)
        return &normalLayer_;
    if (part.pressed)
        return orNothing(down_);
    if (item.kind == TSkinItemKind::Toggle && item.noOverLook)
        return &normalLayer_;
    return orNothing(over_);
}

// Notes pixels that the current look overwrites completely, so that they no longer depend on what
// was there before. Does nothing unless paintItem was given an area to measure into.
void TSkin::covers(const QRegion& region)
{
    if (!area_ || region.isEmpty())
        return;
    area_->covered += region;
    area_->drew = true;
}

// Notes drawing that lets the pixels below show through. If it reaches outside what this same look
// has already covered, the result depends on the older picture and onCovered drops to false for
// the rest of the look. Covering steps must therefore be reported before the drawing on top of
// them.
void TSkin::drawsOn(const QRect& rect)
{
    if (!area_ || rect.isEmpty())
        return;
    area_->drew = true;
    if (area_->onCovered && !(QRegion(rect) - area_->covered).isEmpty())
        area_->onCovered = false;
}

void TSkin::copyArea(const SkinLayer* source, const SkinRect& rect, int slantLeft, int slantRight)
{
    if (!source || source->isNull())
        return;
    // A source smaller than the window copies only its own part of rect.
    const int scale = scale_;
    const int maxX = std::min(workSize_.width(), source->width() / scale);
    const int maxY = std::min(workSize_.height(), source->height() / scale);
    const int h = rect.bottom - rect.top;
    const int firstRow = std::max(rect.top, 0), lastRow = std::min(rect.bottom, maxY);
    const bool slanted = slantLeft || slantRight;
    std::vector<QRect> rows;  // what a slanted copy covers, row by row
    for (int row = firstRow; row < lastRow; ++row) {
        int left = rect.left, right = rect.right;
        if (slanted) {
            const int d = rect.bottom - row;
            left += slantShift(d, slantLeft, h);
            right += slantShift(d, slantRight, h);
        }
        left = std::max(left, 0);
        right = std::min(right, maxX);
        if (right <= left)
            continue;
        if (area_ && slanted)
            rows.emplace_back(left, row, right - left, 1);
        if (drawing())
            for (int y = row * scale; y < (row + 1) * scale; ++y)
                source->readRow(y, left * scale, right * scale, work_.scanLine(y) + 3 * left * scale);
    }
    if (area_) {
        if (!slanted) {
            covers(QRect(QPoint(std::max(rect.left, 0), firstRow), QPoint(std::min(rect.right, maxX) - 1, lastRow - 1)));
        } else if (!rows.empty()) {
            QRegion region;
            region.setRects(rows.data(), static_cast<int>(rows.size()));
            covers(region);
        }
    }
    if (drawing())
        markDirty({rect.left + std::min(0, slantLeft), rect.top, rect.right + std::max(0, slantRight), rect.bottom});
}

// Chooses the text style in the same order as stateBitmap, but ignoreChecked and noOverLook play
// no part here: a checked item has the down style even if its picture ignores the check.
const TSkinTextStyle& TSkin::currentStyle(const TSkinButton& item) const
{
    if (item.checked)
        return item.styles[kStateDown];
    if (!item.effectiveEnabled())
        return item.styles[kStateDisabled];
    if (!item.main.hover)
        return item.styles[kStateNormal];
    if (item.main.pressed)
        return item.styles[kStateDown];
    return item.styles[kStateOver];
}

QFont TSkin::fontFor(const TSkinTextStyle& style) const
{
    // A size of 9 points gives 9 * 96 / 72 = 12 pixels. The lower limit of 1 is there because Qt
    // accepts only pixel sizes above zero.
    QFont font(fontName_);
    // Points at 96 dots per inch, as the skins were laid out.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size * 96.0 / 72.0))));
    font.setBold(style.style & kFontBold);
    font.setItalic(style.style & kFontItalic);
    font.setUnderline(style.style & kFontUnderline);
    font.setStrikeOut(style.style & kFontStrikeOut);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Without a style the item's current one is used, and only if visible is true. A given style draws
// in any case, which is how paintItem gives a linked label the state of its owner.
void TSkin::drawItemText(const TSkinButton& item, bool visible, const TSkinTextStyle* style)
{
    if (item.text.isEmpty() || (!style && !visible))
        return;
    // Text is drawn over what lies below, inside its clip.
    const QRect window(QPoint(0, 0), workSize_);
    // The area reported here must match the clip set on the painter below; for a progress bar that
    // is the overlap of bar and text rectangle.
    if (item.kind == TSkinItemKind::Progress)
        drawsOn(item.main.rect().toQRect().intersected(item.textRect.toQRect()).intersected(window));
    else
        drawsOn(item.textRect.toQRect().intersected(window));
    if (!drawing())
        return;
    const TSkinTextStyle& s = style ? *style : currentStyle(item);
    const QFont font = fontFor(s);
    const QFontMetrics fm(font);
    // The work picture carries the scale: the painter works in window pixels and renders the
    // glyphs at the device's resolution.
    QPainter painter(&work_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setBrush(Qt::NoBrush);
    const QRect textRect = item.textRect.toQRect();
    const int single = Qt::TextSingleLine | Qt::AlignVCenter;

    // Progress text is centred on the bar, not on textRect, which only clips it. Four copies
    // shifted by one pixel diagonally form an outline in the complementary colour (0x000000 gives
    // 0xFFFFFF), and the text itself must come last to lie on top.
    if (item.kind == TSkinItemKind::Progress) {
        const QRect mainRect = item.main.rect().toQRect();
        const QString shown = fm.elidedText(item.text, Qt::ElideRight, mainRect.width());
        const int w = std::min(fm.horizontalAdvance(shown), mainRect.width());
        QRect box(mainRect.left() + (mainRect.width() - w) / 2,
                  mainRect.top() + (mainRect.height() - fm.height()) / 2, w, fm.height());
        box = box.intersected(mainRect);
        painter.setClipRect(mainRect.intersected(textRect));
        painter.setPen(ToQColor(s.color ^ 0xFFFFFF));
        for (const QPoint offset : {QPoint(-1, -1), QPoint(-1, 1), QPoint(1, 1), QPoint(1, -1)})
            painter.drawText(box.translated(offset), single | Qt::AlignHCenter, shown);
        painter.setPen(ToQColor(s.color));
        painter.drawText(box, single | Qt::AlignHCenter, shown);
        markDirty(item.main.rect().intersected(item.textRect));
        return;
    }

    QRect rect = textRect;
    int horizontal = Qt::AlignHCenter;
    // A UDBox ignores align and wordWrap; its text is a single centred line.
    if (item.kind != TSkinItemKind::UDBox) {
        if (item.align < 0) {
            horizontal = Qt::AlignLeft;
            rect.setLeft(rect.left() + 4);
        } else if (item.align > 0) {
            horizontal = Qt::AlignRight;
            rect.setRight(rect.right() - 4);
        }
    }
    painter.setClipRect(textRect);
    painter.setPen(ToQColor(s.color));
    if (item.wordWrap && item.kind != TSkinItemKind::UDBox) {
        // The height of 1 << 20 is a practically unlimited box, so the full height of the wrapped
        // text is measured.
        const QRect needed = fm.boundingRect(QRect(0, 0, std::max(1, rect.width()), 1 << 20),
                                             Qt::TextWordWrap | horizontal, item.text);
        // Negative when the text is too tall. With -20 the top moves up by 10, so the middle of
        // the text stays in view and the clip cuts both ends.
        const int free = rect.height() - needed.height();
        rect.setTop(rect.top() + free / 2);
        painter.drawText(rect, Qt::TextWordWrap | Qt::AlignTop | horizontal, item.text);
    } else {
        const QString shown = fm.elidedText(item.text, Qt::ElideRight, std::max(0, rect.width()));
        painter.drawText(rect, single | horizontal, shown);
    }
    markDirty(item.textRect);
}

void TSkin::drawTrackBar(const TSkinButton& item)
{
    copyArea(&normalLayer_, item.track.rect());
    if (!item.effectiveEnabled() && !item.drawWhenDisabled)
        return;
    const bool hasThumbPicture = item.useThumb && !item.thumb.isEmpty();
    SkinRect fillRect;
    if (item.fill.isEmpty()) {
        fillRect = item.track.rect();
        if (item.vertical)
            fillRect.bottom = hasThumbPicture ? item.thumb.top + item.thumb.height() / 2 : item.thumbPos.y();
        else
            fillRect.right = hasThumbPicture ? item.thumb.left + item.thumb.width() / 2 : item.thumbPos.x();
    } else {
        const QPoint origin = hasThumbPicture ? QPoint(item.thumb.left, item.thumb.top) : item.thumbPos;
        const bool upwards = item.thumbCode == 1 || item.thumbCode == 3;
        fillRect.left = origin.x() + item.fill.left;
        fillRect.top = origin.y() + (upwards ? -item.fill.top : item.fill.top);
        fillRect.right = fillRect.left + item.fill.width();
        fillRect.bottom = fillRect.top + item.fill.height();
    }
    copyArea(down_.isNull() ? nullptr : &down_, fillRect);

    if (!hasThumbPicture)
        return;
    int index = item.thumbCode * 2 + (item.effectiveEnabled() ? 0 : 1);
    if (arrows_[index].isNull() && !item.effectiveEnabled() && item.drawWhenDisabled)
        index = item.thumbCode * 2;
    const QImage& arrow = arrows_[index];
    if (arrow.isNull())
        return;
    const QImage& pixels = scale_ > 1 && !denseArrows_[index].isNull() ? denseArrows_[index] : arrow;
    const std::uint32_t key = arrowKeys_[index];
    const uchar kb = ColorBlue(key), kg = ColorGreen(key), kr = ColorRed(key);
    const SkinRect t = item.thumb.rect().intersected({0, 0, workSize_.width(), workSize_.height()});
    // The thumb's key colour lets what lies below show through.
    drawsOn(t.intersected({t.left, t.top, item.thumb.left + arrow.width(), item.thumb.top + arrow.height()}).toQRect());
    if (!drawing())
        return;
    const int scale = pixels.width() / arrow.width();
    for (int y = t.top * scale; y < t.bottom * scale; ++y) {
        const int ay = y - item.thumb.top * scale;
        if (ay >= pixels.height())
            break;
        const uchar* src = pixels.constScanLine(ay);
        uchar* dst = work_.scanLine(y);
        for (int x = t.left * scale; x < t.right * scale; ++x) {
            const int ax = x - item.thumb.left * scale;
            if (ax >= pixels.width())
                break;
            const uchar* p = src + 3 * ax;
            if (p[0] == kb && p[1] == kg && p[2] == kr)
                continue;
            std::memcpy(dst + 3 * x, p, 3);
        }
    }
    markDirty(t);
}

void TSkin::drawProgress(const TSkinButton& item)
{
    const long long range = std::max(1LL, static_cast<long long>(item.progMax) - item.progMin);
    const long long pos = std::clamp<long long>(item.progPos, item.progMin, std::max(item.progMin, item.progMax));
    const long long numerator = (pos - item.progMin) * 100;
    const int p = static_cast<int>(std::clamp<long long>((numerator + range - 1) / range, 0, 100));
    SkinRect bar = item.main.rect();
    // In 64 bits: an item cut to the picture may end about 2^30 before it starts.
    auto cutOf = [p](int length) { return static_cast<int>((100LL - p) * length / 100); };
    if (bar.width() > bar.height()) {
        const int cut = cutOf(bar.width());
        if (item.fromFarEnd)
            bar.left += cut;
        else
            bar.right -= cut;
    } else {
        const int cut = cutOf(bar.height());
        if (item.fromFarEnd)
            bar.bottom -= cut;
        else
            bar.top += cut;
    }
    copyArea(&normalLayer_, item.definedRect);
    const SkinLayer& look = item.threshold < p ? over_ : down_;
    copyArea(look.isNull() ? nullptr : &look, bar);
}

void TSkin::colorBoxPass(const TSkinButton& item)
{
    const SkinRect r = item.textRect.intersected({0, 0, workSize_.width(), workSize_.height()});
    if (r.isEmpty())
        return;
    // A spectrum sets every pixel; a tint changes the white ones of what lies below.
    if (item.spectrum)
        covers(r.toQRect());
    else
        drawsOn(r.toQRect());
    if (!drawing())
        return;
    const int scale = scale_;
    const SkinRect d{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};  // device pixels
    if (item.spectrum) {
        // Computed across the device pixels, so that a dense screen shows a finer strip.
        std::vector<uchar> row(static_cast<std::size_t>(d.width()) * 3);
        const double step = 768.0 / (item.textRect.width() * scale);
        double a = 0;
        int segment = 0;
        for (int x = item.textRect.left * scale; x < d.right; ++x) {
            if (a > 255) {
                a -= 255;
                ++segment;
            }
            const int e = static_cast<int>(a);
            int red = 0, green = 0, blue = 0;
            switch (segment % 3) {
            case 0: red = 255 - e; blue = e; break;
            case 1: green = e; blue = 255 - e; break;
            default: red = e; green = 255 - e; break;
            }
            if (x >= d.left) {
                uchar* p = row.data() + 3 * (x - d.left);
                p[0] = static_cast<uchar>(std::clamp(blue, 0, 255));
                p[1] = static_cast<uchar>(std::clamp(green, 0, 255));
                p[2] = static_cast<uchar>(std::clamp(red, 0, 255));
            }
            a += step;
        }
        for (int y = d.top; y < d.bottom; ++y)
            std::memcpy(work_.scanLine(y) + 3 * d.left, row.data(), row.size());
        markDirty(r);
    } else {
        const uchar b = ColorBlue(item.color), g = ColorGreen(item.color), rd = ColorRed(item.color);
        for (int y = d.top; y < d.bottom; ++y) {
            uchar* p = work_.scanLine(y) + 3 * d.left;
            for (int x = d.left; x < d.right; ++x, p += 3)
                if (p[0] >= 230 && p[1] >= 230 && p[2] >= 230) {
                    p[0] = b;
                    p[1] = g;
                    p[2] = rd;
                }
        }
        markDirty(r);
    }
}

void TSkin::colorMaskPass(const TSkinButton& item, const SkinRect& area)
{
    const SkinRect r = (area.isEmpty() ? item.main.rect() : area).intersected({0, 0, workSize_.width(), workSize_.height()});
    if (r.isEmpty())
        return;
    drawsOn(r.toQRect());  // blended into what lies below
    if (!drawing())
        return;
    const int w = item.alpha >= 0 && item.alpha <= 255 ? item.alpha : 100;
    const bool useMask = !colorMask_.isNull() && colorMask_.width() >= work_.width() &&
                         colorMask_.height() >= work_.height();
    const uchar kb = ColorBlue(item.keyColor), kg = ColorGreen(item.keyColor), kr = ColorRed(item.keyColor);
    const int cb = ColorBlue(item.color), cg = ColorGreen(item.color), cr = ColorRed(item.color);
    const int scale = scale_;
    const SkinRect d{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};  // device pixels
    std::vector<uchar> maskRow(useMask ? static_cast<std::size_t>(d.width()) * 3 : 0);
    for (int y = d.top; y < d.bottom; ++y) {
        uchar* p = work_.scanLine(y) + 3 * d.left;
        if (useMask)
            colorMask_.readRow(y, d.left, d.right, maskRow.data());
        const uchar* m = useMask ? maskRow.data() : nullptr;
        for (int x = d.left; x < d.right; ++x, p += 3) {
            const bool selected = m ? (m[0] == kb && m[1] == kg && m[2] == kr) : isDark(p);
            if (m)
                m += 3;
            if (!selected)
                continue;
            p[0] = static_cast<uchar>((w * cb + (255 - w) * p[0]) >> 8);
            p[1] = static_cast<uchar>((w * cg + (255 - w) * p[1]) >> 8);
            p[2] = static_cast<uchar>((w * cr + (255 - w) * p[2]) >> 8);
        }
    }
    markDirty(r);
}

// Paints the item and, unless the work picture is kept for good, records the look so that it can
// be drawn again later. A look that fails replaysExactly switches to keeping the picture.
void TSkin::DrawItem(TSkinButton* item)
{
    if (!item || normalLayer_.isNull() || item->kind == TSkinItemKind::Picture)
        return;
    if (!item->visible && !item->drawWhenHidden && item->kind != TSkinItemKind::ColorMask)
        return;
    if (keepsForGood_) {
        paintItem(*item);
        return;
    }
    // Drawn while the picture is held, measured only while it is freed.
    LookArea area;
    paintItem(*item, &area);
    if (!area.drew)
        return;  // the picture is as it was: the last look stands for this one as well
    const auto found = looks_.find(item);
    if (!replaysExactly(found == looks_.end() ? nullptr : found->second.drawn.get(), area)) {
        // Read before the switch, because it tells whether the pass above really drew. If it only
        // measured, the item is painted now; if it drew, another pass would blend a ColorMask
        // twice.
        const bool drawn = drawing();
        keepWorkForGood("a look that cannot be drawn again from the last one of", *item);
        if (!drawn)
            paintItem(*item);
        return;
    }
    recordLook(*item, false, std::move(area.covered));
}

bool TSkin::replaysExactly(const DrawnLook* last, const LookArea& area) const
{
    // Two conditions: the new look must not depend on pixels it did not cover itself, and it must
    // cover all of the item's last look, or remains of that would be lost when only the new one is
    // replayed.
    return area.onCovered && (!last || (last->area - area.covered).isEmpty());
}

TSkin::DrawnLook& TSkin::recordLook(const TSkinButton& item, bool pasted, QRegion area)
{
    // An item has separate slots for its drawn and its pasted look; recording again overwrites the
    // slot and gives it a new, later place in the order.
    std::unique_ptr<DrawnLook>& slot = pasted ? looks_[&item].pasted : looks_[&item].drawn;
    if (!slot)
        slot = std::make_unique<DrawnLook>();
    DrawnLook& look = *slot;
    look.order = ++drawOrder_;
    look.area = std::move(area);
    look.pasted = pasted;
    // The look holds a copy, so later changes to the live item do not alter it. Pointers in the
    // copy are cleared or redirected, so that it does not refer to live objects.
    look.item = item;
    look.item.capturedPart = nullptr;
    // The label is copied too, because its text and styles are part of the look. Its own link is
    // cut, so the copy goes one level deep.
    if (!pasted && !item.linkRect.isEmpty() && item.linkItem) {
        if (look.label)
            *look.label = *item.linkItem;
        else
            look.label = std::make_unique<TSkinButton>(*item.linkItem);
        look.label->linkItem = nullptr;
        look.label->capturedPart = nullptr;
        look.item.linkItem = look.label.get();
    } else {
        look.label.reset();
        look.item.linkItem = nullptr;
    }
    // fontFor reads the font name from the skin and not from the item, so it has to be stored with
    // the look.
    look.fontName = fontName_;
    return look;
}

void TSkin::paintItem(const TSkinButton& item, LookArea* area)
{
    if (!area && !drawing())
        return;
    struct Noting {
        LookArea*& area;
        LookArea* saved;
        ~Noting() { area = saved; }
    } noting{area_, area_};
    area_ = area;
    if (item.kind == TSkinItemKind::UDBox) {
        copyArea(&normalLayer_, item.udText.rect());
        copyArea(stateBitmap(item, item.udUp), item.udUp.rect());
        copyArea(stateBitmap(item, item.udDown), item.udDown.rect());
    } else if (item.kind == TSkinItemKind::TrackBar && item.visible) {
        drawTrackBar(item);
    } else if (item.kind == TSkinItemKind::Progress && item.visible) {
        drawProgress(item);
    } else {
        copyArea(stateBitmap(item, item.main), item.definedRect, item.slantLeft, item.slantRight);
    }

    drawItemText(item, item.visible, item.visible ? &currentStyle(item) : nullptr);

    if (item.kind == TSkinItemKind::ColorBox && item.visible) {
        if (item.spectrum || item.tintWhite) {
            colorBoxPass(item);
        } else if (item.color != kColorNone) {
            const SkinRect r = item.textRect.intersected({0, 0, workSize_.width(), workSize_.height()});
            covers(r.toQRect());
            if (drawing() && !r.isEmpty()) {
                const uchar b = ColorBlue(item.color), g = ColorGreen(item.color), rd = ColorRed(item.color);
                const int scale = scale_;
                for (int y = r.top * scale; y < r.bottom * scale; ++y) {
                    uchar* p = work_.scanLine(y) + 3 * r.left * scale;
                    for (int x = r.left * scale; x < r.right * scale; ++x, p += 3) {
                        p[0] = b;
                        p[1] = g;
                        p[2] = rd;
                    }
                }
                markDirty(r);
            }
        }
    } else if (item.kind == TSkinItemKind::ColorMask) {
        colorMaskPass(item, {});
    }

    if (!item.linkRect.isEmpty()) {
        const bool ownerEnabled = item.effectiveEnabled();
        const TSkinButton* label = item.linkItem;
        const SkinLayer* look;
        if (item.checked && !(label && label->ignoreChecked))
            look = &down_;
        else if (!ownerEnabled || !item.main.hover)
            look = &normalLayer_;
        else if (!item.main.pressed)
            look = &over_;
        else
            look = &down_;
        copyArea(look->isNull() ? nullptr : look, item.linkRect);
        if (item.kind == TSkinItemKind::ColorMask)
            colorMaskPass(item, item.linkRect);
        if (label) {
            int state;
            if (item.checked)
                state = kStateDown;
            else if (!ownerEnabled)
                state = kStateDisabled;
            else if (!item.main.hover)
                state = kStateNormal;
            else if (item.main.pressed)
                state = kStateDown;
            else
                state = kStateOver;
            drawItemText(*label, true, &label->styles[state]);
        }
    }
    if (drawing())
        dirty_ = true;
}

// An empty name redraws every item. Items are drawn in list order, so later ones lie on top, and
// the window is refreshed once at the end.
void TSkin::RedrawItems(const QString& name, bool relayout)
{
    for (const auto& item : items_) {
        if (!name.isEmpty() && item->name != name)
            continue;
        if (relayout && item->autoFit) {
            // The text is unchanged, so the layout only recomputes the hit rectangle.
            LayoutText(item.get(), item->text);
        }
        DrawItem(item.get());
    }
    Refresh(true);
}

// Recomputes the hit rectangle and the truncated flag, then stores and draws the text if it
// differs. Returns true only in that case. Measuring uses the style of the current state.
bool TSkin::LayoutText(TSkinButton* item, const QString& text)
{
    const SkinRect defined = item->definedRect;
    const SkinRect tr = item->textRect;
    const QFontMetrics fm(fontFor(currentStyle(*item)));
    if (!item->autoFit) {
        item->main.setRect(defined);
    } else if (!text.isEmpty()) {
        int w, h;
        if (item->wordWrap) {
            const QRect needed = fm.boundingRect(QRect(0, 0, std::max(1, tr.width()), 1 << 20),
                                                 Qt::TextWordWrap, text);
            w = std::min(needed.width(), tr.width());
            h = needed.height();
        } else {
            w = std::min(fm.horizontalAdvance(text), std::max(0, tr.width()));
            h = fm.height();
        }
        SkinRect box;
        box.top = tr.top + (tr.height() - h) / 2;
        box.bottom = box.top + h;
        // A side-aligned item can be hit from its outer edge through to the end of the text. With
        // defined.left 10, tr.left 30 and a text width of 50, the box runs from 10 to 84,
        // including the 4 pixel inset used in drawing.
        if (item->align == 0) {
            box.left = tr.left + (tr.width() - w) / 2;
            box.right = box.left + w;
        } else if (item->align < 0) {
            box.left = defined.left;
            box.right = tr.left + 4 + w;
        } else {
            box.left = tr.right - 4 - w;
            box.right = defined.right;
        }
        item->main.setRect(box.intersected(defined));
    } else if (item->align == 0 || tr == defined) {
        item->main.setRect({});
    } else if (item->align < 0) {
        item->main.setRect({defined.left, defined.top, tr.left, defined.bottom});
    } else {
        item->main.setRect({tr.right, defined.top, defined.right, defined.bottom});
    }

    item->truncated = false;
    if (item->hintWhenTruncated && !text.isEmpty()) {
        // Leaves out the same 4 pixel inset as drawItemText, so that the flag agrees with what is
        // actually cut off.
        const int available = tr.width() - (item->align != 0 ? 4 : 0);
        if (item->wordWrap) {
            const QRect needed = fm.boundingRect(QRect(0, 0, std::max(1, available), 1 << 20),
                                                 Qt::TextWordWrap, text);
            item->truncated = needed.width() > available || needed.height() > tr.height();
        } else {
            item->truncated = fm.horizontalAdvance(text) > available;
        }
    }
    // Comes after the layout, so a call with unchanged text still updates the hit rectangle, as
    // RedrawItems relies on.
    if (text == item->text)
        return false;
    // Must be stored before drawing, which reads the text from the item.
    item->text = text;
    drawAndRefresh(item);
    return true;
}
