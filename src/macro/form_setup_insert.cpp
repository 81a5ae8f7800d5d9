// The macro manager's insert page (recordings and delays put before or after an event, with a
// backup that Cancel restores), the event list's edit menu and the in-place delay editor.
#include "macro/form_setup.h"
#include "macro/form_setup_style.h"

#include "formats/macro/describe_action.h"
#include "formats/menu/function_catalogue.h"
#include "platform/ui/center_edit.h"
#include "shell/popup_menus.h"
#include "skin/skin.h"
#include "skin/skin_log.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

// Puts recordings and delays before or after an event of the selected macro, through an overlay
// page, an edit menu or an editor laid over one row. buildInsertPages loads the overlay,
// openInsertPage shows it, insertPageClicked serves its items and closeInsertPage ends it. The
// first recording on an open page takes a backup, which Cancel puts back. Edits are made to the
// list rows, and rebuildFromRows must follow so that the record agrees with them. insertIndex_
// carries the place of the next recorded row to the recorder, with -1 for a fresh recording.
Q_DECLARE_LOGGING_CATEGORY(lcSetup)

using namespace form_setup_style;

namespace {

const QString kInsertSkinFile = QStringLiteral("skin_macro_insert.ini");
const QString kInsertDelaySkinFile = QStringLiteral("skin_macro_insert_delay.ini");
// Looked up twice: in the main skin it gives the place of the insert page, in the insert page's
// own skin the place of the delay part.
const QString kPageItem = QStringLiteral("Page Insert Option");
const QString kEventList = QStringLiteral("BUTTON_List_key_sequence_ex");
const QString kStartItem = QStringLiteral("BUTTON_Start_Record");
const QString kModeItem = QStringLiteral("Insert Mode Select");
// Looked up in the main skin and in both insert skins, so the skin handed to placeBox decides
// which place is meant.
const QString kFixedDelayItem = QStringLiteral("Edit_Fixed_Delay");
const QString kInsertToggle = QStringLiteral("Macro_Item_Insert");
// The order is fixed: index 0 is delays as they come, 1 no delays, 2 the fixed delay.
// showInsertHeader and insertPageClicked pick by index.
const QString kDelayItems[] = {QStringLiteral("BUTTON_Delay_ON"), QStringLiteral("BUTTON_Delay_OFF"),
                               QStringLiteral("BUTTON_Delay_ON_FIXED")};
// Main items that wait while the insert page is open: the start buttons and the library.
const char* const kBlockedByInsertPage[] = {"BUTTON_Start_Record", "BUTTON_Record_Start", "BUTTON_Record_Stop",
                                            "BUTTON_New", "BUTTON_Delete", "BUTTON_Copy", "BUTTON_ExportMacro",
                                            "BUTTON_ImportMacro", "Macro_Select"};

// Text numbers indexed by insert mode. They and the names below must keep the order of the mode
// values, because the mode itself is the menu tag and the index.
constexpr int kInsertModeTexts[] = {142, 143, 196, 197};
const char* const kInsertMenuNames[] = {"InsertRecordBefore", "InsertRecordAfter", "InsertDelayBefore",
                                        "InsertDelayAfter"};
// Indexed by the edit menu's tags from kStartRecordBefore to kDeleteRows. A new command needs an
// entry at the same place in both tables, or the loops over the tags read the wrong one.
constexpr int kEditMenuTexts[] = {142, 143, 196, 197, 146, 147};
const char* const kEditMenuNames[] = {"StartRecordBefore", "StartRecordAfter", "InsertDelay", "InsertDelay1",
                                      "EditDelay", "Delete"};
// These are numbers handed to text(), not the captions themselves.
constexpr int kStartText = 194, kStopText = 195, kSaveText = 83, kCancelText = 82;
constexpr int kInsertText = 183, kPlaybackText = 184, kInsertDelayText = 144, kDelayTimeText = 186;
constexpr int kDelayOnText = 160, kDelayOffText = 161, kDelayFixedText = 162;
constexpr int kInsertDelayDefault = 20;
constexpr int kEditedDelayDefault = 10;

// Together with isAfter this splits a mode into its two questions: kInsertDelayAfterMode answers
// yes to both, kInsertRecordBefore no to both.
bool isDelayInsert(int mode)
{
    return mode == TFormSetup::kInsertDelayBeforeMode || mode == TFormSetup::kInsertDelayAfterMode;
}

bool isAfter(int mode)
{
    return mode == TFormSetup::kInsertRecordAfter || mode == TFormSetup::kInsertDelayAfterMode;
}

// The delay a text of the delay editor stands for: blanks and an "ms" suffix dropped, 10 when it
// is no number, then kept to 1-16383.
int delayFromText(QString text)
{
    // The order matters for input such as " 250 ms ": the outer trim exposes the suffix, the chop
    // leaves "250 ", and the second trim removes the blank before the number is read. "0" ends as
    // 1, and "abc" as 10.
    text = text.trimmed();
    if (text.endsWith(QStringLiteral("ms"), Qt::CaseInsensitive))
        text.chop(2);
    bool ok = false;
    qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        value = kEditedDelayDefault;
    return static_cast<int>(std::clamp<qlonglong>(value, 1, kMaxDelayMs));
}

// Takes a null skin or one without an image, so callers need not check whether a page was loaded.
// Raising on show puts the page above the widgets it covers, so the page shown last lies on top.
void showSkin(TSkin* skin, bool on)
{
    if (skin && skin->image()) {
        skin->image()->setVisible(on);
        if (on)
            skin->image()->raise();
    }
}

}  // namespace

