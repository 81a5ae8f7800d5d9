// The macro manager mode of TFormSetup: the library list and its commands, the recorder and the
// event-list editor.
#include "macro/form_setup.h"
#include "macro/form_setup_style.h"

#include "formats/macro/describe_action.h"
#include "formats/menu/function_catalogue.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/dark_palette.h"
#include "shell/control_factories.h"
#include "shell/popup_menus.h"
#include "skin/skin.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <QLoggingCategory>

#include <algorithm>

// Runs the macro manager: it lists the library's macros, records keys into the selected one and
// edits its event rows. managerClicked passes each click to a command and then calls
// enableManager, which derives the state of the controls from the selection, the row count and the
// recording flag. Commands work on the library's edit buffer, and event edits change the list rows
// first and then call rebuildFromRows. A recording runs from startRecording through recordKey to
// stopRecording, with insertIndex_ set beforehand to choose between a fresh recording and an
// insertion.
Q_DECLARE_LOGGING_CATEGORY(lcSetup)

using namespace form_setup_style;

namespace {

// The constants ending in Text are numbers handed to text(), which supplies the caption.
constexpr int kStartText = 194, kStopText = 195;
constexpr int kDeleteMacroText = 141, kDeleteAllText = 180;
constexpr int kInsertDelayText = 144, kDeleteText = 147, kInsertText = 183, kPlaybackText = 184;
constexpr int kCopyText = 36, kNewText = 38, kImportText = 166, kExportText = 167, kDeleteAllButtonText = 192;
constexpr int kInsertDelayDefault = 20;

// The index is the delay choice worked out in showDelayChoice: 0 for delays as they come, 1 for
// none, 2 for the fixed delay.
const QString kDelayItems[] = {QStringLiteral("BUTTON_Delay_ON"), QStringLiteral("BUTTON_Delay_OFF"),
                               QStringLiteral("BUTTON_Delay_ON_FIXED")};
// The index is the loop choice from showRecordFlags: 0 a count, 1 until a press, 2 until the
// release.
const QString kLoopItems[] = {QStringLiteral("BUTTON_LoopTimes"), QStringLiteral("BUTTON_LoopTimes_Until_Press"),
                              QStringLiteral("BUTTON_LoopTimes_Until_Release")};
const QString kDelayToggle = QStringLiteral("BUTTON_Delay_ON_OFF");
const QString kRecordModeItems[] = {QStringLiteral("Record Before"), QStringLiteral("Record After")};
const QString kEventList = QStringLiteral("BUTTON_List_key_sequence_ex");

const QColor kListBack(0x28, 0x28, 0x28);
const QColor kListText(0xC0, 0xC0, 0xC0);
constexpr int kNameRowHeight = 16;
constexpr int kTextIndent = 4;

// A selected row of either list is tinted: every channel c becomes (c * 172 + K) / 256.
QColor selectionTint(const QColor& c)
{
    // The list's background 0x28, which is 40, becomes 81, 93, 105: for red, (6880 + 13944) / 256
    // is 81. The largest result, blue at 255, is 250, so no channel leaves its range.
    return QColor((c.red() * 172 + 13944) / 256, (c.green() * 172 + 16968) / 256, (c.blue() * 172 + 20160) / 256);
}

void drawFocusRect(QPainter* p, const QStyleOptionViewItem& option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    p->setPen(QPen(QColor(0x20, 0xB7, 0xFB), 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the right and bottom of its rectangle, so it is
    // shrunk to stay inside the row and not leave marks on the next one.
    p->drawRect(option.rect.adjusted(0, 0, -1, -1));
}

// The name list's rows: the name after a small indent, cut with an ellipsis when too long.
class NameRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // One height for all rows, which setUniformItemSizes on the name list relies on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), kNameRowHeight);
    }

    // The row is painted whole without the base class, so colours must be changed here; the item
    // rule of the style sheet is not used for it.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? selectionTint(kListBack) : kListBack);
        const QRect text = option.rect.adjusted(kTextIndent, 0, 0, 0);
        p->setPen(selected ? QColor(Qt::white) : kListText);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        drawFocusRect(p, option);
        p->restore();
    }
};

// The event list's rows: number, device, action and text in the skin's columns.
class EventRowDelegate : public QStyledItemDelegate {
public:
    // Rectangles relative to the event list's top left corner. Painting uses only left and width,
    // as the vertical place comes from the row.
    struct Columns {
        QRect no, device, action, key;
    };
    EventRowDelegate(Columns columns, int rowHeight, QObject* parent)
        : QStyledItemDelegate(parent), columns(columns), rowHeight(rowHeight)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(option.rect.width(), rowHeight);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        const QRect r = option.rect;
        p->fillRect(r, (option.state & QStyle::State_Selected) ? selectionTint(kListBack) : kListBack);
        p->setPen(kListText);
        auto column = [&](const QRect& c) { return QRect(r.left() + c.left(), r.top(), c.width(), r.height()); };
        // The number is computed from the position, so rows renumber themselves after an
        // insertion, a deletion or a move.
        p->drawText(column(columns.no), Qt::AlignCenter, QString::number(index.row() + 1));
        // The row's kind, one of TFormSetup's kRow values, decides both symbols. The role has to
        // be the one under which the rows store it.
        const int kind = index.data(Qt::UserRole + 1).toInt();
        drawDevice(p, column(columns.device), kind);
        drawAction(p, column(columns.action), kind);
        const QRect key = column(columns.key).adjusted(kTextIndent, 0, 0, 0);
        p->setPen(Qt::white);
        p->drawText(key, Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, key.width()));
        drawFocusRect(p, option);  // (it clears the fill the action arrow left behind)
        p->restore();
    }

