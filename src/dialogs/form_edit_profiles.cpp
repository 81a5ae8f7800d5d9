// The profile manager of the editor window: names of the five profiles, the program each one is
// bound to, and the profile commands (apply, import, export) of the program.
#include "dialogs/form_edit.h"

#include "platform/ui/center_edit.h"
#include "skin/skin.h"

#include <QKeyEvent>
#include <QTimer>

namespace {

constexpr int kTitleText = 198;
constexpr int kOkText = 80;
constexpr int kApplyText = 81;
constexpr int kCancelText = 82;
constexpr int kProfileText = 86;
constexpr int kImportText = 166;
constexpr int kExportText = 167;
constexpr int kBrowseText = 211;
constexpr int kNameHintText = 201;

constexpr int kTitleSize = 18;
constexpr int kCaptionSize = 11;
constexpr int kButtonSize = 12;
constexpr int kNameSize = 11;
constexpr int kNumberSize = 9;
constexpr std::uint32_t kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kGrey = 0x808080, kDark = kDisabledCaptionColor,
                        kYellow = 0x00FFFF;
constexpr int kCentred = 0, kLeft = -1;

// Section captions and their texts.
constexpr struct {
    const char* item;
    int text;
} kCaptions[] = {
    {"Caption Profile List", 199}, {"Caption Profile Item", 200}, {"Caption Profile Name", 201},
    {"Caption Profile Path", 202},
};

// Skin names count from 1, the block's arrays from 0: index 0 gives "Profile1" here and
// "Profile1_1" for its number caption.
QString profileButton(int index) { return QStringLiteral("Profile%1").arg(index + 1); }
QString profileNumber(int index) { return QStringLiteral("Profile%1_1").arg(index + 1); }

// These are lookup keys for skin items, so their spelling, "executeable" included, can change only
// together with the skins.
constexpr char kNameItem[] = "Profile name";
constexpr char kPathItem[] = "Gaming path to executeable";
constexpr char kNoteItem[] = "Caption Path Note";

}  // namespace

// The stored index comes from outside and may be out of range. Anything invalid counts as profile
// 0, so the result can index the name and path arrays directly; the stored value itself is not
// corrected.
int TFormEdit::selectedProfile() const
{
    const int selected = profileBlock_.selectedProfile.get();
    return selected >= 0 && selected < int(kBindingProfiles) ? selected : 0;
}

