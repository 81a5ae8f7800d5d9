// Profiles from the shell's side on the offscreen platform: the profile menu and caption, export
// and import, switching by program (posted, checked, applied in order), the wish for switching by
// program, the profile manager window, and light sync (distribution, editor, tick timer).
#include "shell_fixture.h"
#include "gnome_shell_stand_in.h"
#include "private_bus.h"

#include "test_device.h"

#include "dialogs/form_edit.h"
#include "formats/k27/profile_files.h"
#include "formats/macro/macro_library.h"
#include "platform/ui/center_edit.h"
#include "platform/ui/skin_image.h"
#include "platform/ui/window_message.h"
#include "platform/wayland/dbus_window_watchers.h"
#include "platform/x11/window_watcher.h"
#include "shell/control_factories.h"
#include "shell/popup_menus.h"
#include "skin/skin_event.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include <unistd.h>

namespace {

// A model with five named profiles bound to programs, light sync of its own device types, and a
// record of what the shell hands it.
class SyncModel : public TestDevice {
public:
    using TestDevice::TestDevice;
    int zones = 0x02;  // a mouse
    std::vector<bool> applies;  // makeActive of each ApplyChanges
    struct LightSyncCall {
        bool hasRecord;
        int a, b;
    };
    std::vector<LightSyncCall> lightSync;
    std::array<std::array<char16_t, 21>, 5> names{};
    std::array<std::array<char16_t, 521>, 5> paths{};

    int GetLightSyncZones() override { return zones; }
    void SetLightSync(const LightSyncRecord* data, int a, int b) override { lightSync.push_back({data != nullptr, a, b}); }
    std::function<void()> whileApplying;  // runs inside each ApplyChanges, as a wait for the mouse would
    int applying = 0, deepestApply = 0;
    std::vector<int> appliedProfiles;  // editedProfile at the end of each ApplyChanges
    void ApplyChanges(bool makeActive) override
    {
        deepestApply = std::max(deepestApply, ++applying);
        TClassDevice::ApplyChanges(makeActive);
        if (whileApplying)
            whileApplying();
        applies.push_back(makeActive);
        appliedProfiles.push_back(editedProfile);
        --applying;
    }
    std::vector<int> resets;  // editedProfile of each ResetProfile
    void ResetProfile() override { resets.push_back(editedProfile); }
    char16_t* GetProfileName(int profile, char16_t** programPath) override
    {
        if (profile < 0)
            profile = editedProfile;
        if (profile > 4) {
            if (programPath)
                *programPath = nullptr;
            return nullptr;
        }
        if (programPath)
            *programPath = paths[std::size_t(profile)].data();
        return names[std::size_t(profile)].data();
    }
    void bind(int profile, const QString& program)
    {
        auto& path = paths[std::size_t(profile)];
        path.fill(0);
        const std::u16string p = program.toStdU16String();
        std::copy(p.begin(), p.end(), path.begin());
    }
};

class Profiles : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        state.demoMode = true;
    }
    void TearDown() override
    {
        form.reset();
        edit.reset();
        ShellFixture::TearDown();
    }

    // The window with the editor window beside it, in demo mode (every model a virtual device).
    void startWith(std::vector<DeviceTable::ModelFactory> models = DeviceTable::RegisteredModels())
    {
        start(std::move(models));
        edit = std::make_unique<TFormEdit>();
        TFormEdit::Services services;
        services.skinsFolder = QString::fromStdU16String(host.skinsFolder);
        services.text = [this](int index) { return text(index); };
        services.setModal = [this](bool open) { host.SetModal(open); };
        services.mainWindowRect = [this] { return form->geometry(); };
        services.controls = &form->Controls();
        services.popups = &form->Popups();
        services.programSwitching = [this](bool on) { form->SetShellHookActive(on, false); };
        edit->setServices(std::move(services));
        edit->setLightSyncHooks({[this](const LightSyncRecord* r, int a, int b, int bit) { form->DistributeLightSync(r, a, b, bit); },
                                 [this] { form->SendTickCount(-1); }});
        form->SetOtherWindows(nullptr, nullptr, edit.get(), nullptr);
        settle();
    }
    SyncModel* startWithSyncModel()
    {
        SyncModel* model = nullptr;
        startWith({[&model](DeviceHost& h) -> std::unique_ptr<TClassDevice> {
            auto m = std::make_unique<SyncModel>(&h);
            model = m.get();
            return m;
        }});
        return model;
    }

    // Runs action once the editor window shows and is active (it runs modally); an editor the
    // action leaves open is closed (a cancel), so that a failed step cannot hang the test.
    void whenEditorShows(std::function<void()> action)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(edit.get(), &TFormEdit::editorShown, edit.get(), [this, connection, action] {
            QObject::disconnect(*connection);
            edit->activateWindow();
            if (QTest::qWaitForWindowActive(edit.get()))
                action();
            else
                ADD_FAILURE() << "the editor did not become active";
            if (edit->isRunning())
                edit->close();
        });
    }
    // A real mouse click on an item of the editor's skin.
    void clickEditorItem(const char* name, Qt::MouseButton button = Qt::LeftButton,
                         Qt::KeyboardModifiers modifiers = {})
    {
        TSkinButton* item = edit->skin()->FindItem(QLatin1String(name));
        ASSERT_TRUE(item) << name;
        const QPoint at((item->main.left + item->main.right) / 2, (item->main.top + item->main.bottom) / 2);
        // Apart from the last click by more than the double-click time, so that the test's mouse
        // does not turn two clicks into a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QTest::mouseClick(edit->skin()->image(), button, modifiers, at);
    }

    std::unique_ptr<TFormEdit> edit;
};