private:
    // Draws a clock for a delay, a mouse for the two mouse kinds and a keyboard for the rest, so a
    // new kind without its own branch looks like a key.
    static void drawDevice(QPainter* p, const QRect& c, int kind)
    {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1.2));
        p->setBrush(Qt::NoBrush);
        const QPointF m = QRectF(c).center();
        if (kind == TFormSetup::kRowDelay) {
            p->drawEllipse(m, 6, 6);
            p->drawLine(m, m + QPointF(0, -4));
            p->drawLine(m, m + QPointF(3, 0));
        } else if (kind == TFormSetup::kRowMouseDown || kind == TFormSetup::kRowMouseUp) {
            p->drawRoundedRect(QRectF(m.x() - 5, m.y() - 7, 10, 14), 5, 5);
            p->drawLine(QPointF(m.x(), m.y() - 7), QPointF(m.x(), m.y() - 2));
        } else {
            p->drawRoundedRect(QRectF(m.x() - 9, m.y() - 5, 18, 10), 2, 2);
            for (int i = -1; i <= 1; ++i)
                p->drawPoint(QPointF(m.x() + i * 5, m.y() - 1));
            p->drawLine(QPointF(m.x() - 4, m.y() + 2.5), QPointF(m.x() + 4, m.y() + 2.5));
        }
    }
    static void drawAction(QPainter* p, const QRect& c, int kind)
    {
        p->setRenderHint(QPainter::Antialiasing);
        const QPointF m = QRectF(c).center();
        if (kind == TFormSetup::kRowDelay) {
            p->setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1.2));
            p->drawLine(m + QPointF(-5, 0), m + QPointF(5, 0));
            p->drawLine(m + QPointF(2, -3), m + QPointF(5, 0));
            p->drawLine(m + QPointF(2, 3), m + QPointF(5, 0));
            return;
        }
        const bool down = kind == TFormSetup::kRowKeyDown || kind == TFormSetup::kRowMouseDown;
        p->setPen(Qt::NoPen);
        p->setBrush(down ? QColor(0x20, 0xB7, 0xFB) : QColor(0xC0, 0xC0, 0xC0));
        // The sign flips the triangle. With 1 the base lies at -3 and the tip at +4, and since y
        // grows downwards it points down for a press; with -1 it points up for a release.
        const double d = down ? 1 : -1;
        p->drawPolygon(QPolygonF{m + QPointF(-5, -3 * d), m + QPointF(5, -3 * d), m + QPointF(0, 4 * d)});
    }

    Columns columns;
    int rowHeight;
};

// The delay radio group and the delay toggle show recordFlags bits 0 and 1.
void showDelayChoice(TSkin* skin, std::uint8_t recordFlags)
{
    // Bit 0 turns delays on and bit 1 makes them fixed. Bit 0 is tested first, so 0x02 alone still
    // shows as off; 0x01 gives item 0 and 0x03 item 2.
    const int delay = !(recordFlags & 0x01) ? 1 : (recordFlags & 0x02) ? 2 : 0;
    skin->SetChecked(kDelayItems[delay], true);
    skin->SetChecked(kDelayToggle, (recordFlags & 0x01) != 0);
}

}  // namespace

