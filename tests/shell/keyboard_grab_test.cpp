// The keyboard grab of the macro window, seen from another X client, with the main window's real
// keyboard hook (the X server's record) and a simulated mouse: the grab is taken while the
// recorder or a key box takes keys, and every way out gives the keyboard back: stop, Ok, Cancel,
// Exit, the window closed, the mouse unplugged, the program deactivated, the hook broken, and the
// key box losing the focus.
#include "macro_window_rig.h"

#include "dialogs/form_hint.h"
#include "formats/macro/describe_action.h"
#include "macro/form_setup.h"
#include "other_x_client.h"
#include "platform/ui/center_edit.h"
#include "platform/x11/keyboard_recorder.h"

#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {

enum class Way { Stop, Ok, Cancel, Exit, WindowClosed, Unplug, Deactivated, HookBroken, KeyBoxOk, KeyBoxLeft };

struct WayOut {
    const char* name;
    Way way;
    int mode;  // of the macro window
};

const WayOut kWaysOut[] = {
    {"Stop", Way::Stop, kModeMacroManager},
    {"Ok", Way::Ok, kModeMacroManager},
    {"Cancel", Way::Cancel, kModeMacroManager},
    {"Exit", Way::Exit, kModeMacroManager},
    {"WindowClosed", Way::WindowClosed, kModeMacroManager},
    {"MouseUnplugged", Way::Unplug, kModeMacroManager},
    {"ProgramDeactivated", Way::Deactivated, kModeMacroManager},
    {"HookBroken", Way::HookBroken, kModeMacroManager},
    {"KeyBoxOk", Way::KeyBoxOk, kModeKeyCombination},
    {"KeyBoxLosesTheFocus", Way::KeyBoxLeft, kModeKeyRepeat},
};

void PrintTo(const WayOut& row, std::ostream* out)
{
    *out << row.name;
}

const char* skinOf(int mode)
{
    switch (mode) {
        case kModeKeyCombination:
            return "skin_shortcut.ini";
        case kModeKeyRepeat:
            return "skin_fire_keyboard.ini";
        default:
            return "skin_macro_manager.ini";
    }
}

void xdotoolKey(const char* key)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(key)});
    p.waitForFinished(5000);
}

// The main window with a mouse, and the macro window wired to it as the program wires them.
class MacroWindowOnX : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start();
        mouse = hid.addMouse();
        settle();
        ASSERT_TRUE(form->isVisible());
        ASSERT_TRUE(other.connected());

        setup = WiredMacroWindow(*form, host, config.filePath(QStringLiteral("macro.qel")), messages);

        MacroLibrary library(setup->Library().file());
        library.AddMacro(u"Grab");
        ASSERT_TRUE(library.SaveMacroLibrary());
    }

    void TearDown() override
    {
        if (form)
            form->SetOtherWindows(nullptr, nullptr, nullptr, nullptr);
        setup.reset();
        ShellFixture::TearDown();
    }

    void click(const char* name) { ClickItem(*setup, name); }

    bool grabbed() { return !other.canGrabKeyboard(); }

    // The window takes keys: the keyboard is held, and a key typed on the server arrives through
    // the hook (a row recorded, or the key box filled).
    void expectTakingKeys()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return grabbed(); }, 3000)) << "no grab";
        xdotoolKey("a");
        if (setup->isRecording())
            EXPECT_TRUE(QTest::qWaitFor([&] { return setup->rowCount() == 2; }, 3000)) << setup->rowCount();
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return setup->capturedKey() == 0x04; }, 3000));
    }

    void leave(Way way, const std::vector<std::uint32_t>& clientsBefore)
    {
        switch (way) {
            case Way::Stop:
                click("BUTTON_Start_Record");
                break;
            case Way::Ok:
            case Way::KeyBoxOk:
                click("Ok");
                break;
            case Way::Cancel:
                click("Cancel");
                break;
            case Way::Exit:
                click("Exit");
                break;
            case Way::WindowClosed:
                setup->close();
                break;
            case Way::Unplug:
                hid.unplug(mouse);
                break;
            case Way::Deactivated:
                other.takeFocus();
                break;
            case Way::HookBroken: {
                // The hook's own connections to the X server (the ones made since) are cut.
                std::vector<std::uint32_t> now = other.clients(), added;
                std::copy_if(now.begin(), now.end(), std::back_inserter(added), [&](std::uint32_t c) {
                    return std::find(clientsBefore.begin(), clientsBefore.end(), c) == clientsBefore.end();
                });
                EXPECT_EQ(added.size(), 2u) << "the record's control and data connections";
                other.killClients(added);
                break;
            }
            case Way::KeyBoxLeft:
                setup->CenterEditSpeed->setFocus(Qt::MouseFocusReason);
                break;
        }
    }

    // Opens the window in mode on record and runs act once it is shown and active.
    int open(int mode, MacroRecord& record, const std::function<void()>& act)
    {
        return OpenMacroWindowAndAct(*setup, QString::fromLatin1(skinOf(mode)), mode, record, act);
    }

    int mouse = -1;
    OtherXClient other;
    std::unique_ptr<TFormSetup> setup;
    QStringList messages;
};

