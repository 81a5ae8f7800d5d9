// The macro manager's name editor (over a row of the name list, or the permanent name box of a
// skin with "Edit_Macro_Name"), the presses outside an open editor that end it, and the reload of
// the library after macros were merged into it.
#include "macro/form_setup.h"
#include "macro/form_setup_style.h"

#include "formats/macro/describe_action.h"
#include "platform/ui/center_edit.h"
#include "skin/skin.h"

#include <QListWidget>
#include <QLoggingCategory>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimer>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcSetup)

using namespace form_setup_style;

// ---- name editor -------------------------------------------------------------------------------

bool TFormSetup::isNameEditorOpen() const
{
    if (windowMode_ != kModeMacroManager || !skin_)
        return false;
    // The permanent box is being edited while it has the focus.
    return nameBoxFixed_ ? TntEditMacroName->isVisible() && TntEditMacroName->hasFocus()
                         : TntEditMacroName->isVisible();
}

void TFormSetup::EditMacroName(int row)
{
    if (!loop_ || answered_ || windowMode_ != kModeMacroManager || recording_ || insertPageOpen_ ||
        row < 0 || row >= library.count())
        return;
    const int previous = selected_;
    if (row != selected_)
        selectMacro(row);
    openNameEditor(previous);
}

void TFormSetup::openNameEditor(int previous)
{
    namePrevious_ = previous;
    TntEditMacroName->setText(QString::fromStdU16String(library.editBuffer().displayName()));
    showNameColour();
    if (!nameBoxFixed_) {
        QListWidgetItem* item = TntListBoxMacro->item(selected_);
        if (!item)
            return;
        // Over the row, in the list's font.
        TntListBoxMacro->scrollToItem(item);
        QWidget* viewport = TntListBoxMacro->viewport();
        const QRect r = TntListBoxMacro->visualItemRect(item);
        const QPoint at = viewport->mapTo(this, r.topLeft());
        TntEditMacroName->setFont(TntListBoxMacro->font());
        TntEditMacroName->setGeometry(at.x(), at.y(), viewport->width(), std::max(r.height(), 16));
        TntEditMacroName->show();
        TntEditMacroName->raise();
    }
    TntEditMacroName->setFocus(Qt::OtherFocusReason);
    TntEditMacroName->selectAll();
}

void TFormSetup::closeNameEditor()
{
    if (!nameBoxFixed_)
        TntEditMacroName->hide();
    TntEditMacroName->setText(QString::fromStdU16String(library.editBuffer().displayName()));
    showNameColour();
    namePrevious_ = selected_;
}

void TFormSetup::showNameColour()
{
    const std::u16string typed = TntEditMacroName->text().left(MacroRecord::kMaxNameLength).toStdU16String();
    const int holder = typed.empty() ? -1 : library.FindMacroByName(typed);
    TntEditMacroName->setColours(holder >= 0 && holder != selected_ ? kNameTakenText : kBoxText, kBoxBack);
}

void TFormSetup::selectAfterNameChange(int index)
{
    fillNameList();
    rebuildMacroMenu();
    selectMacro(index);
}

void TFormSetup::nameEntered()
{
    if (windowMode_ != kModeMacroManager || recording_)
        return;
    const std::u16string typed =
        TntEditMacroName->text().trimmed().left(MacroRecord::kMaxNameLength).toStdU16String();
    if (selected_ < 0 || selected_ >= library.count()) {
        closeNameEditor();
        return;
    }
    const bool unnamed = library.record(selected_).displayName().empty();
    const int holder = typed.empty() ? -1 : library.FindMacroByName(typed);
    int next = selected_;
    if (typed.empty()) {
        if (unnamed)
            library.NameUnnamedMacros(false, selected_);
    } else if (holder < 0) {
        library.RenameMacro(selected_, typed, true);
    } else if (holder != selected_ && unnamed) {
        // The name is another macro's: the new, unnamed entry gives way to it.
        next = library.DeleteMacro(selected_, holder);
    }
    selectAfterNameChange(next);
    closeNameEditor();
}

void TFormSetup::nameEscaped()
{
    if (windowMode_ != kModeMacroManager || recording_)
        return;
    if (selected_ >= 0 && selected_ < library.count() && library.record(selected_).displayName().empty()) {
        // An entry that never got a name goes again; the one selected before comes back.
        const int previous = namePrevious_ >= 0 && namePrevious_ < library.count() ? namePrevious_ : selected_;
        selectAfterNameChange(library.DeleteMacro(selected_, previous));
    }
    closeNameEditor();
}

// ---- presses outside the editors ---------------------------------------------------------------

QString TFormSetup::skinItemAt(const QPoint& globalPos) const
{
    if (!skin_ || !skin_->image())
        return QString();
    const QPoint p = skin_->image()->mapFromGlobal(globalPos);
    for (const auto& item : skin_->items()) {
        if (item->visible && item->hitsMain(p.x(), p.y()))
            return item->name;
    }
    return QString();
}