// ---- controls ----------------------------------------------------------------------------------

void TFormSetup::createInsertControls()
{
    // buildInsertPages calls this at each build, but the menus, boxes and connections are made
    // once. A second pass would connect the signals twice and run each handler twice.
    if (TntEditDelayTime)
        return;
    TntPopupMenuMacroEdit = new QMenu(this);
    TntPopupMenuMacroEdit->setObjectName(QStringLiteral("TntPopupMenuMacroEdit"));
    // The entries start without a caption; setInsertCaptions fills them in, so a rebuild can
    // change the texts without new menus.
    for (int tag = kStartRecordBefore; tag <= kDeleteRows; ++tag)
        AddMenuEntry(TntPopupMenuMacroEdit, QString(), tag)->setObjectName(QLatin1String(kEditMenuNames[tag]));
    TntPopupMenuMacroInsert = new QMenu(this);
    TntPopupMenuMacroInsert->setObjectName(QStringLiteral("TntPopupMenuMacroInsert"));
    for (int tag = kInsertRecordBefore; tag <= kInsertDelayAfterMode; ++tag)
        AddMenuEntry(TntPopupMenuMacroInsert, QString(), tag)->setObjectName(QLatin1String(kInsertMenuNames[tag]));
    for (QMenu* menu : {TntPopupMenuMacroEdit, TntPopupMenuMacroInsert})
        ApplyPopupMenuStyle(*menu);
    MacroLibrary::ResetEditRecord(insertHeader_);

    TntEditDelayTime = new CenterEdit(this);
    TntEditDelayTime->setObjectName(QStringLiteral("TntEditDelayTime"));
    TntEditDelayTime->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TntEditDelayTime->setMaxLength(16);
    // Return and Enter commit and Escape gives back the text from before the edit. The focus loss
    // that follows finds delayEditRow_ already at -1 and does nothing.
    TntEditDelayTime->setKeyFilter([this](CenterEdit*, QKeyEvent* event) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
            closeDelayEditor(event->key() != Qt::Key_Escape);
            return true;
        }
        return false;
    });
    // Leaving the editor commits it.
    connect(TntEditDelayTime, &QLineEdit::editingFinished, this, [this] { closeDelayEditor(true); });

    CenterEditFixedDelay1 = new CenterEdit(this);
    CenterEditFixedDelay1->setObjectName(QStringLiteral("CenterEditFixedDelay1"));
    CenterEditInsertDelay = new CenterEdit(this);
    CenterEditInsertDelay->setObjectName(QStringLiteral("CenterEditInsertDelay"));
    // Set before textChanged is connected, so the default passes no handler.
    CenterEditInsertDelay->setText(QString::number(kInsertDelayDefault));
    for (CenterEdit* box : {CenterEditFixedDelay1, CenterEditInsertDelay}) {
        box->setMaxLength(4);
        box->setDigitsOnly(true);
        connect(box, &QLineEdit::textChanged, this, [this, box] { clampBox(box); });
    }
    // Only a number from 1 to 1000 reaches insertHeader_. While the box is empty, toInt fails and
    // the header keeps the last accepted delay.
    connect(CenterEditFixedDelay1, &QLineEdit::textChanged, this, [this] {
        bool ok = false;
        const int value = CenterEditFixedDelay1->text().toInt(&ok);
        if (ok && value >= 1 && value <= 1000)
            insertHeader_.fixedDelay.set(value);
    });
    for (CenterEdit* box : {TntEditDelayTime, CenterEditFixedDelay1, CenterEditInsertDelay}) {
        box->hide();
        box->setFrame(false);
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->setColours(kBoxText, kBoxBack);
    }

    // The lists: double-clicks edit, the right button on an event opens the edit menu, and
    // presses outside an open editor end it.
    connect(TntListBoxMacroData, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The menu entry's visibility is the rule for whether a command is allowed, so it is
        // brought up to date before it is read. The row comparison keeps a double-click from
        // editing a different row than the one selected.
        UpdateEditMenu();
        const int row = TntListBoxMacroData->row(item);
        if (MenuEntry(TntPopupMenuMacroEdit, kEditDelay)->isVisible() && singleSelectedRow() == row)
            RunEditCommand(kEditDelay);
    });
    connect(TntListBoxMacro, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditMacroName(TntListBoxMacro->row(item)); });
    connect(TntEditMacroName, &QLineEdit::textEdited, this, [this] { showNameColour(); });
    // A list's mouse events arrive at its viewport, not at the list widget, so the filter has to
    // sit there. The event list is watched itself as well, for the events that go to the widget.
    TntListBoxMacro->viewport()->installEventFilter(this);
    TntListBoxMacroData->viewport()->installEventFilter(this);
    TntListBoxMacroData->installEventFilter(this);
    for (CenterEdit* box : findChildren<CenterEdit*>())
        box->installEventFilter(this);
}