// Prepares a freshly loaded skin for the manager: captions, toggle groups, the places of the lists
// and boxes, and at the end the insert pages. It can run again for another skin, so it replaces
// what an earlier run left on the lists.
void TFormSetup::setManagerCaptions()
{
    TSkin* s = skin_;
    auto button = [&](const QString& name, const QString& caption) {
        s->SetCaptionColors4(name, caption, kCentred, kButtonSize, kButtonNormal, kButtonOver, kButtonDown,
                             kButtonDisabled, 0);
    };
    auto label = [&](const char* name, int index, bool wrap = false) {
        s->SetCaptionStyle(QLatin1String(name), text(index), kLeft, kLabelSize, kLabelColour, 0, false, wrap);
    };
    button(QStringLiteral("BUTTON_New"), text(kNewText));
    button(QStringLiteral("BUTTON_Copy"), text(kCopyText));
    button(QStringLiteral("BUTTON_Delete"), text(kDeleteText));
    button(QStringLiteral("BUTTON_ImportMacro"), text(kImportText));
    button(QStringLiteral("BUTTON_ExportMacro"), text(kExportText));
    button(QStringLiteral("Macro_Select"), QString());
    button(QStringLiteral("Insert_Delay"), text(kInsertDelayText));
    button(QStringLiteral("Macro_Item_Delete"), text(kDeleteText));
    button(QStringLiteral("Macro_Item_Delete_All"), text(kDeleteAllButtonText));
    button(QStringLiteral("Macro_Item_Insert"), text(kInsertText));
    button(QStringLiteral("BUTTON_Start_Record"), text(kStartText));
    // A group of -1 is a toggle on its own. The delay, loop and record mode items below get the
    // groups 2, 3 and 4, so that a choice in one leaves the others alone.
    s->MakeToggle(QStringLiteral("BUTTON_Start_Record"), -1);
    label("Caption Macro Select", 185);
    label("Caption Macro Name", 158);
    label("Caption Macro Data", 159);
    label("Caption Key SeqEx NO", 188);
    label("Caption Key SeqEx Device", 189);
    label("Caption Key SeqEx Action", 190);
    label("Caption Key SeqEx Key", 191);
    label("Caption Insert Option", kPlaybackText);
    label("Caption Record Mode", 187);
    label("Caption Record Before", 142);
    label("Caption Record After", 143);
    label("Caption Delay On", 160);
    label("Caption Delay Off", 161);
    label("Caption Delay Fixed", 162);
    label("Caption Delay Time", 186);
    s->SetCaptionStyle(QStringLiteral("Caption Edit Delay"), QStringLiteral("ms"), kLeft, kLabelSize, kLabelColour, 0);
    label("Caption Edit Times", 163);
    label("Caption BUTTON_LoopTimes_Until_Press", 164, true);
    label("Caption BUTTON_LoopTimes_Until_Release", 165, true);
    for (const QString& item : kDelayItems)
        s->MakeToggle(item, 2);
    s->MakeToggle(kDelayToggle, -1);
    for (const QString& item : kLoopItems)
        s->MakeToggle(item, 3);
    for (const QString& item : kRecordModeItems)
        s->MakeToggle(item, 4);

    // The lists over their items, the event list drawn in the skin's columns.
    const auto itemRect = [&](const QString& name) {
        // A skin without the item gives an empty rectangle instead of a failure.
        TSkinButton* item = s->FindItem(name);
        return item ? item->main.rect().toQRect() : QRect();
    };
    const QRect list = itemRect(kEventList);
    EventRowDelegate::Columns columns;
    // The skin places the columns from its own corner, the delegate from the list's. With the list
    // at 20,100, a column that starts at 140 is painted from 120.
    columns.no = itemRect(kEventList + QStringLiteral("_No")).translated(-list.topLeft());
    columns.device = itemRect(kEventList + QStringLiteral("_Device")).translated(-list.topLeft());
    columns.action = itemRect(kEventList + QStringLiteral("_Action")).translated(-list.topLeft());
    columns.key = itemRect(kEventList + QStringLiteral("_Key")).translated(-list.topLeft());
    // The key column's height sets the row height, and 16 stands in when the skin has no such
    // item, since rows of height 0 could not be seen.
    const int rowHeight = columns.key.height() > 0 ? columns.key.height() : 16;
    // setItemDelegate does not delete the delegate it replaces, so without this each new skin
    // would leave one more behind as a child of the list.
    delete TntListBoxMacroData->itemDelegate();
    TntListBoxMacroData->setItemDelegate(new EventRowDelegate(columns, rowHeight, TntListBoxMacroData));
    delete TntListBoxMacro->itemDelegate();
    TntListBoxMacro->setItemDelegate(new NameRowDelegate(TntListBoxMacro));
    const QString listStyle = QStringLiteral(
        "QListWidget { background: #282828; color: #C0C0C0; border: none; outline: none; }"
        "QListWidget::item:selected { background: #4A6E8A; color: white; }");
    for (QListWidget* l : {TntListBoxMacro, TntListBoxMacroData}) {
        l->setStyleSheet(listStyle);
        l->setFont(font());
    }
    TntListBoxMacro->setUniformItemSizes(true);
    // The lists are placed in the window, while the item rectangles count from the skin's image,
    // so the image's position is added.
    const QPoint origin = s->image() ? s->image()->pos() : QPoint();
    TntListBoxMacro->setGeometry(itemRect(QStringLiteral("BUTTON_List_MacroName")).translated(origin));
    TntListBoxMacroData->setGeometry(list.translated(origin));
    // Areas that only give places take no clicks.
    s->SetVisible(QStringLiteral("Page Insert Option"), false);
    for (const char* column : {"_No", "_Device", "_Action", "_Key"})
        s->SetVisible(kEventList + QLatin1String(column), false);
    s->SetVisible(QStringLiteral("BUTTON_List_MacroName"), false);
    s->SetVisible(kEventList, false);
    // Hiding an item can paint over others that share its area, so the remaining ones are drawn
    // again.
    s->RedrawItems();
    // The lists must be raised above the skin's image, or they would be covered by it.
    TntListBoxMacro->show();
    TntListBoxMacroData->show();
    TntListBoxMacro->raise();
    TntListBoxMacroData->raise();
    placeBox(TntEditMacroName, QStringLiteral("Edit_Macro_Name"), false);
    placeBox(CenterEditFixedDelay, QStringLiteral("Edit_Fixed_Delay"), false);
    placeBox(CenterEditRepeat, QStringLiteral("Edit_Times"), false);
    // Done last, because it reads the place of the insert page from this skin.
    buildInsertPages();
}