class KeyboardGrab : public MacroWindowOnX, public testing::WithParamInterface<WayOut> {};

}  // namespace

TEST_P(KeyboardGrab, EachWayOutGivesTheKeyboardBack)
{
    const WayOut& row = GetParam();
    MacroRecord record{};
    record.action.kindFlags = row.mode == kModeKeyCombination ? 3 : row.mode == kModeKeyRepeat ? 4 : 8;
    if (row.mode == kModeMacroManager)
        record.setName(u"Grab");
    bool released = false, reactivated = false;
    open(row.mode, record, [&] {
        std::vector<std::uint32_t> before = other.clients();
        if (row.mode == kModeMacroManager) {
            EXPECT_FALSE(grabbed()) << "held before the recording starts";
            ASSERT_EQ(setup->selectedMacro(), 0);
            click("BUTTON_Start_Record");
            ASSERT_TRUE(setup->isRecording());
        } else {
            // The key box has the focus from the start.
            ASSERT_TRUE(setup->TntCenterEditKeyboard->hasFocus());
        }
        expectTakingKeys();
        leave(row.way, before);
        released = QTest::qWaitFor([&] { return !grabbed(); }, 3000);
        if (row.way == Way::HookBroken)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !setup->isRecording(); }, 3000)) << "the recording goes on";
        if (row.way == Way::Deactivated && released) {
            // Back in the window (the window manager gives it the focus), the recorder takes the
            // keys again.
            other.giveFocus(setup->winId());
            reactivated = QTest::qWaitFor([&] { return grabbed(); }, 3000);
        }
    });
    EXPECT_TRUE(released) << row.name;
    EXPECT_FALSE(grabbed()) << "held after the window closed";
    if (row.way == Way::Deactivated)
        EXPECT_TRUE(reactivated);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(WaysOut, KeyboardGrab, testing::ValuesIn(kWaysOut),
                         [](const testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// On an X server without the RECORD extension (a run of its own, see CMakeLists.txt): the
// recording does not start and the window says why.
using WithoutRecord = MacroWindowOnX;

TEST_F(WithoutRecord, RecordingSaysWhyItCannotStart)
{
    if (KeyboardRecorder::IsAvailable())
        GTEST_SKIP() << "the X server offers RECORD";
    MacroRecord macro{};
    macro.action.kindFlags = 8;
    macro.setName(u"Grab");
    open(kModeMacroManager, macro, [&] {
        click("BUTTON_Start_Record");
        EXPECT_FALSE(setup->isRecording());
        EXPECT_FALSE(grabbed());
    });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("RECORD"))) << messages[0].toStdString();

    // The key box reads the keys it gets itself: nothing to grab for. (An Xvfb without RECORD
    // has no XTEST either, so no key can be typed here.)
    MacroRecord shortcut{};
    shortcut.action.kindFlags = 3;
    open(kModeKeyCombination, shortcut, [&] {
        ASSERT_TRUE(setup->TntCenterEditKeyboard->hasFocus());
        EXPECT_FALSE(grabbed());
    });
}