// ---- pages -------------------------------------------------------------------------------------

void TFormSetup::buildInsertPages()
{
    createInsertControls();
    destroyInsertPages();
    nameBoxFixed_ = skin_->FindItem(QStringLiteral("Edit_Macro_Name")) != nullptr;
    skin_->MakeToggle(kInsertToggle, -1);
    namePrevious_ = -1;
    skin_->image()->installEventFilter(this);
    TSkinButton* page = skin_->FindItem(kPageItem);
    if (!page)
        return;
    const QPoint origin = skin_->image()->pos() + QPoint(page->main.left, page->main.top);
    const auto handler = [this](TSkin* s, TSkinButton* item) {
        if (item)
            insertPageClicked(s, item->name);
    };
    insertSkin_ = LoadSkin(services_.skinsFolder, kInsertSkinFile, this, nullptr, handler, origin.x(), origin.y());
    if (!insertSkin_) {
        qCWarning(lcSetup).noquote() << "the insert page does not open: it cannot be built from"
                                     << SkinJoinPath(services_.skinsFolder, kInsertSkinFile);
        return;
    }
    if (TSkinButton* inner = insertSkin_->FindItem(kPageItem)) {
        insertSkin_->SetVisible(kPageItem, false);
        insertDelaySkin_ = LoadSkin(services_.skinsFolder, kInsertDelaySkinFile, this, nullptr, handler,
                                    origin.x() + inner->main.left, origin.y() + inner->main.top);
    }
    for (TSkin* s : {insertSkin_, insertDelaySkin_}) {
        if (!s)
            continue;
        if (services_.fontName)
            s->SetFont(services_.fontName(), 1, false);
        s->image()->installEventFilter(this);
        showSkin(s, false);
    }
    setInsertCaptions();
    // Items that lie in the hidden area were painted over when it was hidden.
    insertSkin_->RedrawItems();
}

// Drops the pages together with the state that belongs to them. An open delay editor is ended
// without a commit, and a backup is discarded, not restored.
void TFormSetup::destroyInsertPages()
{
    // The row is forgotten before the boxes are hidden, because hiding the focused editor ends its
    // editing and would call closeDelayEditor. The list is enabled here since openDelayEditor
    // disabled it.
    if (delayEditRow_ >= 0) {
        delayEditRow_ = -1;
        TntListBoxMacroData->setEnabled(true);
    }
    for (CenterEdit* box : {TntEditDelayTime, CenterEditFixedDelay1, CenterEditInsertDelay}) {
        if (box)
            box->hide();
    }
    // Deleting a null pointer does nothing, so this also works when no page was loaded. The
    // pointers are cleared because the other methods test them to learn whether a page exists.
    delete insertDelaySkin_;
    insertDelaySkin_ = nullptr;
    delete insertSkin_;
    insertSkin_ = nullptr;
    insertPageOpen_ = false;
    insertBackup_.valid = false;
}

