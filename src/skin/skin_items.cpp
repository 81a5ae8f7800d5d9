// The item operations of a skin: look-up, captions, states, kinds and their values.
#include "skin/skin.h"
#include "skin/skin_accessible.h"

#include "skin/picture_file.h"
#include "skin/skin_event.h"
#include "skin/skin_log.h"

// Compares names exactly and returns the first match, so a later item of the same name cannot be
// reached this way. The pointer belongs to items_; null means no such item, which the callers
// treat as nothing to do.
TSkinButton* TSkin::FindItem(const QString& name) const
{
    for (const auto& item : items_)
        if (item->name == name)
            return item.get();
    return nullptr;
}

void TSkin::drawAndRefresh(TSkinButton* item)
{
    DrawItem(item);
    Refresh(false);
}

// ---- captions ----

void TSkin::SetCaption(const QString& name, const QString& text)
{
    if (TSkinButton* item = FindItem(name))
        LayoutText(item, text);
}

void TSkin::SetCaptionFull(const QString& name, const QString& text, int align,
                           const std::array<TSkinTextStyle, 4>& styles, bool disabled, bool wordWrap,
                           bool autoFit, const SkinRect& textRect)
{
    SetCaptionFull(FindItem(name), text, align, styles, disabled, wordWrap, autoFit, textRect);
}

// The longer caption setters all end here. The fields are stored first, so LayoutText works with
// the new styles, and its result tells whether the text changed; only when it did not but a field
// did is the item drawn here.
void TSkin::SetCaptionFull(TSkinButton* item, const QString& text, int align,
                           const std::array<TSkinTextStyle, 4>& styles, bool disabled, bool wordWrap,
                           bool autoFit, const SkinRect& textRect)
{
    if (!item)
        return;
    bool changed = false;
    auto set = [&changed](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    set(item->align, align);
    for (int i = 0; i < 4; ++i) {
        set(item->styles[i].size, styles[i].size);
        set(item->styles[i].style, styles[i].style);
        // kColorNone keeps the state's present colour, so a caller can change size and style
        // alone.
        if (styles[i].color != kColorNone)
            set(item->styles[i].color, styles[i].color);
    }
    set(item->enabled, !disabled);
    set(item->wordWrap, wordWrap);
    set(item->autoFit, autoFit);
    if (!textRect.isEmpty())
        set(item->textRect, textRect);
    const bool textChanged = LayoutText(item, text);
    if (changed && !textChanged)
        drawAndRefresh(item);
}

void TSkin::SetCaptionStyle(const QString& name, const QString& text, int align, int size,
                            std::uint32_t colour, std::uint32_t style, bool disabled, bool wordWrap,
                            bool autoFit, const SkinRect& textRect)
{
    const TSkinTextStyle s{size, style, colour};
    SetCaptionFull(name, text, align, {s, s, s, s}, disabled, wordWrap, autoFit, textRect);
}

void TSkin::SetCaptionStates(const QString& name, const QString& text, int align,
                             TSkinTextStyle normal, TSkinTextStyle over, TSkinTextStyle down,
                             bool disabled, bool wordWrap, bool autoFit, const SkinRect& textRect)
{
    // The four styles stand for normal, over, down and disabled, in that order; here a disabled
    // item looks like a normal one.
    SetCaptionFull(name, text, align, {normal, over, down, normal}, disabled, wordWrap, autoFit, textRect);
}

void TSkin::SetCaptionColors(const QString& name, const QString& text, int align, int size,
                             std::uint32_t normal, std::uint32_t over, std::uint32_t down,
                             std::uint32_t style, bool disabled, bool wordWrap, bool autoFit,
                             const SkinRect& textRect)
{
    SetCaptionFull(name, text, align,
                   {TSkinTextStyle{size, style, normal}, TSkinTextStyle{size, style, over},
                    TSkinTextStyle{size, style, down}, TSkinTextStyle{size, style, normal}},
                   disabled, wordWrap, autoFit, textRect);
}

void TSkin::SetCaptionColors4(const QString& name, const QString& text, int align, int size,
                              std::uint32_t normal, std::uint32_t over, std::uint32_t down,
                              std::uint32_t disabledColour, std::uint32_t style, bool disabled,
                              bool wordWrap, bool autoFit, const SkinRect& textRect)
{
    SetCaptionFull(name, text, align,
                   {TSkinTextStyle{size, style, normal}, TSkinTextStyle{size, style, over},
                    TSkinTextStyle{size, style, down}, TSkinTextStyle{size, style, disabledColour}},
                   disabled, wordWrap, autoFit, textRect);
}

void TSkin::SetCaptionColors4(TSkinButton* item, const QString& text, int align, int size,
                              std::uint32_t normal, std::uint32_t over, std::uint32_t down,
                              std::uint32_t disabledColour, std::uint32_t style, bool disabled,
                              bool wordWrap, bool autoFit, const SkinRect& textRect)
{
    // The pointer is first looked up among the skin's own items and not followed before that, so
    // null or an item of another skin does nothing.
    for (const auto& own : items_)
        if (own.get() == item)
            SetCaptionFull(item, text, align,
                           {TSkinTextStyle{size, style, normal}, TSkinTextStyle{size, style, over},
                            TSkinTextStyle{size, style, down}, TSkinTextStyle{size, style, disabledColour}},
                           disabled, wordWrap, autoFit, textRect);
}

void TSkin::SetTextColor(const QString& name, std::uint32_t colour, bool redraw)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    item->textColor = colour;
    for (auto& style : item->styles)
        style.color = colour;
    if (redraw)
        drawAndRefresh(item);
}