QString unitsText(const char16_t* units) { return units ? QString::fromUtf16(units) : QString(); }

}  // namespace

TEST_F(Profiles, CaptionAndMenuShowTheCurrentProfileInTheLanguage)
{
    startWith();
    EXPECT_EQ(caption("Profile Select"), QStringLiteral("PROFILE1"));
    EXPECT_EQ(form->ProfileDisplayName(-1), QString());
    EXPECT_EQ(form->ProfileDisplayName(5), QString());

    // A menu choice (the runner answers as the user would): the fourth entry.
    form->Popups().setMenuRunner([](QMenu& menu, const QPoint&) { return MenuEntry(&menu, 3); });
    form->OnMainItemClick(form->MainSkin(), item("Profile Select"));
    EXPECT_EQ(caption("Profile Select"), QStringLiteral("PROFILE4"));
    EXPECT_EQ(host.deviceTable.Current()->editedProfile, 3);
    for (int i = 0; i < 5; ++i) {
        QAction* entry = MenuEntry(form->ProfileMenu(), i);
        EXPECT_EQ(entry->text(), QStringLiteral("PROFILE%1").arg(i + 1));
        EXPECT_EQ(form->ProfileMenu()->defaultAction() == entry, i == 3) << i;
    }

    form->SwitchLanguage(1);
    EXPECT_EQ(caption("Profile Select"), QStringLiteral("PROFIL4"));
    EXPECT_EQ(MenuEntry(form->ProfileMenu(), 0)->text(), QStringLiteral("PROFIL1"));
}

TEST_F(Profiles, ExportProposesTheNameAndImportGivesTheSameRecord)
{
    startWith();
    TClassDevice* k27 = host.deviceTable.Current();
    char16_t* name = k27->GetProfileName(1, nullptr);
    std::u16string work = u"Work";
    std::copy(work.begin(), work.end() + 1, name);

    struct Ask {
        bool save;
        QString proposed, filter, extension;
    };
    std::vector<Ask> asked;
    QString answer;
    form->chooseFile = [&](bool save, const QString& proposed, const QString& filter, const QString& extension) {
        asked.push_back({save, proposed, filter, extension});
        return answer;
    };
    const QString exported = config.path() + QStringLiteral("/Work.QTX-K27");
    answer = exported;
    form->ExportProfile(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].proposed, QStringLiteral("Work"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("QTX-K27 Profile (*.QTX-K27)"));
    EXPECT_EQ(asked[0].extension, QStringLiteral(".QTX-K27"));
    ProfileRecord first;
    ASSERT_TRUE(ReadProfileFile(exported.toStdString(), first));

    // Into profile 4, then out again: the same record.
    answer = exported;
    form->ImportProfile(3);
    EXPECT_FALSE(asked.back().save);
    EXPECT_EQ(unitsText(k27->GetProfileName(3, nullptr)), QStringLiteral("Work"));
    const QString again = config.path() + QStringLiteral("/again.QTX-K27");
    answer = again;
    form->ExportProfile(3);
    ProfileRecord second;
    ASSERT_TRUE(ReadProfileFile(again.toStdString(), second));
    EXPECT_TRUE(SameBytes(first, second));

    // A file that cannot be written is reported, not taken for saved.
    std::vector<QString> hints;
    form->actions.showHint = [&](const QString&, const QString& message) { hints.push_back(message); };
    answer = config.path() + QStringLiteral("/missing/Work.QTX-K27");
    form->ExportProfile(3);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_TRUE(hints[0].contains(answer)) << hints[0].toStdString();
    answer = again;
    form->ExportProfile(3);
    EXPECT_EQ(hints.size(), 1u);

    // The program's own profile files, by any name: nothing happens.
    const QString own = config.path() + QStringLiteral("/Default1.QTX-K27");
    const QString ownOtherWay = config.path() + QStringLiteral("/../") + QFileInfo(config.path()).fileName()
                              + QStringLiteral("/Default1.QTX-K27");
    for (const QString& path : {own, ownOtherWay}) {
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        answer = path;
        form->ExportProfile(3);  // would write "Work" over profile 1
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << path.toStdString();
        file.close();
        form->ImportProfile(3);  // would read profile 1 into profile 4
        EXPECT_EQ(unitsText(k27->GetProfileName(3, nullptr)), QStringLiteral("Work")) << path.toStdString();
    }
}