// Edits the copy profileBlock_. The caller's block receives it on Ok and on Apply, so a cancel
// discards only what came after the last Apply.
int TFormEdit::RunProfileManagerDialog(const QString& skinFile, ProfileBindingBlock* block, const QRect& rect,
                                       ProfileCommands commands)
{
    if (loop_)
        return kResultCancel;  // the window is modal: calls do not nest
    // 1.
    if (services_.programSwitching)
        services_.programSwitching(false);
    // Without a block the dialog still runs on an empty one; callerBlock_ is then null and the
    // edits go nowhere.
    profileBlock_ = block ? *block : ProfileBindingBlock{};
    // Kept for Apply and Import, which exchange data with the caller while the dialog is still
    // open. It is cleared before returning, as the block may not outlive the call.
    callerBlock_ = block;
    profileCommands_ = std::move(commands);

    // 2.
    int result = kResultCancel;
    if (buildSkin(skinFile, [this](TSkinButton* item) { profileItemClicked(item); }, rect)) {
        if (services_.setModal)
            services_.setModal(true);
        profileManagerOpen_ = true;
        setWindowTitle(text(kTitleText));
        skin_->SetCaptionStyle(QStringLiteral("Caption Title"), text(kTitleText), kLeft, kTitleSize, kWhite, kFontBold);
        for (const auto& caption : kCaptions)
            skin_->SetCaptionStyle(QLatin1String(caption.item), text(caption.text), kLeft, kCaptionSize, kSilver, kFontBold);
        // The hint under the name box repeats the caption quietly.
        skin_->SetCaptionStyle(QStringLiteral("Caption Hint Profile Name"), text(kNameHintText), kLeft, kNumberSize,
                               kGrey, 0);
        skin_->SetCaptionStyle(QLatin1String(kNoteItem), profileCommands_.switchingNote, kLeft, 9, kYellow, 0,
                               false, true);
        const struct {
            const char* item;
            int text;
        } buttons[] = {{"Ok", kOkText},         {"Cancel", kCancelText}, {"Profile Apply", kApplyText},
                       {"Import", kImportText}, {"Export", kExportText}, {"browser", kBrowseText}};
        for (const auto& b : buttons)
            skin_->SetCaptionColors4(QLatin1String(b.item), text(b.text), kCentred, kButtonSize, kSilver, kWhite,
                                     kWhite, kDark, 0);
        // The names are collected first because the five buttons form one group, in which one
        // profile is selected; MakeToggle needs the complete list.
        QStringList group;
        for (int i = 0; i < int(kBindingProfiles); ++i) {
            group << profileButton(i);
            skin_->SetCaptionColors4(profileButton(i), QString(), kCentred, kNameSize, kSilver, kWhite, kWhite,
                                     kDark, kFontBold);
            skin_->SetCaptionStyle(profileNumber(i), text(kProfileText) + QString::number(i + 1), kLeft,
                                   kNumberSize, kGrey, kFontBold);
        }
        skin_->MakeToggle(group, 0);
        skin_->SetChecked(profileButton(selectedProfile()), true);
        // Both boxes share one filter, which tells them apart by pointer. The program editor uses
        // the path box too, so the filter is removed again when this dialog ends.
        for (CenterEdit* box : {TntEditName, TntEditExeName})
            box->setKeyFilter([this](CenterEdit* edit, QKeyEvent* event) { return profileBoxKey(edit, event); });
        placeBox(TntEditName, QLatin1String(kNameItem), false);
        placeBox(TntEditExeName, QLatin1String(kPathItem), false);
        // 3.
        refreshProfileButtons();
        showSelectedProfile();
        skin_->Refresh(true);
        // The name box takes the focus, its text selected, once the window shows.
        QTimer::singleShot(0, this, [this] {
            // The timer fires from the event loop, by which time the dialog may already be closed
            // and the box hidden or in other use.
            if (profileManagerOpen_ && TntEditName->isVisible()) {
                TntEditName->setFocus();
                TntEditName->selectAll();
            }
        });
        // 4.
        result = runModal();
        // The block is copied back whole: the selection, all names and all paths.
        if (result == kResultOk && callerBlock_)
            *callerBlock_ = profileBlock_;
        profileManagerOpen_ = false;
        // Done before the skin goes, so that no key reaches this dialog's handler through a box
        // that is used elsewhere.
        for (CenterEdit* box : {TntEditName, TntEditExeName})
            box->setKeyFilter({});
        destroySkin();
        if (services_.setModal)
            services_.setModal(false);
    }
    // Also reached when no skin was built. Dropping the commands releases whatever their callables
    // hold.
    callerBlock_ = nullptr;
    profileCommands_ = {};
    if (services_.programSwitching)
        services_.programSwitching(true);
    return result;
}

// Takes the captions from the stored names, not from the name box; a name still being typed does
// not appear on its button.
void TFormEdit::refreshProfileButtons()
{
    for (int i = 0; i < int(kBindingProfiles); ++i)
        skin_->SetCaption(profileButton(i), QString::fromStdU16String(profileBlock_.profileNames[std::size_t(i)].text()));
}

// Loads the selected profile into both boxes, replacing text that was not committed. The path is
// also remembered as the starting point of the file dialog.
void TFormEdit::showSelectedProfile()
{
    const auto index = std::size_t(selectedProfile());
    TntEditName->setText(QString::fromStdU16String(profileBlock_.profileNames[index].text()));
    const QString path = QString::fromStdU16String(profileBlock_.programPaths[index].text());
    TntEditExeName->setText(path);
    programDialogFile_ = path;
    if (skin_)
        skin_->SetCaption(profileButton(int(index)), TntEditName->text());
}

// Stores the box text under the selected profile, then reads it back so that the box and the
// button show exactly what was kept, cut to the maximum length if needed.
void TFormEdit::commitName()
{
    const auto index = std::size_t(selectedProfile());
    profileBlock_.profileNames[index].setText(TntEditName->text().left(kNameMaxLength).toStdU16String());
    TntEditName->setText(QString::fromStdU16String(profileBlock_.profileNames[index].text()));
    if (skin_)
        skin_->SetCaption(profileButton(int(index)), TntEditName->text());
}