void TSkin::SetBackColor(const QString& name, std::uint32_t colour, bool redraw)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    item->backColor = colour;
    if (redraw)
        drawAndRefresh(item);
}

// ---- states ----

void TSkin::SetEnabled(const QString& name, bool enabled)
{
    TSkinButton* item = FindItem(name);
    if (!item || item->enabled == enabled)
        return;
    item->enabled = enabled;
    drawAndRefresh(item);
}

void TSkin::SetEnabled(const QStringList& names, bool enabled)
{
    for (const QString& name : names)
        SetEnabled(name, enabled);
}

bool TSkin::IsEnabled(const QString& name) const
{
    const TSkinButton* item = FindItem(name);
    return item && item->effectiveEnabled();
}

void TSkin::SetVisible(const QString& name, bool visible)
{
    TSkinButton* item = FindItem(name);
    if (!item || item->visible == visible)
        return;
    item->visible = visible;
    // A hidden item is drawn once in its Hide look.
    const bool saved = item->drawWhenHidden;
    // The flag is raised for this one drawing and then put back, so what SetDrawWhenHidden chose
    // still holds for later drawings.
    item->drawWhenHidden = true;
    DrawItem(item);
    item->drawWhenHidden = saved;
    Refresh(false);
}

void TSkin::SetVisible(const QStringList& names, bool visible)
{
    for (const QString& name : names)
        SetVisible(name, visible);
}

void TSkin::SetDrawWhenHidden(const QString& name, bool flag)
{
    if (TSkinButton* item = FindItem(name))
        item->drawWhenHidden = flag;
}

void TSkin::setCheckedItem(TSkinButton* item, bool checked)
{
    if (item->checked == checked)
        return;
    item->checked = checked;
    DrawItem(item);
    SkinAccessibleStateChanged(this, item);
    if (item->group >= 0) {
        for (const auto& other : items_) {
            if (other.get() != item && other->checked && other->group == item->group) {
                other->checked = false;
                DrawItem(other.get());
            }
        }
    }
    Refresh(false);
}

void TSkin::SetChecked(const QString& name, bool checked)
{
    if (TSkinButton* item = FindItem(name))
        setCheckedItem(item, checked);
}

void TSkin::SetChecked(const QStringList& names, bool checked)
{
    for (const QString& name : names)
        SetChecked(name, checked);
}

