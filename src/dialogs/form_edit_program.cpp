// The program/text editor of TFormEdit: one box that takes the program a mouse key launches
// (with a file browser) or the text it types.
#include "dialogs/form_edit.h"

#include "platform/ui/center_edit.h"
#include "platform/ui/dark_palette.h"
#include "skin/skin.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

constexpr int kOkText = 80;
constexpr int kCancelText = 82;
constexpr int kBrowseText = 211;
constexpr int kSelectProgramText = 169;
constexpr int kTitleSize = 18;
constexpr int kHintSize = 14;
constexpr int kButtonSize = 12;
constexpr int kLeft = -1, kCentred = 0;
constexpr std::uint32_t kCaptionColour = 0xFFFFFF;
constexpr std::uint32_t kHintColour = 0xC0C0C0;
// Button captions: normal, over, down, disabled.
constexpr std::uint32_t kButtonNormal = 0xC0C0C0;
constexpr std::uint32_t kButtonOver = 0xFFFFFF;
constexpr std::uint32_t kButtonDown = 0xFFFFFF;
constexpr std::uint32_t kButtonDisabled = kDisabledCaptionColor;

// Skin item names at which the two edit boxes are placed; they must match the skin letter for
// letter.
const QString kNameItem = QStringLiteral("Profile name");
const QString kPathItem = QStringLiteral("Gaming path to executeable");

}  // namespace

// Returns just the result code. The text stays in TntEditExeName, which is not cleared here, and
// counts only when the result is kResultOk.
int TFormEdit::EditProgramOrText(const QString& skinFile, const QString& nameText, const QString& text,
                                 const QString& title, const QString& hint, const QString& hint2,
                                 TextCheck check)
{
    if (loop_)
        return kResultCancel;  // the window is modal: calls do not nest
    // Built before setModal, so a missing skin can return at once with nothing to undo.
    if (!buildSkin(skinFile, [this](TSkinButton* item) { programItemClicked(item); }))
        return kResultCancel;
    if (services_.setModal)
        services_.setModal(true);
    check_ = std::move(check);

    skin_->SetCaptionStyle(QStringLiteral("Caption Title"), title, kLeft, kTitleSize, kCaptionColour, 0);
    skin_->SetCaptionStyle(QStringLiteral("Hint Caption"), hint, kLeft, kHintSize, kHintColour, 0,
                           false, true);
    skin_->SetCaptionStyle(QStringLiteral("Hint1 Caption"), hint2, kLeft, kHintSize, kHintColour, 0,
                           false, true);
    const std::pair<const char*, int> buttons[] = {{"Ok", kOkText}, {"Cancel", kCancelText},
                                                   {"browser", kBrowseText}};
    // The parameter named text hides the method of that name, hence the explicit this.
    for (const auto& [name, textIndex] : buttons)
        skin_->SetCaptionColors4(QLatin1String(name), this->text(textIndex), kCentred, kButtonSize,
                                 kButtonNormal, kButtonOver, kButtonDown, kButtonDisabled, 0);

    // The name box only when there is a name to show; the path box takes the text and the focus.
    TntEditName->setText(nameText);
    // The box belongs to the window and is shared with the profile manager, so it must be hidden
    // explicitly when there is no name.
    if (nameText.isEmpty())
        TntEditName->hide();
    else
        placeBox(TntEditName, kNameItem, false);
    TntEditExeName->setText(text);
    TntEditExeName->setKeyFilter([this](CenterEdit*, QKeyEvent* event) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Enter goes through the Ok item's handler, so the text is checked just as with a
            // click. Without a skin the handler gets null and does nothing.
            programItemClicked(skin_ ? skin_->FindItem(QStringLiteral("Ok")) : nullptr);
            return true;
        }
        if (event->key() == Qt::Key_Escape) {
            finish(kResultCancel);
            return true;
        }
        return false;
    });
    placeBox(TntEditExeName, kPathItem, true);
    // With the old text selected, the first key typed replaces it.
    TntEditExeName->selectAll();

    const int result = runModal();
    // Only after the loop has ended, since clicks and the key filter use the skin's items while it
    // runs.
    destroySkin();
    // Filter and check belong to this call; left in place they would act on the next use of the
    // box.
    TntEditExeName->setKeyFilter({});
    check_ = {};
    if (services_.setModal)
        services_.setModal(false);
    return result;
}

// Handles clicks and, through the key filter, Enter. Without a running loop there is no dialog to
// end, so the call is ignored.
void TFormEdit::programItemClicked(TSkinButton* item)
{
    if (!item || !loop_)
        return;
    const QString& name = item->name;
    if (name == QLatin1String("Ok")) {
        QString value = TntEditExeName->text();
        // An empty box is a confirmed "nothing"; the caller keeps the key's function then.
        if (!value.isEmpty() && check_) {
            // A rejected text keeps the window open and returns the focus to the box for
            // correction.
            if (!check_(value)) {
                TntEditExeName->setFocus(Qt::OtherFocusReason);
                return;
            }
            // Shows the value as the check left it, so box and result agree if the check altered
            // it.
            TntEditExeName->setText(value);
        }
        finish(kResultOk);
    } else if (name == QLatin1String("Cancel") || name == QLatin1String("Exit")) {
        finish(kResultCancel);
    } else if (name == QLatin1String("browser")) {
        const QString current = TntEditExeName->text();
        // A chooser set from outside replaces the file dialog. The chosen path only fills the box;
        // it still has to pass the check on Ok.
        const QString chosen = programChooser_ ? programChooser_(current) : ChooseProgramFile(current);
        if (!chosen.isEmpty())
            TntEditExeName->setText(chosen);
        TntEditExeName->setFocus(Qt::OtherFocusReason);
    }
}

QString TFormEdit::ChooseProgramFile(const QString& current)
{
    QFileDialog dialog(this, text(kSelectProgramText));
    UseSkinDarkPalette(&dialog);
    // Qt's own dialog: a desktop's native one cannot be limited to executable files.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDotAndDotDot);
    const QFileInfo file(current);
    if (!current.isEmpty() && file.exists()) {
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    } else {
        dialog.setDirectory(QDir::homePath());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QFileInfo chosen(dialog.selectedFiles().first());
    return chosen.isFile() && chosen.isExecutable() ? chosen.absoluteFilePath() : QString();
}