TEST_F(Profiles, AnImportSaysWhyItIsRefusedAndBelongsToTheConnectionItWasChosenFor)
{
    state.demoMode = false;
    startWith();
    const int slot = hid.addMouse();
    settle();
    TClassDevice* k27 = host.deviceTable.Current();
    ASSERT_TRUE(k27 && k27->IsOpen());
    std::vector<QString> hints;
    form->actions.showHint = [&](const QString&, const QString& message) { hints.push_back(message); };
    std::function<void()> behindTheDialog;
    QString answer;
    form->chooseFile = [&](bool, const QString&, const QString&, const QString&) {
        if (behindTheDialog)
            behindTheDialog();
        return answer;
    };
    std::u16string work = u"Work";
    std::copy(work.begin(), work.end() + 1, k27->GetProfileName(1, nullptr));
    answer = config.path() + QStringLiteral("/Work.QTX-K27");
    form->ExportProfile(1);
    ASSERT_TRUE(hints.empty());

    // A damaged file is refused, and the user is told.
    const QString damaged = config.path() + QStringLiteral("/damaged.QTX-K27");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'x'));
    file.close();
    answer = damaged;
    form->ImportProfile(3);
    ASSERT_EQ(hints.size(), 1u);
    EXPECT_EQ(hints[0], text(292));

    // The mouse pulled and plugged in again while the file is chosen: nothing is imported into
    // the profiles it read anew, and the user is told.
    answer = config.path() + QStringLiteral("/Work.QTX-K27");
    behindTheDialog = [&] {
        hid.replug(slot);
        settle();
    };
    form->ImportProfile(3);
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_EQ(hints[1], text(293));
    EXPECT_NE(unitsText(k27->GetProfileName(3, nullptr)), QStringLiteral("Work"));

    // With the mouse there all along, the same file is imported.
    behindTheDialog = nullptr;
    form->ImportProfile(3);
    EXPECT_EQ(hints.size(), 2u);
    EXPECT_EQ(unitsText(k27->GetProfileName(3, nullptr)), QStringLiteral("Work"));

    // A bound program's window comes while the file is chosen: the import goes into the profile
    // shown when it was asked for, and is shown there; the switch follows.
    ASSERT_EQ(k27->editedProfile, 0);
    behindTheDialog = [&] {
        PostWindowMessage(form.get(), UM_SELECT_PROFILE, 2, host.appToken);
        settle();
        EXPECT_EQ(k27->editedProfile, 0);
    };
    form->ImportProfile(0);
    EXPECT_EQ(unitsText(k27->GetProfileName(0, nullptr)), QStringLiteral("Work"));
    settle();
    EXPECT_EQ(k27->editedProfile, 2);
    EXPECT_EQ(hints.size(), 2u);
}