bool TSkin::IsChecked(const QString& name) const
{
    const TSkinButton* item = FindItem(name);
    return item && item->checked;
}

bool TSkin::IsItemActive(const QString& name) const
{
    const TSkinButton* item = FindItem(name);
    if (!item || !item->visible || !item->effectiveEnabled())
        return false;
    const TSkinPart& m = item->main;
    return m.hover || m.pressed || m.held || m.clicked;
}

// ---- kinds ----

void TSkin::MakeToggle(const QString& name, int group, bool noOverLook)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    item->kind = TSkinItemKind::Toggle;
    item->group = group;
    item->noOverLook = noOverLook;
}

void TSkin::MakeToggle(const QStringList& names, int group)
{
    for (const QString& name : names)
        MakeToggle(name, group, false);
}

void TSkin::MakeColorBox(const QString& name, bool tintWhite)
{
    if (TSkinButton* item = FindItem(name)) {
        item->kind = TSkinItemKind::ColorBox;
        item->tintWhite = tintWhite;
    }
}

void TSkin::MakeColorMask(const QString& name, std::uint32_t keyColour, int alpha)
{
    if (TSkinButton* item = FindItem(name)) {
        item->kind = TSkinItemKind::ColorMask;
        item->keyColor = keyColour;
        // Only the low eight bits count: 255 stays 255, 256 becomes 0 and -1 becomes 255.
        item->alpha = alpha & 0xFF;
    }
}

void TSkin::SetItemColor(const QString& name, std::uint32_t colour, int alpha, bool refresh)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    // The early return must compare alpha as it is stored, cut to eight bits; otherwise 256 would
    // never equal the stored 0 and each call would draw again. An item of another kind than
    // ColorMask is drawn even when nothing changed.
    if (item->kind == TSkinItemKind::ColorMask && item->color == colour &&
        item->alpha == (alpha & 0xFF) && !item->spectrum)
        return;
    item->color = colour;
    item->spectrum = false;
    item->alpha = alpha & 0xFF;
    DrawItem(item);
    if (refresh)
        Refresh(false);
}

void TSkin::SetSpectrum(const QString& name, bool on)
{
    TSkinButton* item = FindItem(name);
    if (!item || item->spectrum == on)
        return;
    item->spectrum = on;
    drawAndRefresh(item);
}

void TSkin::LinkLabel(const QString& name, const QString& labelName, bool labelVisible,
                      bool labelClickable, bool labelIgnoresChecked)
{
    TSkinButton* item = FindItem(name);
    TSkinButton* label = FindItem(labelName);
    if (!item || !label)
        return;
    // The rectangle and name are copied, but linkItem is a bare pointer into items_ and holds only
    // as long as the label lives. Nothing is drawn, though the label's visibility may change.
    item->linkRect = label->definedRect;
    item->linkName = label->name;
    item->linkItem = label;
    item->linkClickable = labelClickable;
    label->ignoreChecked = labelIgnoresChecked;
    label->visible = labelVisible;
}

void TSkin::SetHint(const QString& name, const QString& hint, bool showHint, bool hintFromCaption)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    if (item->hint != hint)
        item->hint = hint;
    item->showHint = showHint;
    item->hintFromCaption = hintFromCaption && hint.isEmpty();
}

void TSkin::FireItem(const QString& name)
{
    TSkinButton* item = FindItem(name);
    if (item && onItemEvent_)
        callItemEvent(item);
}

bool TSkin::callItemEvent(TSkinButton* item)
{
    // The callback may destroy the skin, so the flag is shared by a local copy and nothing of this
    // object is touched after the call. A false result tells the caller that the skin is gone and
    // neither it nor item may be used.
    std::shared_ptr<bool> alive = alive_;
    SkinEventScope scope;
    TSkinItemEvent callback = onItemEvent_;  // the callback may replace itself
    callback(this, item);
    return *alive;
}