// Needs the menus from createInsertControls, while either skin may be null. A group number shared
// by several items makes them a radio group, and -1 makes a toggle that stands alone.
void TFormSetup::setInsertCaptions()
{
    for (int tag = kStartRecordBefore; tag <= kDeleteRows; ++tag)
        SetMenuEntry(TntPopupMenuMacroEdit, tag, text(kEditMenuTexts[tag]), false);
    for (int tag = kInsertRecordBefore; tag <= kInsertDelayAfterMode; ++tag)
        SetMenuEntry(TntPopupMenuMacroInsert, tag, text(kInsertModeTexts[tag]), false);
    if (TSkin* s = insertSkin_) {
        StyleButton(s, QStringLiteral("Ok"), text(kSaveText));
        StyleButton(s, QStringLiteral("Cancel"), text(kCancelText));
        StyleButton(s, kModeItem, text(kInsertModeTexts[insertMode_]));
        StyleButton(s, kStartItem, text(kStartText));
        s->MakeToggle(kStartItem, -1);
        s->MakeToggle(QStringLiteral("BUTTON_Delay_ON_OFF"), -1);
        for (const QString& item : kDelayItems)
            s->MakeToggle(item, 2);
        StyleLabel(s, QStringLiteral("Caption Delay On"), text(kDelayOnText));
        StyleLabel(s, QStringLiteral("Caption Delay Off"), text(kDelayOffText));
        StyleLabel(s, QStringLiteral("Caption Delay Fixed"), text(kDelayFixedText));
        StyleLabel(s, QStringLiteral("Caption Delay Time"), text(kDelayTimeText));
        StyleLabel(s, QStringLiteral("Caption Edit Delay"), QStringLiteral("ms"));
    }
    if (TSkin* s = insertDelaySkin_) {
        StyleLabel(s, QStringLiteral("Caption Delay Fixed"), text(kInsertDelayText));
        StyleLabel(s, QStringLiteral("Caption Edit Delay"), QStringLiteral("ms"));
    }
}

// Shows the page and hides the boxes it would cover. No backup is taken yet: it waits for the
// first recording, so Cancel on an unused page leaves the record alone.
void TFormSetup::openInsertPage()
{
    // The click has already flipped the toggle, so a refusal sets it back to what is really open.
    if (!insertSkin_ || selected_ < 0 || recording_ || insertPageOpen_) {
        skin_->SetChecked(kInsertToggle, insertPageOpen_);
        return;
    }
    closeDelayEditor(true);
    insertPageOpen_ = true;
    insertBackup_.valid = false;
    skin_->SetChecked(kInsertToggle, true);
    skin_->SetCaption(QStringLiteral("Caption Insert Option"), text(kInsertText));
    // The page lies over the playback options and their boxes.
    CenterEditFixedDelay->hide();
    CenterEditRepeat->hide();
    showSkin(insertSkin_, true);
    showInsertHeader();
    showInsertMode();
    qCDebug(lcSetup) << "insert page open in mode" << insertMode_;
    enableManager();
}