TEST_F(Profiles, ImportedMacroKeysAreLinkedIntoTheLibrary)
{
    startWith();
    MacroLibrary library(std::filesystem::path(config.path().toStdString()) / "macro.qel");
    library.LoadMacroLibrary();
    form->mergeProfileMacro = [&library](MacroRecord& record) { library.MergeProfileMacro(record); };

    // A profile whose keys 0 and 2 run macros "Jump" and "Dash"; the library already has another
    // "Dash".
    auto macro = [](std::u16string_view name, std::uint16_t key) {
        MacroRecord r{};
        r.setName(name);
        r.action.kindFlags = kKindMacro;
        r.action.eventCount = 2;
        r.action.setEvent(0, MacroEvent(key));
        r.action.setEvent(1, MacroEvent(key | 0x1000));
        return r;
    };
    library.AppendRecord(u"Dash", macro(u"Dash", 0x07));
    ASSERT_TRUE(library.SaveMacroLibrary());
    ProfileRecord profile;
    ResetProfileRecord(profile, 0);
    profile.keyRecords[0] = macro(u"Jump", 0x2C);
    profile.keyRecords[2] = macro(u"Dash", 0x16);
    const QString file = config.path() + QStringLiteral("/macros.QTX-K27");
    ASSERT_TRUE(WriteProfileFile(file.toStdString(), profile));

    form->chooseFile = [&](bool, const QString&, const QString&, const QString&) { return file; };
    form->ImportProfile(2);
    library.LoadMacroLibrary();
    EXPECT_GE(library.FindMacroByName(u"Jump"), 0);
    EXPECT_GE(library.FindMacroByName(u"Dash#1"), 0);
    // The keys name the macros as the library holds them.
    TClassDevice* k27 = host.deviceTable.Current();
    std::set<QString> keyNames;
    for (int key = 0; MacroRecord* r = k27->GetKeyRecord(key, 2); ++key) {
        if (r->action.kind() == kKindMacro)
            keyNames.insert(QString::fromStdU16String(r->displayName()));
    }
    EXPECT_EQ(keyNames, (std::set<QString>{QStringLiteral("Jump"), QStringLiteral("Dash#1")}));
}

TEST_F(Profiles, SelectProfileMessagesAreCheckedAndAppliedWithoutMakingActive)
{
    SyncModel* model = startWithSyncModel();
    const std::intptr_t token = host.appToken;
    const struct {
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool taken;
    } cases[] = {
        {2, token, true},
        {2, token + 2, false},       // not from this program
        {5, token, false},           // no profile 6
        {2 + 256, token, false},     // no model 1
        {0xFF, token, false},
    };
    for (const auto& c : cases) {
        model->applies.clear();
        model->editedProfile = 0;
        form->WndProc(UM_SELECT_PROFILE, c.wParam, c.lParam);
        EXPECT_EQ(!model->applies.empty(), c.taken) << c.wParam;
        if (c.taken) {
            EXPECT_EQ(model->applies, std::vector<bool>{false});
            EXPECT_EQ(model->editedProfile, 2);
            EXPECT_EQ(model->switchedProfile, 0);  // not made the switched profile
            EXPECT_EQ(caption("Profile Select"), QStringLiteral("PROFILE3"));
        }
    }
}

TEST_F(Profiles, AWindowOfABoundProgramPostsItsProfilesInOrder)
{
    SyncModel* model = startWithSyncModel();
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const QString program = ProgramOfProcess(child.processId());
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    model->bind(1, program.toUpper());  // the comparison ignores case
    model->bind(3, program);

    // Destroyed windows, the program's own windows and unknown processes change nothing.
    form->JvShellHook1ShellMessage(2, child.processId());
    form->JvShellHook1ShellMessage(1, ::getpid());
    form->JvShellHook1ShellMessage(1, 999999999);
    form->JvShellHook1ShellMessage(3, child.processId());
    settle();
    EXPECT_TRUE(model->applies.empty());

    // Posted, not run inside the handler; both, in profile order: the higher one ends active.
    form->JvShellHook1ShellMessage(1, child.processId());
    EXPECT_TRUE(model->applies.empty());
    settle();
    EXPECT_EQ(model->applies, (std::vector<bool>{false, false}));
    EXPECT_EQ(model->editedProfile, 3);
    EXPECT_EQ(caption("Profile Select"), QStringLiteral("PROFILE4"));
    child.kill();
    child.waitForFinished();
}

TEST_F(Profiles, AProgramBoundThroughALinkSwitchesToItsProfile)
{
    SyncModel* model = startWithSyncModel();
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const QString program = ProgramOfProcess(child.processId());
    // The path the user chose is a link to the program (as /usr/bin names often are), itself
    // reached through a linked folder.
    const QString folder = config.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(program, folder + QStringLiteral("/sleeper")));
    ASSERT_TRUE(QFile::link(folder, config.path() + QStringLiteral("/linked")));
    model->bind(2, config.path() + QStringLiteral("/linked/sleeper"));
    model->bind(4, config.path() + QStringLiteral("/linked/missing"));
    form->JvShellHook1ShellMessage(1, child.processId());
    settle();
    EXPECT_EQ(model->appliedProfiles, std::vector<int>{2});
    child.kill();
    child.waitForFinished();
}