bool TSkin::fireItemAction(TSkinButton* item)
{
    if (item->once) {
        item->armed = false;
        DrawItem(item);
        Refresh(false);
    }
    if (!callItemEvent(item))
        return false;
    if (item->once) {
        item->armed = true;
        DrawItem(item);
        Refresh(false);
    }
    return true;
}

// ---- up/down boxes ----

void TSkin::MakeUDBox(const QString& name, int min, int max, int value, bool showNumber,
                      const QString& text)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    item->kind = TSkinItemKind::UDBox;
    item->udMin = min;
    item->udMax = max;
    item->showNumber = showNumber;
    item->align = 0;
    item->udText.setRect(item->main);
    item->udUp.setRect(item->main);
    item->udDown.setRect(item->main);
    // A text rectangle as wide as the item is taken as none given, so 16 pixels on the right go to
    // the buttons: an item from 100 to 180 gets text 100..164 and buttons 164..180. Otherwise the
    // buttons begin where the text rectangle ends.
    if (item->textRect.width() == item->definedRect.width()) {
        item->udText.right -= 16;
        item->textRect = item->udText.rect();
    } else {
        item->udText.right = item->textRect.right;
    }
    // For an odd height the upper button gets the spare pixel: from 10 to 31 the middle is 31 - 10
    // = 21, which leaves 11 rows above and 10 below.
    const int middle = item->main.bottom - item->main.height() / 2;
    item->udUp.left = item->udDown.left = item->udText.right;
    item->udUp.bottom = middle;
    item->udDown.top = middle;
    setUDBoxValue(item, value, text);
}

void TSkin::setUDBoxValue(TSkinButton* item, int value, const QString& text)
{
    // The lower limit is applied last, so it wins when the limits are crossed: with 5..3, a value
    // of 4 ends as 5.
    if (value > item->udMax)
        value = item->udMax;
    if (value < item->udMin)
        value = item->udMin;
    item->udValue = value;
    item->text = item->showNumber ? QString::number(value) : text;
    drawAndRefresh(item);
}

void TSkin::SetUDBoxValue(const QString& name, int value, const QString& text)
{
    TSkinButton* item = FindItem(name);
    if (item && item->kind == TSkinItemKind::UDBox)
        setUDBoxValue(item, value, text);
}

// ---- track bars ----

void TSkin::MakeTrackBar(const QString& name, int min, int max, int pos, bool reversed,
                         bool useThumb, int thumbVariant, int fillLeft, int fillTop, int fillRight,
                         int fillBottom, bool drawWhenDisabled)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    item->kind = TSkinItemKind::TrackBar;
    item->trackMin = min;
    item->trackMax = max;
    item->reversed = reversed;
    item->drawWhenDisabled = drawWhenDisabled;
    item->fill = {fillLeft, fillTop, fillRight, fillBottom};
    const SkinRect m = item->main.rect();
    item->vertical = m.width() < m.height();
    // thumbCode * 2 skips the disabled pictures in arrows_: a vertical bar takes index 4 or 6 (the
    // left or right arrow), a horizontal one 0 or 2 (up or down).
    item->thumbCode = item->vertical ? (thumbVariant ? 3 : 2) : (thumbVariant ? 1 : 0);
    const QImage& arrow = arrows_[item->thumbCode * 2];
    const int tw = arrow.isNull() ? 0 : arrow.width(), th = arrow.isNull() ? 0 : arrow.height();
    // A thumb that is missing or larger than the bar is given up, and the whole track then serves
    // as the thumb rectangle.
    item->useThumb = useThumb && tw > 0 && th > 0 && tw <= m.width() && th <= m.height();
    item->track.setRect(m);
    if (!item->useThumb)
        item->thumb.setRect(m);
    else if (item->vertical)
        item->thumb.setRect({m.left, m.top, m.left + tw, m.top + th});
    else
        item->thumb.setRect({m.left, m.top, m.left + tw, m.top + th});
    item->thumbPos = QPoint(item->thumb.left, item->thumb.top);
    // Written with min and max instead of std::clamp, which does not allow crossed limits; here
    // they simply give max.
    item->trackPos = std::min(std::max(pos, min), max);
    PosToThumb(item);
}