// Ends the page for Ok, Cancel and a second click on the insert toggle, which counts as Cancel. A
// running recording is stopped first, so its rows are settled before they are kept or replaced.
void TFormSetup::closeInsertPage(bool ok)
{
    if (!insertPageOpen_)
        return;
    if (recording_)
        stopRecording();
    MacroRecord& buffer = library.editBuffer();
    if (ok) {
        // In a delay mode Ok itself adds the row; in a recording mode the rows are already there.
        if (isDelayInsert(insertMode_)) {
            bool valid = false;
            int ms = CenterEditInsertDelay->text().toInt(&valid);
            // An unreadable box gives 20, and 0 gives 1.
            ms = valid ? std::clamp(ms, 1, 1000) : kInsertDelayDefault;
            // With row 3 in focus the delay goes to 3, or to 4 for the after mode. Without a focus
            // row, -1 appends it and the last row is selected.
            const int row = focusRow();
            const int at = row < 0 ? -1 : row + (isAfter(insertMode_) ? 1 : 0);
            if (addRow(at, delayText(ms), DelayEvent(static_cast<std::uint32_t>(ms)), kRowDelay))
                selectRow(at < 0 || at >= rowCount() ? rowCount() - 1 : at);
        }
        rebuildFromRows();
        // The main page shows the delay settings the buffer now records with.
        showRecordFlags();
    } else if (insertBackup_.valid) {
        // Back to the list and the record as they were before the page recorded.
        MacroRecord restored = insertBackup_.record;
        // The name is taken from the present buffer, because startRecording may have named an
        // unnamed macro and Cancel undoes the events, not that name.
        restored.name = buffer.name;
        buffer = restored;
        loadControls(true);
        setTopRow(insertBackup_.topRow);
        if (insertBackup_.selectedRow >= 0)
            selectRow(insertBackup_.selectedRow);
        else
            TntListBoxMacroData->clearSelection();
        // Set a second time because selectRow makes its row current, which can scroll the list
        // away from the restored position.
        setTopRow(insertBackup_.topRow);
        // The stopped recording may already have changed the library entry, so the restored buffer
        // is stored there too.
        if (selected_ >= 0 && selected_ < library.count())
            library.StoreEditRecord(selected_);
    }
    // Cleared before enableManager runs, since enableInsertPage keeps the library controls blocked
    // for as long as this is set.
    insertPageOpen_ = false;
    insertBackup_.valid = false;
    showSkin(insertDelaySkin_, false);
    showSkin(insertSkin_, false);
    CenterEditFixedDelay1->hide();
    CenterEditInsertDelay->hide();
    skin_->SetChecked(kInsertToggle, false);
    skin_->SetCaption(QStringLiteral("Caption Insert Option"), text(kPlaybackText));
    placeBox(CenterEditFixedDelay, kFixedDelayItem, false);
    placeBox(CenterEditRepeat, QStringLiteral("Edit_Times"), false);
    qCDebug(lcSetup) << "insert page closed" << (ok ? "with Ok" : "with Cancel") << "rows" << rowCount();
    enableManager();
}

// Shows the part and the delay box that fit insertMode_. While the page is closed only the caption
// changes and the delay part stays hidden; openInsertPage calls this again for the boxes.
void TFormSetup::showInsertMode()
{
    if (!insertSkin_)
        return;
    insertSkin_->SetCaption(kModeItem, text(kInsertModeTexts[insertMode_]));
    const bool delay = isDelayInsert(insertMode_);
    showSkin(insertDelaySkin_, insertPageOpen_ && delay);
    if (!insertPageOpen_)
        return;
    if (delay && insertDelaySkin_) {
        CenterEditFixedDelay1->hide();
        placeBox(CenterEditInsertDelay, kFixedDelayItem, false, insertDelaySkin_);
    } else {
        CenterEditInsertDelay->hide();
        placeBox(CenterEditFixedDelay1, kFixedDelayItem, false, insertSkin_);
    }
}

void TFormSetup::showInsertHeader()
{
    if (!insertSkin_)
        return;
    const std::uint8_t flags = insertHeader_.recordFlags;
    // Bit 0 is tested first: 0x01 gives item 0, 0x03 item 2, and both 0x00 and 0x02 give item 1,
    // because a fixed delay means nothing while delays are off.
    insertSkin_->SetChecked(kDelayItems[!(flags & 0x01) ? 1 : (flags & 0x02) ? 2 : 0], true);
    insertSkin_->SetChecked(QStringLiteral("BUTTON_Delay_ON_OFF"), (flags & 0x01) != 0);
    CenterEditFixedDelay1->setText(QString::number(std::clamp(insertHeader_.fixedDelay.get(), 1, 1000)));
}