// ---- enabling ----------------------------------------------------------------------------------

void TFormSetup::enableManager()
{
    // The one place where the manager's controls are switched, so a command changes its state
    // first and calls this afterwards. Outside the manager mode, or without a skin, it does
    // nothing.
    if (!skin_ || windowMode_ != kModeMacroManager)
        return;
    const bool valid = selected_ >= 0 && selected_ < library.count();
    const bool idle = !recording_;
    const int count = library.count();
    // A full library still allows New when a macro without a name exists, because newMacro then
    // reuses that entry instead of adding one.
    const bool roomOrUnnamed = count < static_cast<int>(kMaxMacros) || library.FindMacroByName(u"") >= 0;
    const auto enable = [&](const QString& name, bool on) { skin_->SetEnabled(name, on); };
    for (const QString& item : kDelayItems)
        enable(item, valid && idle && !insertRecording_);
    enable(kDelayToggle, valid && idle && !insertRecording_);
    for (const QString& item : kLoopItems)
        enable(item, valid && idle && !insertRecording_);
    for (const QString& item : kRecordModeItems)
        enable(item, valid && idle && !insertRecording_);
    CenterEditRepeat->setEnabled(valid && idle);
    CenterEditFixedDelay->setEnabled(valid && idle);
    TntEditMacroName->setEnabled(idle && !insertRecording_);
    TntListBoxMacro->setEnabled(idle);
    enable(QStringLiteral("Macro_Select"), idle && count > 0);
    enable(QStringLiteral("BUTTON_Delete"), idle && valid);
    enable(QStringLiteral("BUTTON_ExportMacro"), idle && valid && !library.editBuffer().displayName().empty());
    enable(QStringLiteral("BUTTON_Copy"), idle && valid && count < static_cast<int>(kMaxMacros));
    enable(QStringLiteral("BUTTON_New"), idle && roomOrUnnamed);
    enable(QStringLiteral("BUTTON_ImportMacro"), idle && roomOrUnnamed);
    // This button both starts and stops, so it stays enabled during a recording even when the list
    // is full. The separate start and stop buttons below are enabled in turn.
    enable(QStringLiteral("BUTTON_Start_Record"), valid && (recording_ || rowCount() < kMaxRows));
    enable(QStringLiteral("BUTTON_Record_Start"), valid && !recording_ && rowCount() < kMaxRows);
    enable(QStringLiteral("BUTTON_Record_Stop"), recording_);

    const QList<QListWidgetItem*> chosen = TntListBoxMacroData->selectedItems();
    const int rows = rowCount();
    // The start values fit an empty selection, and the loop narrows them to its topmost and lowest
    // row. With 10 rows and rows 3 and 9 selected, up is possible and down is not.
    int first = rows, last = -1;
    for (QListWidgetItem* item : chosen) {
        const int row = TntListBoxMacroData->row(item);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    const bool editing = valid && idle;
    enable(QStringLiteral("Insert_Delay"), editing && chosen.size() == 1 && rows < kMaxRows);
    enable(QStringLiteral("Macro_Item_Insert"), editing && chosen.size() == 1 && rows < kMaxRows);
    enable(QStringLiteral("Macro_Item_Delete"), editing && !chosen.isEmpty());
    enable(QStringLiteral("Macro_Item_Up"), editing && !chosen.isEmpty() && first > 0);
    enable(QStringLiteral("Macro_Item_Down"), editing && !chosen.isEmpty() && last < rows - 1);
    enable(QStringLiteral("Macro_Item_Delete_All"), editing && rows > 0);
    // Has to come after the settings above, since an open insert page disables some of the same
    // items again.
    enableInsertPage();
    skin_->Refresh(false);
}

// Copies the edit buffer's settings to the controls. Needed after the buffer was changed by
// something other than these controls, as closeInsertPage does.
void TFormSetup::showRecordFlags()
{
    if (!skin_ || windowMode_ != kModeMacroManager)
        return;
    const MacroRecord& buffer = library.editBuffer();
    showDelayChoice(skin_, buffer.recordFlags);
    // Bit 2 is the record mode: clear is before, set is after.
    skin_->SetChecked(kRecordModeItems[(buffer.recordFlags & 0x04) ? 1 : 0], true);
    // Until-press is tested first and wins if both flags are set; with neither, the repeat count
    // is shown.
    const int loop = buffer.loopUntilPress ? 1 : buffer.loopUntilRelease ? 2 : 0;
    skin_->SetChecked(kLoopItems[loop], true);
    // Limits only what is shown, so a stored 0 appears as 1 while the buffer keeps its value at
    // this point.
    const int fixed = std::clamp(buffer.fixedDelay.get(), 1, 1000);
    CenterEditFixedDelay->setText(QString::number(fixed));
    TntEditMacroName->setText(QString::fromStdU16String(buffer.displayName()));
}

// ---- clicks ------------------------------------------------------------------------------------

bool TFormSetup::managerClicked(const QString& name)
{
    // Returns true when the name belongs to the manager, and false, without refreshing the
    // controls, so that the caller can treat other items.
    MacroRecord& buffer = library.editBuffer();
    closeDelayEditor(true);  // a click elsewhere ends the delay editor
    if (name == QLatin1String("BUTTON_New"))
        newMacro();
    else if (name == QLatin1String("BUTTON_Delete"))
        deleteMacro();
    else if (name == QLatin1String("BUTTON_Copy"))
        copyMacro();
    else if (name == QLatin1String("BUTTON_ImportMacro"))
        importMacro();
    else if (name == QLatin1String("BUTTON_ExportMacro"))
        exportMacro();
    else if (name == QLatin1String("BUTTON_Start_Record") || name == QLatin1String("BUTTON_Record_Start") ||
             name == QLatin1String("BUTTON_Record_Stop")) {
        // The click has already checked the button, so a refusal unchecks it. Stopping is never
        // refused.
        if (!recording_ && recordingRefused()) {
            skin_->SetChecked(QStringLiteral("BUTTON_Start_Record"), false);
            return true;
        }
        // These buttons record a macro anew: -1 makes startRecording replace the old events
        // instead of inserting among them.
        insertIndex_ = -1;
        toggleRecording();
    } else if (name == kDelayItems[0] || name == kDelayItems[1] || name == kDelayItems[2] || name == kDelayToggle) {
        // The first three set both delay bits at once, while the toggle changes bit 0 only and so
        // remembers the fixed choice. Bit 2, the record mode, is kept: 0x07 with delays off
        // becomes 0x04.
        if (name == kDelayItems[0])
            buffer.recordFlags = static_cast<std::uint8_t>((buffer.recordFlags & ~0x03) | 0x01);
        else if (name == kDelayItems[1])
            buffer.recordFlags = static_cast<std::uint8_t>(buffer.recordFlags & ~0x03);
        else if (name == kDelayItems[2])
            buffer.recordFlags = static_cast<std::uint8_t>(buffer.recordFlags | 0x03);
        else
            buffer.recordFlags = static_cast<std::uint8_t>((buffer.recordFlags & ~0x01) | (skin_->IsChecked(name) ? 1 : 0));
        showDelayChoice(skin_, buffer.recordFlags);
    } else if (name == kRecordModeItems[0] || name == kRecordModeItems[1]) {
        // Read from the radio group's state, not from the clicked name, so either button gives the
        // right answer.
        const bool after = skin_->IsChecked(kRecordModeItems[1]);
        buffer.recordFlags = static_cast<std::uint8_t>((buffer.recordFlags & ~0x04) | (after ? 0x04 : 0));
    } else if (name == kLoopItems[0] || name == kLoopItems[1] || name == kLoopItems[2]) {
        // The three comparisons leave exactly one of the flags set.
        buffer.loopTimes = name == kLoopItems[0];
        buffer.loopUntilPress = name == kLoopItems[1];
        buffer.loopUntilRelease = name == kLoopItems[2];
    } else if (name == QLatin1String("Macro_Select")) {
        // The menu's tags are macro indexes, so the menu has to be rebuilt whenever the library's
        // list changes.
        if (services_.popups)
            services_.popups->PopupAtItem(TntPopupMenu, skin_, name, false, [this](int tag) { selectMacro(tag); });
    } else if (name == QLatin1String("Insert_Delay")) {
        insertDelayRow(false);
    } else if (name == QLatin1String("Macro_Item_Delete")) {
        deleteSelectedRows();
    } else if (name == QLatin1String("Macro_Item_Delete_All")) {
        // Asks first and deletes only on Ok. Where no message service is set there is no question
        // and the rows go at once.
        if (!services_.showMessage ||
            services_.showMessage(QStringLiteral("skin_message.ini"), text(kDeleteAllText)) == kResultOk)
            deleteAllRows();
    } else if (name == QLatin1String("Macro_Item_Insert")) {
        // The click has already flipped the toggle, so its new state tells what is wanted.
        // Unchecking it cancels the page; its own Ok button is the way to keep the changes.
        if (skin_->IsChecked(name))
            openInsertPage();
        else
            closeInsertPage(false);
    } else if (name == QLatin1String("Macro_Item_Up")) {
        moveRows(-1);
    } else if (name == QLatin1String("Macro_Item_Down")) {
        moveRows(+1);
    } else {
        return false;
    }
    enableManager();
    return true;
}

// ---- library commands --------------------------------------------------------------------------

void TFormSetup::newMacro()
{
    // Remembered before selectMacro changes it, and handed to the name editor at the end.
    const int previous = selected_;
    const std::u16string name = TntEditMacroName->text().left(MacroRecord::kMaxNameLength).toStdU16String();
    int index = -1;
    const int unnamed = library.FindMacroByName(u"");
    // A typed name that is not in use goes to the unnamed macro if there is one, otherwise to an
    // added macro. An empty or used name leads to an unnamed macro instead, again an existing one
    // first.
    if (!name.empty() && library.FindMacroByName(name) < 0) {
        if (unnamed >= 0) {
            library.ResetEditRecord();
            library.RenameEditRecord(unnamed, name);
            index = unnamed;
        } else {
            index = library.AddMacro(name);
        }
    } else {
        index = unnamed >= 0 ? unnamed : library.AddMacro(u"");
        // The second test is needed: without an unnamed macro, unnamed is negative, and a failed
        // AddMacro could return the same number.
        if (index == unnamed && index >= 0) {
            library.ResetEditRecord();
            library.StoreEditRecord(index);
        }
    }
    if (index < 0)
        return;
    // The list and the menu are refilled first, so that the index already exists in both when
    // selectMacro uses it.
    fillNameList();
    rebuildMacroMenu();
    selectMacro(index);
    openNameEditor(previous);
}

void TFormSetup::deleteMacro()
{
    if (selected_ < 0)
        return;
    // Anything but Ok leaves the macro in place; without a message service nothing is asked.
    if (services_.showMessage &&
        services_.showMessage(QStringLiteral("skin_message.ini"), text(kDeleteMacroText)) != kResultOk)
        return;
    // The result is the index to select next. The list and the menu are rebuilt before it is used,
    // because the deletion shifts the indexes behind it.
    const int next = library.DeleteMacro(selected_, selected_);
    fillNameList();
    rebuildMacroMenu();
    selectMacro(next);
}

void TFormSetup::copyMacro()
{
    const int previous = selected_;
    // A negative index means no copy was made, and the list and selection stay as they are.
    const int index = library.CopyEditRecord();
    if (index < 0)
        return;
    fillNameList();
    rebuildMacroMenu();
    selectMacro(index);
    openNameEditor(previous);
}

QString TFormSetup::chooseMacroFile(bool save, const QString& suggested)
{
    // In the skins' look; from the home folder, then where the last file was.
    QFileDialog dialog(this);
    UseSkinDarkPalette(&dialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Macro (*.macro)"));
    dialog.setDirectory(macroFolder_.isEmpty() ? QDir::homePath() : macroFolder_);
    if (!suggested.isEmpty())
        dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().constFirst();
    macroFolder_ = QFileInfo(file).absolutePath();
    return file;
}

void TFormSetup::importMacro()
{
    QString file;
    if (fileChooser_) {
        file = fileChooser_(false, QString());
    } else {
        file = chooseMacroFile(false, QString());
    }
    if (file.isEmpty())
        return;
    const int index = library.ImportMacro(std::filesystem::path(file.toStdString()));
    if (index < 0)
        return;
    fillNameList();
    rebuildMacroMenu();
    selectMacro(index);
}

void TFormSetup::exportMacro()
{
    const QString suggested = QString::fromStdU16String(library.editBuffer().displayName()) + QStringLiteral(".macro");
    QString file;
    if (fileChooser_) {
        file = fileChooser_(true, suggested);
    } else {
        file = chooseMacroFile(true, suggested);
    }
    if (file.isEmpty())
        return;
    if (!file.endsWith(QStringLiteral(".macro"), Qt::CaseInsensitive))
        file += QStringLiteral(".macro");
    library.ExportMacro(std::filesystem::path(file.toStdString()));
}

// ---- recording ---------------------------------------------------------------------------------

void TFormSetup::toggleRecording()
{
    if (recording_)
        stopRecording();
    else
        startRecording();
}

void TFormSetup::startRecording()
{
    // The hook comes last because asking for it has effects: it is installed, or a message
    // appears. The cheap tests must have passed before that.
    if (selected_ < 0 || recording_ || !hookForRecording())
        return;
    MacroRecord& buffer = library.editBuffer();
    // A fresh recording empties the events and the list; any other index keeps them and adds rows
    // at that place.
    if (insertIndex_ == -1) {
        buffer.action = DefaultMacroBlock();
        loadControls(false);
    }
    // A recording needs a named macro. The library names its own entry, so the name is copied to
    // the edit buffer, which would otherwise still hold the empty one.
    if (buffer.displayName().empty()) {
        library.NameUnnamedMacros(false, selected_);
        buffer.name = library.record(selected_).name;
        fillNameList();
        rebuildMacroMenu();
        TntListBoxMacro->setCurrentRow(selected_);
    }
    recording_ = true;
    // Reset so that the last key and the time base of an earlier recording do not affect the first
    // key of this one.
    lastCode_ = 0;
    lastFlags_ = 0;
    timeBaseSet_ = false;
    skin_->SetWindowDrag(false);
    skin_->SetChecked(QStringLiteral("BUTTON_Start_Record"), true);
    skin_->SetCaption(QStringLiteral("BUTTON_Start_Record"), text(kStopText));
    // The recorder takes every key: the keyboard is grabbed so that no other window sees them.
    setFocus(Qt::OtherFocusReason);
    updateKeyGrab();
    qCInfo(lcSetup) << "recording started, keys from the hook:" << hookDelivers_ << "keyboard grabbed:" << grabbing_;
    enableManager();
}

// Ends a recording from any side: a button, a full list, a closing insert page or a lost hook. It
// does nothing when none is running, so callers need not test.
void TFormSetup::stopRecording()
{
    if (!recording_)
        return;
    // Cleared at the start, so that whatever is called from here on finds the recorder idle.
    recording_ = false;
    insertRecording_ = false;
    wishHook(false);
    qCInfo(lcSetup) << "recording stopped with" << rowCount() << "rows";
    // Read before the macro is selected again, since that refills the list and loses the scroll
    // position and the current row.
    const int top = TntListBoxMacroData->indexAt(QPoint(0, 0)).row();
    const int current = TntListBoxMacroData->currentRow();
    // An empty list is not built into the record, so a recording without a single key leaves the
    // stored macro as it was.
    if (rowCount() > 0)
        rebuildFromRows();
    // The library entry (unchanged when nothing was captured) comes back into the list.
    const int keep = selected_;
    selectMacro(keep);
    if (top >= 0 && top < rowCount())
        TntListBoxMacroData->scrollToItem(TntListBoxMacroData->item(top), QAbstractItemView::PositionAtTop);
    if (current >= 0 && current < rowCount())
        selectRow(current);
    if (skin_) {
        skin_->SetWindowDrag(true);
        skin_->SetChecked(QStringLiteral("BUTTON_Start_Record"), false);
        skin_->SetCaption(QStringLiteral("BUTTON_Start_Record"), text(kStartText));
    }
    enableManager();
}

// The keys the window takes come from the keyboard hook alone: the window's own key events, which
// the grab brings here, are dropped so that no key counts twice.
void TFormSetup::keyPressEvent(QKeyEvent* event)
{
    // Returning without the base class leaves the event accepted, so it is not passed on to the
    // parent widget either.
    if (recording_ || grabbing_)
        return;
    QWidget::keyPressEvent(event);
}

void TFormSetup::keyReleaseEvent(QKeyEvent* event)
{
    if (recording_ || grabbing_)
        return;
    QWidget::keyReleaseEvent(event);
}

// Adds one key to the running recording as up to four rows: the delay since the last key, the
// press, and with pairKey a short delay and the release. insertIndex_ moves along, so that the
// rows come out in the order of the keys.
void TFormSetup::recordKey(MacroEvent word, bool down, std::uint32_t delay, bool pairKey)
{
    const MacroRecord& buffer = library.editBuffer();
    const bool delays = buffer.recordFlags & 0x01;
    // With both delay bits set the measured time is replaced, so 137 ms becomes 50 when 50 is the
    // fixed delay. A delay of 0 stays 0 and adds no row.
    if ((buffer.recordFlags & 0x03) == 0x03 && delay != 0)
        delay = buffer.fixedDelay.get() > 0 ? static_cast<std::uint32_t>(buffer.fixedDelay.get()) : 1;
    auto add = [&](const QString& rowText, MacroEvent w, int kind) {
        const int at = insertIndex_;
        if (!addRow(at, rowText, w, kind))
            return false;
        // Tested after the row was added. With 5 rows and index 2 there are now 6, so row 2 is
        // selected and the index goes to 3; index 5 is the new last row. An index of -1 keeps
        // appending and must not be counted up.
        if (at < 0 || at >= rowCount() - 1) {
            selectRow(rowCount() - 1);
            TntListBoxMacroData->scrollToBottom();
            if (at >= 0)
                ++insertIndex_;
        } else {
            selectRow(at);
            TntListBoxMacroData->scrollToItem(TntListBoxMacroData->item(at), QAbstractItemView::PositionAtCenter);
            ++insertIndex_;
        }
        return true;
    };
    // A key recorded as press and release goes in whole or not at all: a press without its
    // release would leave the key held when the macro runs.
    const int needed = (delays && delay != 0 ? 1 : 0) + (pairKey ? (delays ? 3 : 2) : 1);
    // With delays on, a pair after a pause needs 4 rows: delay, press, delay, release. With 3 free
    // rows it is dropped whole.
    if (pairKey && rowCount() + needed > kMaxRows)
        return;
    if (delays && delay != 0)
        add(delayText(static_cast<int>(delay)), DelayEvent(delay), kRowDelay);
    const KeyNameInfo info = KeyNameFromCode(KeyOfEvent(word), keyNames());
    const QString name = QString::fromStdU16String(info.name);
    // The release is tied to the press, so a press that could not be added leaves no lone release.
    // It is the same word with the release bit set, 10 ms later when delays are on.
    if (add(name, word, down ? kRowKeyDown : kRowKeyUp) && pairKey) {
        if (delays)
            add(delayText(10), DelayEvent(10), kRowDelay);
        add(name, static_cast<MacroEvent>(word | kEventRelease), kRowKeyUp);
    }
    // A full list ends the recording by itself; stopRecording refreshes the controls in that case.
    if (rowCount() >= kMaxRows)
        stopRecording();
    else
        enableManager();
}

void TFormSetup::rebuildFromRows()
{
    // Without a selected macro there is no entry the rows could belong to.
    if (selected_ < 0)
        return;
    buildMacroResult();
}

// ---- event-list commands -----------------------------------------------------------------------

void TFormSetup::selectRow(int row)
{
    // Makes the row the only selected one. A row outside the list just clears the selection, which
    // callers use by passing -1 for an empty list.
    TntListBoxMacroData->clearSelection();
    if (QListWidgetItem* item = TntListBoxMacroData->item(row)) {
        TntListBoxMacroData->setCurrentItem(item);
        item->setSelected(true);
    }
}

// Gives -1 for no selection and for several rows alike, so commands that need one exact place can
// test a single value.
int TFormSetup::singleSelectedRow() const
{
    const QList<QListWidgetItem*> chosen = TntListBoxMacroData->selectedItems();
    return chosen.size() == 1 ? TntListBoxMacroData->row(chosen.first()) : -1;
}

// Puts a 20 ms delay next to the single selected row and opens the editor on it at once. From row
// 4 the new row is 4, or 5 for after. The record is rebuilt first, so the delay counts even if the
// editor is cancelled.
void TFormSetup::insertDelayRow(bool after)
{
    const int row = singleSelectedRow();
    if (row < 0)
        return;
    const int at = after ? row + 1 : row;
    if (!addRow(at, delayText(kInsertDelayDefault), DelayEvent(kInsertDelayDefault), kRowDelay))
        return;
    const int added = std::min(at, rowCount() - 1);
    selectRow(added);
    rebuildFromRows();
    openDelayEditor(added);
}

void TFormSetup::deleteSelectedRows()
{
    QList<int> rows;
    for (QListWidgetItem* item : TntListBoxMacroData->selectedItems())
        rows << TntListBoxMacroData->row(item);
    if (rows.isEmpty())
        return;
    // Sorted and then removed from the bottom up, because taking a row shifts those below it: of
    // rows 2 and 5, taking 2 first would turn 5 into 4. takeItem gives up ownership, so the item
    // is deleted here.
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        delete TntListBoxMacroData->takeItem(*it);
    // Selects what moved into the first gap, or the new last row: deleting row 9 of 10 selects row
    // 8. When nothing is left the row is -1 and the selection is cleared.
    selectRow(std::min(rows.first(), rowCount() - 1));
    rebuildFromRows();
}

void TFormSetup::deleteAllRows()
{
    clearRows();
    rebuildFromRows();
}

// Moves the selected rows by d, -1 for up and +1 for down, keeping their order and any gaps
// between them. If one of them would leave the list, none is moved.
void TFormSetup::moveRows(int d)
{
    const int rows = rowCount();
    QList<int> chosen;
    for (QListWidgetItem* item : TntListBoxMacroData->selectedItems())
        chosen << TntListBoxMacroData->row(item);
    if (rows < 2 || chosen.isEmpty() || TntListBoxMacroData->currentRow() < 0)
        return;
    std::sort(chosen.begin(), chosen.end());
    const int first = chosen.first(), last = chosen.last();
    if (first + d < 0 || first + d >= rows || last + d < 0 || last + d >= rows)
        return;
    // Read before the rows are taken out, because takeItem can change the current row.
    const int focused = TntListBoxMacroData->currentRow();
    // Downwards the lowest row goes first. For rows 2 and 3, 3 goes to 4 and then 2 to 3; the
    // other way round, the second step would pick up the row just moved.
    if (d > 0)
        std::reverse(chosen.begin(), chosen.end());
    QList<int> moved;
    for (int row : chosen) {
        QListWidgetItem* item = TntListBoxMacroData->takeItem(row);
        TntListBoxMacroData->insertItem(row + d, item);
        moved << row + d;
    }
    // Rows taken out of the list lose their selection, so it is set again at the new places and a
    // repeated click moves the same rows on.
    TntListBoxMacroData->clearSelection();
    for (int row : moved)
        TntListBoxMacroData->item(row)->setSelected(true);
    const bool focusMoved = chosen.contains(focused);
    // NoUpdate moves the focus alone; the plain call would reduce the selection to one row.
    TntListBoxMacroData->setCurrentRow(focusMoved ? focused + d : focused, QItemSelectionModel::NoUpdate);
    // Scrolls to the leading edge of the move, the first row going up and the last going down.
    TntListBoxMacroData->scrollToItem(TntListBoxMacroData->item(d < 0 ? first + d : last + d));
    rebuildFromRows();
}
