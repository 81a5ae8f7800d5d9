// Profiles from the shell's side: the profile menu and caption, switching profiles, the profile
// manager, exporting and importing profile files, and the switch to the profile bound to a
// program whenever a window of that program is created.
#include "shell/form1.h"

#include "device/class_device.h"
#include "device/device_host.h"
#include "dialogs/form_edit.h"
#include "formats/macro/macro_record.h"
#include "platform/ui/dark_palette.h"
#include "platform/ui/window_message.h"
#include "platform/x11/window_watcher.h"
#include "platform/x11/x11_session.h"
#include "shell/button_menu.h"
#include "shell/language_menu.h"
#include "shell/popup_menus.h"
#include "skin/skin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace {

constexpr int kProfileText = 86;
constexpr int kProfiles = kModelProfileCount;
constexpr int kProgramPathMax = 520;

// Keeps a menu text from turning into a separator or an accelerator.
QString menuEntryText(QString text)
{
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (text == QLatin1String("-"))
        text = QStringLiteral("-&");
    return text;
}

// "QTX-K27 Profile|*.QTX-K27" in the form the file dialogs take.
QString dialogFilter(const QString& description, const QString& extension)
{
    return QStringLiteral("%1 (*%2)").arg(description, extension);
}

// Why switching by program is off, in the languages that are offered.
QString switchingOffNote(TextLanguage language)
{
    if (language == TextLanguage::German)
        return QStringLiteral("Ohne X11-Sitzung folgt das Profil keinem Programm.");
    return QStringLiteral("Without an X11 session, profiles do not follow programs.");
}

// An export whose file could not be written, in the languages that are offered.
QString exportFailedNote(TextLanguage language, const QString& path)
{
    if (language == TextLanguage::German)
        return QStringLiteral("Das Profil konnte nicht in \"%1\" gespeichert werden.").arg(path);
    return QStringLiteral("The profile could not be saved to \"%1\".").arg(path);
}

}  // namespace

QString TForm1::ProfileDisplayName(int profile) const
{
    if (profile < 0 || profile >= kProfiles)
        return {};
    return QString::fromStdU16String(host.Text(kProfileText)) + QString::number(profile + 1);
}

void TForm1::RefreshProfileCaptions()
{
    TClassDevice* model = host.deviceTable.Current();
    const int current = model ? model->editedProfile : -1;
    // 1.
    if (profileMenu) {
        for (int j = 0; j < kProfiles; ++j)
            SetMenuEntry(profileMenu, j, menuEntryText(ProfileDisplayName(j)), j == current);
    }
    // 2.
    if (mainSkin) {
        mainSkin->SetCaption(QStringLiteral("Profile Select"), ProfileDisplayName(current));
        qCDebug(lcShell) << "profile caption:" << ProfileDisplayName(current);
    }
}

void TForm1::SwitchProfile(int profile, int device)
{
    if (device < 0 || device >= host.deviceTable.Count())
        device = host.deviceTable.currentDeviceIndex;
    TClassDevice* model = host.deviceTable.At(device);
    if (!model)
        return;
    if (profile < 0)
        profile = model->editedProfile;
    model->SelectProfile(profile);
    RefreshProfileCaptions();
}

void TForm1::ProfileMenuClick(int profile)
{
    SwitchProfile(profile, -1);
    UpdateStatusDisplay();
}

TFormEdit* TForm1::Editor() const
{
    return qobject_cast<TFormEdit*>(otherWindows[2]);
}