// Runs at the end of enableManager and overrides what was set there. The insert toggle is enabled
// again even without a single selected row, so that the open page can be left by it.
void TFormSetup::enableInsertPage()
{
    const bool valid = selected_ >= 0 && selected_ < library.count();
    if (insertPageOpen_) {
        for (const char* item : kBlockedByInsertPage)
            skin_->SetEnabled(QLatin1String(item), false);
        TntListBoxMacro->setEnabled(false);
        skin_->SetEnabled(kInsertToggle, !recording_);
    }
    if (!insertSkin_)
        return;
    const bool delay = isDelayInsert(insertMode_);
    TSkin* s = insertSkin_;
    // Recording modes need something to keep: with 12 rows in the backup, Ok stays off at 12 and
    // comes on at 13. It is on during a recording too, because closeInsertPage stops that itself.
    s->SetEnabled(QStringLiteral("Ok"),
                  delay || recording_ || (insertBackup_.valid && rowCount() != insertBackup_.rowCount));
    s->SetEnabled(kStartItem, !delay && valid && (recording_ || rowCount() < kMaxRows));
    s->SetChecked(kStartItem, recording_);
    s->SetCaption(kStartItem, text(recording_ ? kStopText : kStartText));
    s->SetEnabled(kModeItem, !recording_);
    for (const QString& item : kDelayItems)
        s->SetEnabled(item, !recording_);
    s->SetEnabled(QStringLiteral("BUTTON_Delay_ON_OFF"), !recording_);
    CenterEditFixedDelay1->setEnabled(!recording_);
    for (TSkin* page : {insertSkin_, insertDelaySkin_}) {
        if (page) {
            page->SetWindowDrag(!recording_);
            page->Refresh(false);
        }
    }
}

// ---- clicks on the insert pages ----------------------------------------------------------------

void TFormSetup::insertPageClicked(TSkin* page, const QString& name)
{
    if (!loop_ || answered_ || !insertPageOpen_)
        return;
    qCDebug(lcSetup) << "insert page clicked" << name;
    // A click on the page counts as leaving the delay editor, so its value is in the rows before
    // the click acts on them.
    closeDelayEditor(true);
    std::uint8_t& flags = insertHeader_.recordFlags;
    if (name == QLatin1String("Ok") || name == QLatin1String("Cancel")) {
        closeInsertPage(name == QLatin1String("Ok"));
        return;
    }
    if (name == kStartItem) {
        insertRecordToggle();
    } else if (name == kModeItem) {
        if (services_.popups) {
            // The choice arrives through a callback, so the tag's range and recording_ are tested
            // there, at the time of the choice.
            services_.popups->PopupAtItem(TntPopupMenuMacroInsert, page, name, false, [this](int tag) {
                if (tag < kInsertRecordBefore || tag > kInsertDelayAfterMode || recording_)
                    return;
                insertMode_ = tag;
                showInsertMode();
                enableManager();
            });
        }
    } else if (name == kDelayItems[0]) {
        // Only the two low bits belong to the delay choice, and the others must survive: 0x06
        // becomes 0x05 here, 0x04 for no delays and 0x07 for the fixed delay.
        flags = static_cast<std::uint8_t>((flags & ~0x03) | 0x01);
    } else if (name == kDelayItems[1]) {
        flags = static_cast<std::uint8_t>(flags & ~0x03);
    } else if (name == kDelayItems[2]) {
        flags = static_cast<std::uint8_t>(flags | 0x03);
    } else if (name == QLatin1String("BUTTON_Delay_ON_OFF")) {
        // Bit 1 is left alone, so a fixed delay survives being switched off and on: 0x03 goes to
        // 0x02 and back to 0x03.
        flags = static_cast<std::uint8_t>((flags & ~0x01) | (page->IsChecked(name) ? 0x01 : 0));
    }
    enableManager();
}

// Returns true when no macro is selected to take the recording. The hint needs the message
// service, but the refusal holds without it.
bool TFormSetup::recordingRefused()
{
    if (selected_ < 0 || selected_ >= library.count()) {
        if (services_.showMessage)
            services_.showMessage(QStringLiteral("skin_message_hint.ini"), text(140));
        return true;
    }
    return false;
}