void TSkin::PosToThumb(TSkinButton* item)
{
    // A held thumb is left where it is; setTrackPos still changes trackPos meanwhile.
    if (item->thumb.held)
        return;
    const SkinRect t = item->track.rect();
    const int tw = item->useThumb ? item->thumb.width() : 0;
    const int th = item->useThumb ? item->thumb.height() : 0;
    // A range without any length has no place for a thumb, and returning here also keeps the
    // division below from meeting zero.
    if (item->trackMin >= item->trackMax || (item->useThumb && (tw <= 0 || th <= 0))) {
        item->thumb.setRect({});
        return;
    }
    // Mirrors the position within the range: in 0..10, a reversed 3 is placed like 7.
    const int v = item->reversed ? item->trackMax + item->trackMin - item->trackPos : item->trackPos;
    const int usable = (item->vertical ? t.height() : t.width()) - (item->vertical ? th : tw);
    // Worked in double to avoid an int overflow in the product, with 0.5 added to round: in 0..3
    // with 100 usable pixels, 2 gives 66.67 and so 67.
    const int r = static_cast<int>(double(v - item->trackMin) * usable / double(item->trackMax - item->trackMin) + 0.5);
    if (item->vertical) {
        // A vertical bar has its low end at the bottom: with a bottom of 130, a thumb 10 high and
        // r 30, the thumb's top is 90.
        item->thumbPos = QPoint(t.left, t.bottom - th - r);
        if (item->useThumb)
            item->thumb.setRect({t.left, item->thumbPos.y(), t.left + tw, item->thumbPos.y() + th});
    } else {
        item->thumbPos = QPoint(t.left + r, item->useThumb ? item->thumb.top : t.top);
        if (item->useThumb)
            item->thumb.setRect({t.left + r, item->thumb.top, t.left + r + tw, item->thumb.top + th});
    }
    // Without a thumb picture the whole track stays the thumb's rectangle, and thumbPos alone
    // marks the value.
    if (!item->useThumb)
        item->thumb.setRect(t);
}

// The position under (x, y); sets it and returns true when it differs from trackPos.
bool TSkin::PointToPos(TSkinButton* item, int x, int y)
{
    if (item->trackMin >= item->trackMax)
        return false;
    const SkinRect t = item->track.rect();
    int start = item->vertical ? t.top : t.left;
    int end = item->vertical ? t.bottom : t.right;
    // The pointer is matched with the middle of the thumb, so half its size is taken off both
    // ends: a track 0..110 with a thumb of 10 counts from 5 to 105.
    if (item->useThumb) {
        const int size = item->vertical ? item->thumb.height() : item->thumb.width();
        start += size / 2;
        end -= size / 2;  // half the thumb size off both ends, also for odd sizes
    }
    int length = end - start;
    // std::clamp needs its limits in order, which the inner max ensures; points past either end
    // count as the end.
    const int p = std::clamp(item->vertical ? y : x, start, std::max(start, end));
    const int offset = item->vertical ? end - p : p - start;
    if (length <= 0)
        length = 1;
    // On a horizontal track counted from 5 to 105 with a range of 0..10, x 35 gives 30 * 10 / 100
    // = 3, and x 40 gives 3.5, rounded to 4. Reversed, the same points give 7 and 6.
    const int m = static_cast<int>(double(offset) * (item->trackMax - item->trackMin) / length + 0.5);
    int pos = item->reversed ? item->trackMax - m : item->trackMin + m;
    pos = std::clamp(pos, item->trackMin, item->trackMax);
    if (pos == item->trackPos)
        return false;
    setTrackPos(item, pos);
    return true;
}

void TSkin::setTrackPos(TSkinButton* item, int pos)
{
    if (item->trackMin <= item->trackMax)
        pos = std::clamp(pos, item->trackMin, item->trackMax);
    item->trackPos = pos;
    PosToThumb(item);
    drawAndRefresh(item);
}