bool TFormSetup::clickOutsideEditors(QWidget* target, const QPoint& globalPos, bool left)
{
    if (!loop_ || answered_ || windowMode_ != kModeMacroManager || recording_ || !isActiveWindow())
        return false;
    bool ended = false;
    if (delayEditRow_ >= 0 && target != TntEditDelayTime) {
        closeDelayEditor(left);
        ended = true;
    }
    if (!isNameEditorOpen() || target == TntEditMacroName)
        return ended;
    if (nameBoxFixed_) {
        if (target == TntListBoxMacro->viewport() || target == TntListBoxMacroData->viewport() ||
            target == TntEditDelayTime)
            return ended;
        if (selected_ < 0 && TntEditMacroName->text().isEmpty())
            return ended;
    }
    const QString item = skin_ && target == skin_->image() ? skinItemAt(globalPos) : QString();
    if (left && item == QLatin1String("BUTTON_New"))
        return ended;  // "New" takes the typed name itself
    if (left && item != QLatin1String("Macro_Select"))
        nameEntered();
    else
        nameEscaped();
    return true;
}

bool TFormSetup::eventFilter(QObject* watched, QEvent* event)
{
    // The menu key on the event list: the edit menu at the current row.
    if (event->type() == QEvent::ContextMenu && watched == TntListBoxMacroData &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        const int row = focusRow();
        if (QListWidgetItem* item = TntListBoxMacroData->item(row)) {
            const QRect r = TntListBoxMacroData->visualItemRect(item);
            ShowEditMenu(row, TntListBoxMacroData->viewport()->mapToGlobal(r.center()));
        }
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress || windowMode_ != kModeMacroManager || !loop_)
        return QWidget::eventFilter(watched, event);
    auto* target = qobject_cast<QWidget*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool left = mouse->button() == Qt::LeftButton;
    const bool right = mouse->button() == Qt::RightButton;
    if (!target || target->window() != this || (!left && !right))
        return QWidget::eventFilter(watched, event);
    const QPoint global = mouse->globalPosition().toPoint();
    clickOutsideEditors(target, global, left);
    // The right button on an event: the edit menu at the pointer.
    if (right && target == TntListBoxMacroData->viewport()) {
        const int row = TntListBoxMacroData->indexAt(mouse->position().toPoint()).row();
        if (row >= 0) {
            ShowEditMenu(row, global);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- merges ------------------------------------------------------------------------------------

void TFormSetup::MergeDeviceMacro(MacroRecord& record)
{
    mergeKeepingEdits([this](MacroRecord& r) { library.MergeDeviceMacro(r); }, record);
}

void TFormSetup::MergeProfileMacro(MacroRecord& record)
{
    mergeKeepingEdits([this](MacroRecord& r) { library.MergeProfileMacro(r); }, record);
}

// A merge reads the library file, adds the macro and writes the file. The open manager's library
// holds edits that only its Ok saves: they come back after the merge, with the merged macro added
// to them, so that neither the edits nor the merged macro are lost.
void TFormSetup::mergeKeepingEdits(const std::function<void(MacroRecord&)>& merge, MacroRecord& record)
{
    if (!loop_ || answered_ || windowMode_ != kModeMacroManager) {
        merge(record);
        macrosMerged();
        return;
    }
    const auto edited = std::make_unique<MacroLibraryImage>(library.image());
    const MacroRecord buffer = library.editBuffer();
    merge(record);
    const std::u16string name = record.displayName();
    const int at = name.empty() ? -1 : library.FindMacroByName(name);
    const MacroRecord merged = at >= 0 ? library.record(at) : MacroRecord{};
    library.adoptImage(*edited);
    library.editBuffer() = buffer;
    if (at >= 0 && library.FindMacroByName(name) < 0 && library.FindMacroByEvents(merged.action, 0) < 0) {
        const int added = library.AppendRecord(name, merged);
        if (added >= 0)
            library.record(added) = merged;
    }
    macrosMerged();
}

void TFormSetup::macrosMerged()
{
    // A closed window reads the library when it opens.
    if (!loop_ || answered_ || (windowMode_ != kModeMacroManager && windowMode_ != kModeMacroSelect))
        return;
    if (!isVisible()) {
        reloadPending_ = true;
        return;
    }
    reloadAfterMerge();
}

void TFormSetup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (reloadPending_)
        QTimer::singleShot(0, this, [this] {
            if (reloadPending_ && loop_ && !answered_)
                reloadAfterMerge();
        });
}

void TFormSetup::reloadAfterMerge()
{
    reloadPending_ = false;
    if (!skin_)
        return;
    qCInfo(lcSetup) << "macros merged: the window shows the library again";
    // The manager kept its edits through the merge (its entries keep their places): a recording
    // stops as usual and the insert page closes keeping what it inserted. The selection window's
    // library is the file's again, where the old index may name nothing.
    const bool keptPlaces = windowMode_ == kModeMacroManager;
    if (!keptPlaces)
        selected_ = -1;
    insertBackup_.valid = false;
    if (delayEditRow_ >= 0)
        closeDelayEditor(false);
    if (recording_)
        stopRecording();
    closeInsertPage(false);
    const MacroRecord kept = library.editBuffer();
    selected_ = -1;
    if (windowMode_ == kModeMacroManager && !nameBoxFixed_)
        TntEditMacroName->hide();
    library.editBuffer() = kept;
    fillNameList();
    rebuildMacroMenu();
    const std::u16string name = kept.displayName();
    const int found = name.empty() ? -1 : library.FindMacroByName(name);
    if (found >= 0) {
        selectMacro(found);
    } else {
        TntListBoxMacro->setCurrentRow(-1);
        loadControls(true);
    }
    namePrevious_ = selected_;
}