void TFormEdit::revertName()
{
    TntEditName->setText(QString::fromStdU16String(profileBlock_.profileNames[std::size_t(selectedProfile())].text()));
}

// Works like commitName for the path, with one more step: the file dialog must start from the new
// path next time.
void TFormEdit::commitPath()
{
    const auto index = std::size_t(selectedProfile());
    profileBlock_.programPaths[index].setText(TntEditExeName->text().left(kPathMaxLength).toStdU16String());
    TntEditExeName->setText(QString::fromStdU16String(profileBlock_.programPaths[index].text()));
    programDialogFile_ = TntEditExeName->text();
}

// programDialogFile_ needs no change here, since typing alone never altered it.
void TFormEdit::revertPath()
{
    TntEditExeName->setText(QString::fromStdU16String(profileBlock_.programPaths[std::size_t(selectedProfile())].text()));
}

// Enter commits the box and Escape restores the stored text. Returning true marks the key as
// handled; false leaves it to the box as ordinary input.
bool TFormEdit::profileBoxKey(CenterEdit* box, QKeyEvent* event)
{
    if (!profileManagerOpen_)
        return false;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Escape)
        return false;
    if (box == TntEditName)
        enter ? commitName() : revertName();
    else if (box == TntEditExeName)
        enter ? commitPath() : revertPath();
    return true;
}

// Profile buttons are tried first, by building each name and comparing it; the commands follow.
void TFormEdit::profileItemClicked(TSkinButton* item)
{
    const QString& name = item->name;
    for (int i = 0; i < int(kBindingProfiles); ++i) {
        if (name == profileButton(i)) {
            // Changes the selection in the working copy only. It must be set before the call
            // below, which reads the index from there.
            profileBlock_.selectedProfile.set(i);
            showSelectedProfile();
            return;
        }
    }
    if (name == QLatin1String("Ok")) {
        finish(kResultOk);
    } else if (name == QLatin1String("Cancel") || name == QLatin1String("Exit")) {
        finish(kResultCancel);
    } else if (name == QLatin1String("browser")) {
        // The program file dialog: any executable file; the chosen one is committed as with Enter.
        const QString chosen = programChooser_ ? programChooser_(programDialogFile_) : ChooseProgramFile(programDialogFile_);
        // Only the real file dialog is followed by this wait; a chooser supplied from outside
        // skips it.
        if (!programChooser_ && services_.waitForButtonRelease)
            services_.waitForButtonRelease();
        // An empty result means that nothing was chosen, and the present path stays.
        if (!chosen.isEmpty()) {
            TntEditExeName->setText(chosen);
            commitPath();
        }
    } else if (name == QLatin1String("Profile Apply")) {
        // The command takes no arguments, so the caller's block must hold the edits before it
        // runs. A later Cancel does not take them back.
        if (callerBlock_)
            *callerBlock_ = profileBlock_;
        if (profileCommands_.apply)
            profileCommands_.apply();
    } else if (name == QLatin1String("Import")) {
        // Remembered because the import and the rebuild may change the caller's block, its
        // selection included.
        const int selected = selectedProfile();
        if (profileCommands_.importProfile)
            profileCommands_.importProfile(selected);
        if (profileCommands_.rebuild)
            profileCommands_.rebuild();
        if (callerBlock_) {
            // Puts the remembered selection back, then reloads the working copy from the caller.
            // Names and paths edited here but not yet applied give way to the caller's data.
            callerBlock_->selectedProfile.set(selected);
            profileBlock_ = *callerBlock_;
        }
        refreshProfileButtons();
        showSelectedProfile();
        // Comes last, when block, buttons and boxes agree on the imported profile.
        if (profileCommands_.apply)
            profileCommands_.apply();
    } else if (name == QLatin1String("Export")) {
        // Only the index is passed, and the working copy is not written to the caller's block
        // first as it is for Apply.
        if (profileCommands_.exportProfile)
            profileCommands_.exportProfile(selectedProfile());
    }
}