void TSkin::SetTrackPos(const QString& name, int pos)
{
    TSkinButton* item = FindItem(name);
    if (item && item->kind == TSkinItemKind::TrackBar)
        setTrackPos(item, pos);
}

// ---- progress bars ----

void TSkin::setProgressPos(TSkinButton* item, int pos, bool forceText)
{
    // Stores the position and its text; drawing is left to the callers. forceText is for a changed
    // range, where the same position can mean another percentage.
    if (pos == item->progPos && !forceText)
        return;
    item->progPos = pos;
    if (!item->showPercent) {
        item->text.clear();
    } else if (pos < 0) {
        // A negative position shows as unknown, whatever the range, even when progMin is negative
        // too.
        item->text = QStringLiteral("?");
    } else {
        // At least 1, so an empty or crossed range does not divide by zero; long long holds the
        // difference of any two ints.
        const long long range = std::max(1LL, static_cast<long long>(item->progMax) - item->progMin);
        const long long clamped = std::clamp<long long>(pos, item->progMin, std::max(item->progMin, item->progMax));
        // The percentage is cut, not rounded: in 50..250, 100 gives 25, and in 0..3, 2 gives 66.
        const long long p = std::clamp<long long>((clamped - item->progMin) * 100 / range, 0, 100);
        item->text = QString::number(p) + QLatin1Char('%');
    }
}

void TSkin::MakeProgress(const QString& name, int min, int max, int pos, int threshold,
                         bool showPercent, bool fromFarEnd)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    item->kind = TSkinItemKind::Progress;
    item->threshold = threshold;
    item->showPercent = showPercent;
    item->fromFarEnd = fromFarEnd;
    item->progMin = min;
    item->progMax = max;
    setProgressPos(item, pos, true);
}

void TSkin::SetProgressRange(const QString& name, int min, int max, int pos)
{
    TSkinButton* item = FindItem(name);
    if (!item || item->kind != TSkinItemKind::Progress)
        return;
    item->progMin = min;
    item->progMax = max;
    // Forced, since the new range can change the percentage even when pos is the same.
    setProgressPos(item, pos, true);
    drawAndRefresh(item);
}

void TSkin::SetProgressPos(const QString& name, int pos)
{
    TSkinButton* item = FindItem(name);
    if (!item || item->kind != TSkinItemKind::Progress || item->progPos == pos)
        return;
    setProgressPos(item, pos, false);
    drawAndRefresh(item);
}

// ---- pictures ----

void TSkin::MakePicture(const QString& name, const QString& frameName)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return;
    // The frame item only lends its rectangle, the part of the picture to show, and is hidden
    // without being drawn again. Without one, the empty rectangle makes picturePixels start at the
    // picture's top left corner.
    TSkinButton* frame = FindItem(frameName);
    if (frame)
        frame->visible = false;
    item->kind = TSkinItemKind::Picture;
    item->pictureRect = frame ? frame->main.rect() : SkinRect{};
    item->enabled = false;
}

void TSkin::ShowPicture(const QString& name, const QString& folder, const QString& file)
{
    TSkinButton* item = FindItem(name);
    if (!item || item->kind != TSkinItemKind::Picture || normalLayer_.isNull())
        return;
    const QString path = SkinJoinPath(folder, file);
    if (path == item->pictureFile)
        return;
    // Stored before loading, so a second call with a file that cannot be read also ends at the
    // test above.
    item->pictureFile = path;
    SkinRect at;
    QImage pixels = picturePixels(*item, &at);
    if (at.isEmpty())
        return;  // nothing is pasted
    if (!keepsForGood_) {
        // The pixels are kept with the look: the replay does not read the file again.
        const auto found = looks_.find(item);
        const DrawnLook* last = found == looks_.end() ? nullptr : found->second.pasted.get();
        // The new picture must cover all that the last one pasted. If the last was 100 wide and
        // this one is 80, a strip of 20 would be lost on replay, so the work picture is kept
        // instead.
        if (last && !(last->area - at.toQRect()).isEmpty()) {
            keepWorkForGood("a picture smaller than the one before it is shown in", *item);
        } else {
            DrawnLook& look = recordLook(*item, true, QRegion(at.toQRect()));
            look.picture = pixels;
            look.pictureAt = at;
        }
    }
    if (!drawing())
        return;  // pasted when the work picture is made
    pastePixels(pixels, at);
    Refresh(true);
}