// A message window of the program opened while the recorder holds the keyboard (as the main
// window may open one): the keyboard goes to the message window, which answers to its keys, and
// the recorder takes the keys again once it is closed.
TEST_F(MacroWindowOnX, AMessageWindowOverTheRecorderGetsTheKeyboard)
{
    TFormHint hint;
    TFormHint::Services hs;
    hs.skinsFolder = QString::fromStdU16String(host.skinsFolder);
    hs.text = [this](int index) {
        return QString::fromStdU16String(host.Text(index));
    };
    hint.setServices(std::move(hs));
    MacroRecord record{};
    record.action.kindFlags = 8;
    record.setName(u"Grab");
    bool heldDuring = true, answered = false, back = false;
    int rowsBefore = -1, rowsAfter = -1;
    open(kModeMacroManager, record, [&] {
        click("BUTTON_Start_Record");
        ASSERT_TRUE(setup->isRecording());
        expectTakingKeys();
        rowsBefore = setup->rowCount();
        QObject::connect(
            &hint, &TFormHint::messageShown, &hint,
            [&] {
                QTest::qWaitForWindowActive(&hint, 3000);
                heldDuring = !QTest::qWaitFor([&] { return !grabbed(); }, 3000);
                xdotoolKey("b");
                QTest::qWait(300);
                rowsAfter = setup->rowCount();
                // Enter answers it ("Ok"); closing it, the way out if the key is lost, answers 2.
                xdotoolKey("Return");
                QTimer::singleShot(3000, &hint, [&hint] { hint.close(); });
            },
            Qt::SingleShotConnection);
        answered = hint.ShowMessageWindow(QStringLiteral("skin_message_hint.ini"), QStringLiteral("a notice"),
                                          QString(), QString()) == TFormHint::kResultOk;
        back = QTest::qWaitFor([&] { return grabbed(); }, 3000);
    });
    EXPECT_FALSE(heldDuring) << "the macro window kept the keyboard";
    EXPECT_EQ(rowsAfter, rowsBefore) << "a key typed into the message window was recorded";
    EXPECT_TRUE(answered) << "Enter did not answer the message window";
    EXPECT_TRUE(back) << "the recorder did not take the keyboard again";
    EXPECT_FALSE(grabbed());
}

// The Hangul and Hanja keys are one stroke each: the server reports a press and a release for
// them, the recorder writes one press and release pair per stroke (the new macro records no delays).
TEST_F(MacroWindowOnX, HangulAndHanjaAreRecordedOncePerStroke)
{
    MacroRecord record{};
    record.action.kindFlags = 8;
    record.setName(u"Grab");
    int afterHangul = -1, afterHanja = -1;
    open(kModeMacroManager, record, [&] {
        click("BUTTON_Start_Record");
        ASSERT_TRUE(setup->isRecording());
        ASSERT_TRUE(QTest::qWaitFor([&] { return grabbed(); }, 3000));
        xdotoolKey("130");  // the evdev key code of Hangul, on the server
        QTest::qWaitFor([&] { return setup->rowCount() > 2; }, 500);
        afterHangul = setup->rowCount();
        xdotoolKey("131");  // Hanja
        QTest::qWaitFor([&] { return setup->rowCount() > 4; }, 500);
        afterHanja = setup->rowCount();
    });
    EXPECT_EQ(afterHangul, 2) << "press, release";
    EXPECT_EQ(afterHanja, 4) << "and press, release";
}