void TFormSetup::insertRecordToggle()
{
    if (recording_) {
        stopRecording();
        return;
    }
    if (recordingRefused()) {
        enableManager();
        return;
    }
    // Taken once for each opening of the page, so Cancel after several recordings goes back to
    // before the first.
    if (!insertBackup_.valid)
        takeInsertBackup();
    // The recording uses the insert page's delay settings; the macro keeps its name, its loop
    // choice and its repeat count.
    MacroRecord& buffer = library.editBuffer();
    buffer.recordFlags = static_cast<std::uint8_t>((buffer.recordFlags & ~0x03) | (insertHeader_.recordFlags & 0x03));
    buffer.fixedDelay = insertHeader_.fixedDelay;
    const bool after = isAfter(insertMode_);
    const int row = focusRow();
    const int rows = rowCount();
    // With row 3 in focus the index is 3 or 4. Without one, five rows give 0 for before and 5 for
    // after, and an empty list gives -1, a fresh recording.
    insertIndex_ = row >= 0 ? row + (after ? 1 : 0) : rows > 0 ? (after ? rows : 0) : -1;
    // Set ahead of startRecording because the enableManager call in there reads it, and taken back
    // when the start was refused.
    insertRecording_ = true;
    startRecording();
    if (!recording_)
        insertRecording_ = false;
    enableManager();
}

void TFormSetup::takeInsertBackup()
{
    insertBackup_.record = library.editBuffer();
    insertBackup_.topRow = topRow();
    insertBackup_.selectedRow = focusRow();
    insertBackup_.rowCount = rowCount();
    insertBackup_.valid = true;
}

// ---- rows --------------------------------------------------------------------------------------

int TFormSetup::focusRow() const
{
    // The current row counts only when it is selected. Otherwise the topmost selected row is used,
    // found by comparing since the selection comes in no promised order: rows 7 and 2 give 2, no
    // selection -1.
    const int current = TntListBoxMacroData->currentRow();
    if (current >= 0 && TntListBoxMacroData->item(current)->isSelected())
        return current;
    int first = -1;
    for (QListWidgetItem* item : TntListBoxMacroData->selectedItems()) {
        const int row = TntListBoxMacroData->row(item);
        if (first < 0 || row < first)
            first = row;
    }
    return first;
}

// Gives -1 for an empty list, which setTopRow ignores because no item has that row. A point that
// hits no row counts as row 0.
int TFormSetup::topRow() const
{
    return TntListBoxMacroData->count() > 0 ? std::max(0, TntListBoxMacroData->indexAt(QPoint(1, 1)).row()) : -1;
}