QImage TSkin::picturePixels(const TSkinButton& item, SkinRect* at) const
{
    *at = {};
    // The geometry is the picture's own, in window pixels; its pixels are at the skin's scale.
    QSize size;
    const QImage dense = LoadDensePicture(item.pictureFile, scale_, &size, pictureScaling(), transparentColor_);
    SkinRect d = item.main.rect().intersected({0, 0, workSize_.width(), workSize_.height()});
    if (d.isEmpty())
        return {};
    if (dense.isNull()) {
        *at = d;  // the Normal picture there
        return {};
    }
    const QSize& picture = size;
    SkinRect s = item.pictureRect;
    if (s.isEmpty() || s.left >= d.width() || s.top >= d.height())
        s = {0, 0, d.width(), d.height()};
    if (picture.width() < d.width())
        d.right = d.left + picture.width();
    if (picture.height() < d.height())
        d.bottom = d.top + picture.height();
    if (s.width() < d.width())
        d.right = d.left + s.width();
    else if (s.right > picture.width()) {
        s.left -= s.right - picture.width();
        s.right = picture.width();
    }
    if (s.height() < d.height())
        d.bottom = d.top + s.height();
    else if (s.bottom > picture.height()) {
        s.top -= s.bottom - picture.height();
        s.bottom = picture.height();
    }
    // Kept inside both pictures.
    const int sx = std::max(0, s.left), sy = std::max(0, s.top);
    const int w = std::min({d.width(), picture.width() - sx});
    const int h = std::min({d.height(), picture.height() - sy});
    if (w <= 0 || h <= 0)
        return {};
    *at = {d.left, d.top, d.left + w, d.top + h};
    const int scale = scale_;
    return dense.copy(sx * scale, sy * scale, w * scale, h * scale).convertToFormat(QImage::Format_BGR888);
}

void TSkin::pastePixels(const QImage& pixels, const SkinRect& at)
{
    if (!drawing() || at.isEmpty())
        return;
    if (pixels.isNull()) {
        copyArea(&normalLayer_, at);
        return;
    }
    const int scale = scale_;
    const int rows = std::min(at.height() * scale, pixels.height());
    const int width = std::min(at.width() * scale, pixels.width());
    for (int row = 0; row < rows; ++row)
        std::memcpy(work_.scanLine(at.top * scale + row) + 3 * at.left * scale, pixels.constScanLine(row),
                    static_cast<std::size_t>(width) * 3);
    markDirty(at);
}