TEST_F(Profiles, SwitchesByProgramWaitForOpenWindowsAndTheirCallers)
{
    SyncModel* model = startWithSyncModel();
    model->editedProfile = 0;
    // The "Default" question asked for PROFILE1: a bound program's window comes while it is open;
    // PROFILE1 is reset, and the switch follows.
    form->actions.confirmResetDefault = [&] {
        host.SetModal(true);
        PostWindowMessage(form.get(), UM_SELECT_PROFILE, 1, host.appToken);
        settle();
        host.SetModal(false);
        settle();
        EXPECT_TRUE(model->applies.empty());
        return 1;
    };
    form->OnMainItemClick(form->MainSkin(), item("RESET DEFAULT"));
    settle();
    EXPECT_EQ(model->resets, std::vector<int>{0});
    EXPECT_EQ(model->appliedProfiles, std::vector<int>{1});
    EXPECT_EQ(caption("Profile Select"), QStringLiteral("PROFILE2"));

    // Any modal window holds them; its end runs them, in order.
    model->appliedProfiles.clear();
    host.SetModal(true);
    host.SetModal(true);
    form->WndProc(UM_SELECT_PROFILE, 2, host.appToken);
    form->WndProc(UM_SELECT_PROFILE, 3, host.appToken);
    host.SetModal(false);
    settle();
    EXPECT_TRUE(model->appliedProfiles.empty());
    EXPECT_EQ(model->editedProfile, 1);
    host.SetModal(false);
    settle();
    EXPECT_EQ(model->appliedProfiles, (std::vector<int>{2, 3}));

    // A device operation locks the window (an attach writing the mouse, which waits for it and
    // pumps events): a switch then would write another profile into the middle of that write.
    model->appliedProfiles.clear();
    host.SetBusy(true);
    PostWindowMessage(form.get(), UM_SELECT_PROFILE, 4, host.appToken);
    settle();
    EXPECT_TRUE(model->appliedProfiles.empty());
    EXPECT_EQ(model->editedProfile, 3);
    host.SetBusy(false);
    settle();
    EXPECT_EQ(model->appliedProfiles, std::vector<int>{4});
}

TEST_F(Profiles, ASwitchByProgramDuringApplyWaitsForItsEnd)
{
    SyncModel* model = startWithSyncModel();
    model->editedProfile = 0;
    // The mouse is written by Apply and a program's window comes meanwhile: the switch is not run
    // inside Apply's wait (it would write profile 4 into the middle of profile 1's write).
    bool posted = false;
    model->whileApplying = [&] {
        if (!std::exchange(posted, true))
            PostWindowMessage(form.get(), UM_SELECT_PROFILE, 3, host.appToken);
        settle();
    };
    form->OnMainItemClick(form->MainSkin(), item("Apply"));
    settle();
    EXPECT_EQ(model->deepestApply, 1);
    EXPECT_EQ(model->applies, (std::vector<bool>{true, false}));
    EXPECT_EQ(model->appliedProfiles, (std::vector<int>{0, 3}));
    EXPECT_EQ(model->switchedProfile, 0);
    EXPECT_EQ(caption("Profile Select"), QStringLiteral("PROFILE4"));
}