void TFormSetup::setTopRow(int row)
{
    if (QListWidgetItem* item = TntListBoxMacroData->item(row))
        TntListBoxMacroData->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// ---- edit menu ---------------------------------------------------------------------------------

void TFormSetup::UpdateEditMenu()
{
    if (!TntPopupMenuMacroEdit)
        return;
    // The visibility set here is also the permission that RunEditCommand and the double-click
    // handler read, so a new condition belongs here.
    const bool editing = selected_ >= 0 && selected_ < library.count() && !recording_;
    const int one = singleSelectedRow();
    const bool room = rowCount() < kMaxRows;
    const auto show = [&](int tag, bool on) { MenuEntry(TntPopupMenuMacroEdit, tag)->setVisible(on); };
    // While the insert page is open it records itself, with the backup its Cancel gives back.
    for (int tag : {kStartRecordBefore, kStartRecordAfter})
        show(tag, editing && one >= 0 && room && !insertPageOpen_);
    for (int tag : {kInsertDelayBefore, kInsertDelayAfter})
        show(tag, editing && one >= 0 && room);
    show(kEditDelay, editing && one >= 0 && rowKind(one) == kRowDelay);
    show(kDeleteRows, editing && !TntListBoxMacroData->selectedItems().isEmpty());
}

void TFormSetup::ShowEditMenu(int row, const QPoint& screenPos)
{
    if (!loop_ || answered_ || windowMode_ != kModeMacroManager || recording_ || delayEditRow_ >= 0 ||
        !TntListBoxMacroData->isEnabled())
        return;
    QListWidgetItem* item = TntListBoxMacroData->item(row);
    if (!item)
        return;
    // A right-click inside the selection moves only the current row, so Delete still takes all
    // selected rows. Outside it, the clicked row becomes the selection.
    if (item->isSelected())
        TntListBoxMacroData->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    else
        selectRow(row);
    UpdateEditMenu();
    const QList<QAction*> entries = TntPopupMenuMacroEdit->actions();
    if (std::none_of(entries.begin(), entries.end(), [](QAction* a) { return a->isVisible(); }) ||
        !services_.popups)
        return;
    services_.popups->PopupAtPoint(TntPopupMenuMacroEdit, screenPos, [this](int tag) { RunEditCommand(tag); });
}

void TFormSetup::RunEditCommand(int command)
{
    if (!loop_ || answered_ || windowMode_ != kModeMacroManager || command < kStartRecordBefore ||
        command > kDeleteRows)
        return;
    UpdateEditMenu();
    // Checked again because the state may have changed between opening the menu and the choice.
    if (!MenuEntry(TntPopupMenuMacroEdit, command)->isVisible())
        return;
    const int row = singleSelectedRow();
    switch (command) {
    case kStartRecordBefore:
    case kStartRecordAfter:
        // Row 4 gives index 4 for before and 5 for after. Being other than -1, it makes
        // startRecording keep the existing rows.
        insertIndex_ = row < 0 ? -1 : row + (command == kStartRecordAfter ? 1 : 0);
        if (!recordingRefused())
            toggleRecording();
        break;
    case kInsertDelayBefore:
    case kInsertDelayAfter:
        insertDelayRow(command == kInsertDelayAfter);
        break;
    case kEditDelay:
        openDelayEditor(row);
        break;
    case kDeleteRows:
        deleteSelectedRows();
        break;
    default:
        break;
    }
    enableManager();
}

// ---- in-place delay editor ---------------------------------------------------------------------

void TFormSetup::openDelayEditor(int row)
{
    QListWidgetItem* item = TntListBoxMacroData->item(row);
    if (!item || rowKind(row) != kRowDelay || recording_ || !TntEditDelayTime)
        return;
    // One row at a time can be edited, as there is a single box and a single delayEditRow_.
    closeDelayEditor(true);
    delayEditRow_ = row;
    delayEditText_ = item->text();
    // Scrolled first, because the rectangle read below is the row's place on the screen after
    // scrolling.
    TntListBoxMacroData->scrollToItem(item);
    // Over the row, from the "Key" column on.
    int keyLeft = 0;
    const TSkinButton* list = skin_->FindItem(kEventList);
    const TSkinButton* key = skin_->FindItem(kEventList + QStringLiteral("_Key"));
    if (list && key)
        keyLeft = std::max(0, key->main.left - list->main.left);
    QWidget* viewport = TntListBoxMacroData->viewport();
    const QRect r = TntListBoxMacroData->visualItemRect(item);
    // The box is a child of this window, so the row's place in the viewport is converted to window
    // coordinates.
    const QPoint at = viewport->mapTo(this, QPoint(keyLeft, r.top()));
    TntEditDelayTime->setGeometry(at.x(), at.y(), std::max(40, viewport->width() - keyLeft), r.height());
    TntEditDelayTime->setFont(TntListBoxMacroData->font());
    TntEditDelayTime->setText(delayEditText_);
    TntListBoxMacroData->setEnabled(false);
    TntEditDelayTime->show();
    TntEditDelayTime->raise();
    TntEditDelayTime->setFocus(Qt::OtherFocusReason);
    TntEditDelayTime->selectAll();
    qCDebug(lcSetup) << "delay editor open on row" << row;
}

// May be called at any time: without an open editor it returns at once. Cancelling takes the same
// path with the text saved at opening.
void TFormSetup::closeDelayEditor(bool commit)
{
    if (delayEditRow_ < 0)
        return;
    const int row = delayEditRow_;
    delayEditRow_ = -1;  // first: hiding the box takes its focus, which would commit again
    const int ms = delayFromText(commit ? TntEditDelayTime->text() : delayEditText_);
    TntListBoxMacroData->setEnabled(true);
    TntEditDelayTime->hide();
    // The row is looked up again rather than kept as a pointer, and its kind is checked. Text and
    // event word change together, since one is shown and the other is the event.
    if (QListWidgetItem* item = TntListBoxMacroData->item(row); item && rowKind(row) == kRowDelay) {
        item->setText(delayText(ms));
        item->setData(kRowWordRole, static_cast<uint>(DelayEvent(static_cast<std::uint32_t>(ms))));
    }
    rebuildFromRows();
    TntListBoxMacroData->setFocus(Qt::OtherFocusReason);
    qCDebug(lcSetup) << "delay editor closed on row" << row << "with" << ms << "ms";
    enableManager();
}