void TSkin::pasteInto(SkinLayer& dest, const TSkinButton& item, const QImage& source, bool sameCoordinates)
{
    const SkinRect r = item.main.rect();
    const int scale = scale_;
    // In device pixels from here: the item's rectangle and the source point at the scale.
    const SkinRect device{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
    // A picture of the item's own size holds it at (0, 0): read at the item's coordinates it
    // would give nothing.
    const bool same = sameCoordinates && source.width() >= device.right && source.height() >= device.bottom;
    const int sx = same ? device.left : 0, sy = same ? device.top : 0;
    const SkinRect clip = device.intersected({0, 0, dest.width(), dest.height()});
    std::vector<uchar> old;
    auto pasteRow = [&](int y) {
        const int srcY = sy + (y - device.top);
        if (srcY < 0 || srcY >= source.height())
            return;
        const int first = std::max(clip.left, device.left + std::max(0, -sx));
        const int last = std::min(clip.right, device.left + (source.width() - sx));
        if (last <= first)
            return;
        const uchar* from = source.constScanLine(srcY) + 3 * (sx + first - device.left);
        if (&dest == &normalLayer_) {
            // The state pictures read as Normal where they keep nothing: where the Normal
            // picture changes under them, they keep what they showed.
            old.assign(static_cast<std::size_t>(last - first) * 3, 0);
            normalLayer_.readRow(y, first, last, old.data());
            for (int x = first; x < last;) {
                const int end = std::min(last, (x / SkinLayer::kBlock + 1) * SkinLayer::kBlock);
                const std::size_t at = static_cast<std::size_t>(x - first) * 3;
                if (std::memcmp(old.data() + at, from + at, static_cast<std::size_t>(end - x) * 3) != 0)
                    for (SkinLayer* layer : {&over_, &down_, &disable_, &hide_, &colorMask_})
                        layer->keep(QRect(x, y, end - x, 1));
                x = end;
            }
        }
        dest.writeRow(y, first, last, from);
    };
    for (int y = clip.top; y < clip.bottom; ++y) {
        pasteRow(y);
        // Each row of blocks is stored with the blocks alike once it is written: the blocks
        // written apart never outnumber one row of them.
        if ((y + 1) % SkinLayer::kBlock == 0 || y + 1 == clip.bottom)
            dest.share();
    }
}

bool TSkin::SetItemImages(const QString& name, const QString& folder, const QString& normal,
                          const QString& over, const QString& down, const QString& disable,
                          bool sameCoordinates)
{
    TSkinButton* item = FindItem(name);
    if (!item)
        return false;
    struct Target {
        QString file;
        SkinLayer* layer;
        int slot;  // index in imageFiles: normal, over, down, disable
    };
    const Target targets[] = {
        {normal, &normalLayer_, 0},
        {disable.isEmpty() ? normal : disable, &disable_, 3},
        {over, &over_, 1},
        {down, &down_, 2},
    };
    const SkinRect r = item->main.rect();
    struct Paste {
        const Target* target;
        QImage source;  // at the skin's scale
    };
    const int scale = scale_;
    std::vector<Paste> pastes;
    QRegion changed;  // where the pictures change
    for (const Target& target : targets) {
        if (target.file.isEmpty())
            continue;
        const QString path = SkinJoinPath(folder, target.file);
        if (path == item->imageFiles[target.slot])
            continue;
        item->imageFiles[target.slot] = path;
        item->imagesSameCoordinates = sameCoordinates;
        QImage source = LoadDensePicture(path, scale, nullptr, pictureScaling(), transparentColor_);
        const SkinLayer& dest = *target.layer;
        if (source.isNull() || dest.isNull())
            continue;
        changed += r.intersected({0, 0, std::min(dest.width() / scale, workSize_.width()),
                                  std::min(dest.height() / scale, workSize_.height())}).toQRect();
        pastes.push_back({&target, std::move(source)});
    }
    if (!changed.isEmpty() && !keepsForGood_) {
        // Looks drawn before would be drawn again from the new pictures: the item drawn again
        // right after the paste must cover all that changes.
        bool covered = item->visible && item->kind != TSkinItemKind::Picture && !normalLayer_.isNull();
        if (covered) {
            LookArea area;
            measuring_ = true;
            paintItem(*item, &area);
            measuring_ = false;
            const auto found = looks_.find(item);
            covered = replaysExactly(found == looks_.end() ? nullptr : found->second.drawn.get(), area)
                && (changed - area.covered).isEmpty();
        }
        if (!covered)
            keepWorkForGood("pictures are replaced where it is not drawn again:", *item);
    }
    bool pasted = false;
    for (const Paste& paste : pastes) {
        pasteInto(*paste.target->layer, *item, paste.source, sameCoordinates);
        pasted = true;
    }
    // What was pasted is stored once with the blocks alike.
    for (SkinLayer* layer : {&normalLayer_, &over_, &down_, &disable_, &hide_, &colorMask_})
        layer->share();
    if (pasted && item->visible)
        drawAndRefresh(item);
    return pasted;
}