int TForm1::OpenProfileManager(int mode, int x, int top, int right, int bottom)
{
    TClassDevice* model = host.deviceTable.Current();
    if (!model)
        return -1;
    // 1.
    if (mode < 1) {
        profileBinding = ProfileBindingBlock{};
        profileBinding.selectedProfile.set(model->editedProfile);
        for (int i = 0; i < kProfiles; ++i) {
            char16_t* path = nullptr;
            const char16_t* name = model->GetProfileName(i, &path);
            if (name)
                CopyUnitsIn(profileBinding.profileNames[std::size_t(i)], name);
            if (path)
                CopyUnitsIn(profileBinding.programPaths[std::size_t(i)], path);
        }
    }
    // 2.
    if (mode == 0) {
        TFormEdit* editor = Editor();
        if (!editor)
            return -1;
        TFormEdit::ProfileCommands commands;
        commands.apply = [this] { OpenProfileManager(1, 0, 0, 0, 0); };
        commands.rebuild = [this] { OpenProfileManager(-1, 0, 0, 0, 0); };
        commands.importProfile = [this](int profile) { ImportProfile(profile); };
        commands.exportProfile = [this](int profile) { ExportProfile(profile); };
        if (!watcher || !watcher->IsAvailable())
            commands.switchingNote = switchingOffNote(language->currentTable()
                                                          ? language->currentTable()->language
                                                          : TextLanguage::English);
        const QRect rect(QPoint(x, top), QPoint(right - 1, bottom - 1));
        if (editor->RunProfileManagerDialog(QStringLiteral("skin_profile_manager.ini"), &profileBinding, rect,
                                            std::move(commands)) != TFormEdit::kResultOk)
            return -1;
        // The model may have gone while the window was open.
        if (host.deviceTable.Current() != model)
            return -1;
    }
    // 3.
    for (int i = 0; i < kProfiles; ++i) {
        char16_t* path = nullptr;
        char16_t* name = model->GetProfileName(i, &path);
        if (name)
            CopyUnitsOut(profileBinding.profileNames[std::size_t(i)], name);
        if (path)
            CopyUnitsOut(profileBinding.programPaths[std::size_t(i)], path);
    }
    RefreshProfileCaptions();
    const int selected = profileBinding.selectedProfile.get();
    SwitchProfile(selected, -1);
    return selected;
}

QString TForm1::ChooseProfileFile(bool save, const QString& proposed)
{
    TClassDevice* model = host.deviceTable.Current();
    if (!model)
        return {};
    const QString extension = QString::fromStdU16String(model->GetProfileFileExtension());
    const QString filter = dialogFilter(QString::fromStdU16String(model->GetProfileFileDescription()), extension);
    QString chosen;
    if (chooseFile) {
        chosen = chooseFile(save, proposed, filter, extension);
    } else {
        QFileDialog dialog(this);
        UseSkinDarkPalette(&dialog);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
        dialog.setDefaultSuffix(extension.mid(1));
        dialog.setDirectory(save ? profileSaveFolder : profileOpenFolder);
        if (!proposed.isEmpty())
            dialog.selectFile(proposed);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
        // The focus back to the main window, also where no window manager gives it back.
        if (isVisible())
            activateWindow();
    }
    WaitForButtonRelease();
    if (!chosen.isEmpty()) {
        // The next dialog opens where this one ended.
        (save ? profileSaveFolder : profileOpenFolder) = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
    }
    return chosen;
}

bool TForm1::IsOwnProfileFile(const QString& path) const
{
    // The chosen name and the file it stands for (through links and "..") are both checked.
    QStringList forms{path, QFileInfo(path).absoluteFilePath()};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        forms << canonical;
    for (int i = 0; i < host.deviceTable.Count(); ++i) {
        TClassDevice* model = host.deviceTable.At(i);
        if (!model)
            continue;
        for (const QString& form : forms) {
            if (!model->IsForeignProfileFile(form.toStdU16String()))
                return true;
        }
    }
    return false;
}

void TForm1::ExportProfile(int profile)
{
    TClassDevice* model = host.deviceTable.Current();
    if (!model)
        return;
    // 1.
    const char16_t* name = model->GetProfileName(profile, nullptr);
    const QString proposed = name ? QString::fromUtf16(name) : QString();
    const QString path = ChooseProfileFile(true, proposed);
    // 2.
    if (path.isEmpty() || IsOwnProfileFile(path))
        return;
    if (host.deviceTable.Current() != model)
        return;  // the mouse went while the dialog was open
    if (model->ImportExportProfile(false, profile, path.toStdU16String()))
        return;
    // A file that was not written is not left for the user to take as saved.
    qCWarning(lcShell) << "profile export failed:" << path;
    if (actions.showHint)
        actions.showHint(QLatin1String(kMessageHintSkin),
                         exportFailedNote(language->currentTable() ? language->currentTable()->language
                                                                   : TextLanguage::English,
                                          QDir::toNativeSeparators(path)));
}