TEST_F(Profiles, SwitchingByProgramFollowsTheRememberedWish)
{
    startWithSyncModel();
    WindowWatcher* watcher = form->Watcher();
    if ((!watcher || !watcher->IsAvailable()) && form->DesktopWatchers().empty())
        GTEST_SKIP() << "no window watcher here (an X11 client or a desktop's own runs it)";
    // The device is present: wanted and on. Busy mode switches it off and back on.
    EXPECT_TRUE(form->ShellHookActive());
    form->SetBusy(true);
    EXPECT_FALSE(form->ShellHookActive());
    form->SetBusy(false);
    EXPECT_TRUE(form->ShellHookActive());
    // Not wanted: an unremembered "on" does not switch it on.
    form->SetShellHookActive(false, true);
    form->SetShellHookActive(true, false);
    EXPECT_FALSE(form->ShellHookActive());
    form->SetShellHookActive(true, true);
    EXPECT_TRUE(form->ShellHookActive());
    // An editor switches it off; the mouse unplugged and plugged in again meanwhile does not
    // switch it on under the editor, closing the editor does.
    form->SetShellHookActive(false, false);
    form->SetShellHookActive(false, true);
    form->SetShellHookActive(true, true);
    EXPECT_FALSE(form->ShellHookActive());
    form->SetShellHookActive(true, false);
    EXPECT_TRUE(form->ShellHookActive());
    // A mouse arriving locks the window for its attach before switching is wanted (at the start,
    // after a replug): once it is wanted, switching is on.
    form->SetShellHookActive(false, true);
    form->SetBusy(true);
    form->SetBusy(false);
    form->SetShellHookActive(true, true);
    EXPECT_TRUE(form->ShellHookActive());
    // Busy mode under an editor leaves the editor's hold.
    form->SetShellHookActive(false, false);
    form->SetBusy(true);
    form->SetBusy(false);
    EXPECT_FALSE(form->ShellHookActive());
    form->SetShellHookActive(true, false);
    EXPECT_TRUE(form->ShellHookActive());
}