void TForm1::ImportProfile(int profile)
{
    TClassDevice* model = host.deviceTable.Current();
    if (!model)
        return;
    // 1.
    const QString path = ChooseProfileFile(false, QString());
    // 2.
    if (path.isEmpty() || IsOwnProfileFile(path) || host.deviceTable.Current() != model)
        return;
    if (!model->ImportExportProfile(true, profile, path.toStdU16String()))
        return;
    // 3. Macros of the imported profile join the library; a record may take a new name.
    if (mergeProfileMacro) {
        for (int key = 0;; ++key) {
            MacroRecord* record = model->GetKeyRecord(key, profile);
            if (!record)
                break;
            if (record->action.kind() == kKindMacro)
                mergeProfileMacro(*record);
        }
    }
    // 4.
    SwitchProfile(-1, -1);
}

void TForm1::WaitForButtonRelease()
{
    while (isVisible() && PrimaryButtonHeld()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::msleep(1);
    }
}

void TForm1::JvShellHook1ShellMessage(int code, std::int64_t pid)
{
    // 1. The program's own windows, and anything but a created or destroyed window.
    if ((code != 1 && code != 2) || pid == ::getpid())
        return;
    // 2.
    const QString program = ProgramOfProcess(pid, kProgramPathMax);
    if (program.size() < 2)
        return;
    // 3.
    if (code != 1)
        return;
    const std::u16string path = program.toStdU16String();
    for (int m = 0; m < host.deviceTable.Count(); ++m) {
        TClassDevice* model = host.deviceTable.At(m);
        if (!model)
            continue;
        for (int profile = 0; profile < kProfiles; ++profile) {
            if (model->FindProfileForProgram(profile, path) >= 0) {
                qCInfo(lcShell) << "window of" << program << ": profile" << profile << "of model" << m;
                PostWindowMessage(this, UM_SELECT_PROFILE, std::uintptr_t(profile + 256 * m), host.appToken);
            }
        }
    }
}

void TForm1::SelectProfileMessage(std::uintptr_t wParam, std::intptr_t lParam)
{
    const int model = int((wParam >> 8) & 0xFF);
    const int profile = int(wParam & 0xFF);
    if (lParam != host.appToken || model >= host.deviceTable.Count() || profile >= kProfiles)
        return;
    // Applying waits for the mouse and pumps events meanwhile: a switch that arrives then, or
    // during the main window's Ok or Apply, waits its turn, so that switches reach the mouse whole and in the order they were posted.
    pendingSelections.push_back(wParam);
    RunPendingSelections();
}

void TForm1::RunPendingSelections()
{
    if (selectingProfile)
        return;
    selectingProfile = true;
    while (!pendingSelections.empty()) {
        const std::uintptr_t next = pendingSelections.front();
        pendingSelections.pop_front();
        const int m = int((next >> 8) & 0xFF);
        const int p = int(next & 0xFF);
        TClassDevice* device = host.deviceTable.At(m);
        if (!device || host.IsTerminating())
            continue;
        SwitchProfile(p, m);
        device->ApplyChanges(false);
        SendTickCount(m);
        UpdateStatusDisplay();
        qCInfo(lcShell) << "profile switched by program:" << ProfileDisplayName(p);
    }
    selectingProfile = false;
}

void TForm1::SetShellHookActive(bool active, bool remember)
{
    if (remember)
        shellHookWanted = active;
    else
        shellHookHeld = !active;
    const bool on = active && shellHookWanted && !shellHookHeld;
    if (watcher)
        watcher->SetActive(on);
}

bool TForm1::ShellHookActive() const
{
    return watcher && watcher->IsActive();
}

void TForm1::createWindowWatcher()
{
    // Other programs' windows are watched where this program is an X11 client itself.
    if (!RunsOnX11())
        return;
    watcher = std::make_unique<WindowWatcher>();
    connect(watcher.get(), &WindowWatcher::windowCreated, this,
            [this](std::uint32_t, std::int64_t pid) { JvShellHook1ShellMessage(1, pid); });
}