TEST_F(Profiles, ManagerNamesTakeTwentyCharactersAndEscOrRightClickRestore)
{
    SyncModel* model = startWithSyncModel();
    std::u16string old = u"Old";
    std::copy(old.begin(), old.end(), model->names[0].begin());

    whenEditorShows([&] {
        CenterEdit* name = edit->NameBox();
        EXPECT_EQ(name->text(), QStringLiteral("Old"));
        EXPECT_EQ(edit->skin()->FindItem(QStringLiteral("Profile1"))->text, QStringLiteral("Old"));

        // Esc puts the stored name back.
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Typo"));
        QTest::keyClick(name, Qt::Key_Escape);
        EXPECT_EQ(name->text(), QStringLiteral("Old"));
        // So does a right click outside the box.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Typo"));
        clickEditorItem("Caption Profile List", Qt::RightButton);
        EXPECT_EQ(name->text(), QStringLiteral("Old"));

        // 21 characters typed: 20 taken and stored whole with Enter.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"));
        EXPECT_EQ(name->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(QString::fromStdU16String(edit->profileBlock().profileNames[0].text()),
                  QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        EXPECT_EQ(edit->skin()->FindItem(QStringLiteral("Profile1"))->text, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));

        // A left click elsewhere commits like Enter: profile 2's name, then Apply, then Cancel.
        clickEditorItem("Profile2");
        EXPECT_EQ(edit->profileBlock().selectedProfile.get(), 1);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Second"));
        clickEditorItem("Profile Apply");
        EXPECT_EQ(unitsText(model->names[1].data()), QStringLiteral("Second"));
        clickEditorItem("Cancel");
    });
    EXPECT_EQ(form->OpenProfileManager(0, 0, 0, 0, 0), -1);
    EXPECT_FALSE(edit->isVisible());
    // Apply wrote them; the Cancel afterwards keeps them.
    EXPECT_EQ(unitsText(model->names[0].data()), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(unitsText(model->names[1].data()), QStringLiteral("Second"));
    EXPECT_EQ(host.ModalDepth(), 0);
}

TEST_F(Profiles, ManagerPathOkBindsTheProgram)
{
    SyncModel* model = startWithSyncModel();
    edit->setProgramChooser([](const QString&) { return QStringLiteral("/bin/sh"); });
    whenEditorShows([&] {
        clickEditorItem("Profile3");
        clickEditorItem("browser");
        EXPECT_EQ(edit->PathBox()->text(), QFileInfo(QStringLiteral("/bin/sh")).absoluteFilePath());
        // Esc after typing puts the committed path back.
        edit->PathBox()->setFocus();
        QTest::keyClicks(edit->PathBox(), QStringLiteral("xyz"));
        QTest::keyClick(edit->PathBox(), Qt::Key_Escape);
        EXPECT_EQ(edit->PathBox()->text(), QStringLiteral("/bin/sh"));
        clickEditorItem("Ok");
    });
    EXPECT_EQ(form->OpenProfileManager(0, 0, 0, 0, 0), 2);
    EXPECT_EQ(unitsText(model->paths[2].data()), QStringLiteral("/bin/sh"));
    EXPECT_EQ(model->editedProfile, 2);
    EXPECT_EQ(caption("Profile Select"), QStringLiteral("PROFILE3"));
}

TEST_F(Profiles, LightSyncGoesOnlyToModelsOfTheRecordsDeviceTypes)
{
    SyncModel* model = startWithSyncModel();
    LightSyncRecord record = DefaultLightSyncRecord();
    const struct {
        int zones;
        std::uint32_t recordMask;
        int typeBit;
        bool called, hasRecord;
    } cases[] = {
        {0x02, 0x02, -1, true, true},
        {0x02, 0x01, -1, true, false},  // types do not meet: (none, 0, 0)
        {0x00, 0x02, -1, false, false},  // no types at all: skipped
        {0x02, 0x02, 1, true, true},
        {0x02, 0x02, 0, false, false},  // not of the type asked for
        {0x02, 0x02, 40, false, false},
    };
    for (const auto& c : cases) {
        model->zones = c.zones;
        model->lightSync.clear();
        record.deviceMask.set(c.recordMask);
        form->DistributeLightSync(&record, 1, 0, c.typeBit);
        ASSERT_EQ(model->lightSync.size(), c.called ? 1u : 0u) << c.zones << " " << c.recordMask << " " << c.typeBit;
        if (c.called) {
            EXPECT_EQ(model->lightSync[0].hasRecord, c.hasRecord);
            EXPECT_EQ(model->lightSync[0].a, c.hasRecord ? 1 : 0);
        }
    }
    // No record at all: every model of a type gets none.
    model->zones = 0x02;
    model->lightSync.clear();
    form->DistributeLightSync(nullptr, 0, 0, -1);
    ASSERT_EQ(model->lightSync.size(), 1u);
    EXPECT_FALSE(model->lightSync[0].hasRecord);
    EXPECT_EQ(form->DeviceTypeMask(), 0x02u);
}

TEST_F(Profiles, LightSyncEditorCancelDistributesNoRecordAndKeepsTheFile)
{
    SyncModel* model = startWithSyncModel();
    const QString file = config.path() + QStringLiteral("/lightSyncData.bin");
    form->LoadLightSyncData();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    edit->SetPresentDeviceTypes(form->DeviceTypeMask());

    whenEditorShows([&] {
        // Every change is previewed for all types; a device icon for its own type only.
        model->lightSync.clear();
        clickEditorItem("Led RGB Mode");
        EXPECT_EQ(edit->lightSyncRecord().record.rgbMode, 1);
        EXPECT_FALSE(edit->skin()->IsEnabled(QStringLiteral("UserDef1")));
        EXPECT_FALSE(edit->skin()->IsEnabled(QStringLiteral("Device Icon Keyboard")));  // no keyboard here
        clickEditorItem("Device Icon Mouse");
        EXPECT_EQ(edit->lightSyncRecord().record.deviceMask.get() & 0x02u, 0x02u);
        ASSERT_EQ(model->lightSync.size(), 2u);
        EXPECT_EQ(model->lightSync[1].b, 1);
        model->lightSync.clear();
        clickEditorItem("Cancel");
    });
    form->OnMainItemClick(form->MainSkin(), item("Light Sync"));
    ASSERT_EQ(model->lightSync.size(), 1u);  // the cancel: no record
    EXPECT_FALSE(model->lightSync[0].hasRecord);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // Saved: the file takes the record, the models get it with (1, 0). The colour controls are
    // the chooser's: a user slot loads its colour and previews it; Ctrl+click stores the colour
    // into a slot without a preview.
    whenEditorShows([&] {
        clickEditorItem("Led Single Mode");
        EXPECT_TRUE(edit->skin()->IsEnabled(QStringLiteral("UserDef1")));
        clickEditorItem("Device Icon Mouse");
        model->lightSync.clear();
        clickEditorItem("UserDef4");  // green
        EXPECT_EQ(edit->colourChoice().color.get(), 0x00FF00u);
        ASSERT_EQ(model->lightSync.size(), 1u);
        EXPECT_EQ(edit->lightSyncRecord().record.color.get(), 0x00FF00u);
        model->lightSync.clear();
        clickEditorItem("UserDef9", Qt::LeftButton, Qt::ControlModifier);
        EXPECT_TRUE(model->lightSync.empty());
        clickEditorItem("Ok");
    });
    form->EditLightSync();
    EXPECT_EQ(form->LightSyncFile().record.rgbMode, 0);
    EXPECT_EQ(form->LightSyncFile().record.color.get(), 0x00FF00u);
    EXPECT_EQ(form->LightSyncFile().record.userColors[8].get(), 0x00FF00u);
    ASSERT_FALSE(model->lightSync.empty());
    EXPECT_TRUE(model->lightSync[0].hasRecord);
    EXPECT_EQ(model->lightSync[0].a, 1);
    const LightSyncImage saved = LoadLightSync(file.toStdString());
    EXPECT_TRUE(SameBytes(saved, form->LightSyncFile()));
}

TEST_F(Profiles, TheTickTimerRetriesAfterASecondWhileBusy)
{
    SyncModel* model = startWithSyncModel();
    model->heartbeatId = 0x0A;  // the timer runs only for a present model with a heartbeat report
    form->StartLightSyncTimer();
    QTimer* timer = form->LightSyncTimer();
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 10000);
    form->SetBusy(true);
    form->TimerLightSyncSetTickCountTimer();
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(timer->isActive());
    form->SetBusy(false);
    host.firmwareUpdateRunning = true;
    form->TimerLightSyncSetTickCountTimer();
    EXPECT_EQ(timer->interval(), 1000);
    host.firmwareUpdateRunning = false;
    form->TimerLightSyncSetTickCountTimer();  // sends and goes back to ten seconds
    EXPECT_EQ(timer->interval(), 10000);
    // A stopped timer stays stopped.
    timer->stop();
    form->TimerLightSyncSetTickCountTimer();
    EXPECT_FALSE(timer->isActive());
}

TEST_F(Profiles, EditorsInEnglishAndGermanForTheEye)
{
    SyncModel* model = startWithSyncModel();
    std::u16string name = u"Shooter (max. 20 ch)";
    std::copy(name.begin(), name.end(), model->names[1].begin());
    model->bind(1, QStringLiteral("/usr/games/a-long-path/to/some/game/binary-x86_64"));
    model->editedProfile = 1;
    edit->SetPresentDeviceTypes(0x02 | 0x01);
    form->LoadLightSyncData();
    const QString out = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")) + QStringLiteral("/shell-shots/");
    QDir().mkpath(out);
    for (int language : {0, 1}) {
        form->SwitchLanguage(language);
        const QString suffix = language ? QStringLiteral("de") : QStringLiteral("en");
        whenEditorShows([&] {
            // Without an X display switching by program is off, and the window says so.
            if (!form->Watcher() || !form->Watcher()->IsAvailable())
                EXPECT_FALSE(edit->skin()->FindItem(QStringLiteral("Caption Path Note"))->text.isEmpty());
            settle();
            EXPECT_TRUE(edit->grab().save(out + QStringLiteral("profile-manager-") + suffix + QStringLiteral(".png")));
        });
        form->OpenProfileManager(0, 0, 0, 0, 0);
        whenEditorShows([&] {
            settle();
            EXPECT_TRUE(edit->grab().save(out + QStringLiteral("light-sync-") + suffix + QStringLiteral(".png")));
        });
        form->EditLightSync();
    }
}

// On GNOME (a stand-in of GNOME Shell on a private bus; see CMakeLists.txt for the run of its own)
// with the window-watch extension not enabled, the profile manager says so the first time it opens
// in a run, and not again.
TEST_F(Profiles, TheGnomeExtensionNoteComesOnceARun)
{
    if (qEnvironmentVariableIsEmpty("QTX_GNOME_NOTE_RUN"))
        GTEST_SKIP() << "runs on its own with a GNOME Shell stand-in";
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    ShellStandIn shell{QLatin1String(GnomeExtensionWatcher::kUuid)};
    ASSERT_TRUE(shell.Serve(bus.connect(QStringLiteral("shell"))));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    qunsetenv("SWAYSOCK");
    startWithSyncModel();
    ASSERT_EQ(form->DesktopWatchers().size(), 1u);
    EXPECT_EQ(form->DesktopWatchers().front()->Name(), QStringLiteral("GNOME Shell extension"));
    QStringList notes;
    for (int i = 0; i < 2; ++i) {
        whenEditorShows([&] { notes << edit->skin()->FindItem(QStringLiteral("Caption Path Note"))->text; });
        form->OpenProfileManager(0, 0, 0, 0, 0);
    }
    EXPECT_EQ(notes, (QStringList{text(305), QString()}));
    QDBusConnection::disconnectFromBus(QStringLiteral("qt_default_session_bus"));
}
