// The recorder's keyboard as a native Wayland client inside a private headless sway: the keys
// come from the focused macro window itself (typed with wtype, the compositor's virtual keyboard),
// with presses, releases and the delays between them, and while the recorder takes keys the
// compositor's own shortcuts do not take them (sway's binding of Super+T stays quiet); after the
// recording they are the compositor's again.
#include "macro_window_rig.h"

#include "formats/macro/describe_action.h"
#include "platform/wayland/virtual_keyboard_typer.h"

#include <QFile>
#include <QProcess>

namespace {

// Types with wtype while the program reads its events (the times of the keys are theirs).
void wtype(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("wtype"), args);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The file sway's binding of Super+T creates (see CMakeLists.txt).
QString bindingMarker()
{
    return qEnvironmentVariable("QTX_BUILD_DIR") + QStringLiteral("/sway-binding-fired");
}

class MacroWindowOnWayland : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start();
        hid.addMouse();
        // The seat's keyboard (headless sway has none of its own): wtype's keyboards come and go
        // with each run, faster than a client takes up a keyboard that comes.
        keyboard = std::make_unique<VirtualKeyboardTyper>();
        ASSERT_TRUE(keyboard->available());
        settle();
        setup = WiredMacroWindow(*form, host, config.filePath(QStringLiteral("macro.qel")), messages);
        MacroLibrary library(setup->Library().file());
        library.AddMacro(u"Typed");
        ASSERT_TRUE(library.SaveMacroLibrary());
        QFile::remove(bindingMarker());
    }
    void TearDown() override
    {
        if (form)
            form->SetOtherWindows(nullptr, nullptr, nullptr, nullptr);
        setup.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<VirtualKeyboardTyper> keyboard;
    std::unique_ptr<TFormSetup> setup;
    QStringList messages;
};

}  // namespace

TEST_F(MacroWindowOnWayland, KeysOfTheFocusedWindowAreRecordedWithTheirDelays)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    MacroRecord record{};
    record.action.kindFlags = 8;
    record.setName(u"Typed");
    QStringList rows;
    QList<int> kinds;
    bool firedBefore = false, firedWhileRecording = true, firedAfter = false;
    const QStringList superT{QStringLiteral("-M"), QStringLiteral("logo"), QStringLiteral("-k"), QStringLiteral("t"),
                             QStringLiteral("-m"), QStringLiteral("logo")};
    OpenMacroWindowAndAct(*setup, QStringLiteral("skin_macro_manager.ini"), kModeMacroManager, record, [&] {
        // The compositor's shortcut works in the window before the recording.
        wtype(superT);
        firedBefore = QTest::qWaitFor([&] { return QFile::exists(bindingMarker()); }, 3000);
        QFile::remove(bindingMarker());
        ClickItem(*setup, "BUTTON_Delay_ON");  // measured delays
        ClickItem(*setup, "BUTTON_Start_Record");
        ASSERT_TRUE(setup->isRecording());
        QTest::qWait(200);
        // A held 300 ms, B pressed 200 ms after A's release.
        wtype({QStringLiteral("-P"), QStringLiteral("a"), QStringLiteral("-s"), QStringLiteral("300"),
               QStringLiteral("-p"), QStringLiteral("a"), QStringLiteral("-s"), QStringLiteral("200"),
               QStringLiteral("-k"), QStringLiteral("b")});
        (void)QTest::qWaitFor([&] { return setup->rowCount() >= 6; }, 3000);
        // Sway's own shortcut: not while the recorder takes the keys.
        wtype(superT);
        QTest::qWait(500);
        firedWhileRecording = QFile::exists(bindingMarker());
        ClickItem(*setup, "BUTTON_Start_Record");
        EXPECT_FALSE(setup->isRecording());
        for (int i = 0; i < setup->rowCount(); ++i) {
            rows << setup->rowText(i);
            kinds << setup->rowKind(i);
        }
        wtype(superT);
        firedAfter = QTest::qWaitFor([&] { return QFile::exists(bindingMarker()); }, 3000);
    });
    const std::string all = rows.join(QStringLiteral(" | ")).toStdString();
    // The key rows: A press and release, B press and release, T press and release (the keys of
    // wtype's own keymap, whose key codes are not a real keyboard's: their names are the key
    // positions those codes have); the delay rows between them.
    QStringList keys;
    QList<int> keyKinds;
    std::vector<int> delaysAfter;  // ms before each key row but the first
    int pending = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (kinds[i] == 2) {
            pending += rows[i].section(QLatin1Char(' '), 0, 0).toInt();
            continue;
        }
        if (!keys.isEmpty())
            delaysAfter.push_back(pending);
        pending = 0;
        keys << rows[i];
        keyKinds << kinds[i];
    }
    ASSERT_EQ(keyKinds, (QList<int>{0, 1, 0, 1, 0, 1})) << all;
    EXPECT_EQ(keys[0], keys[1]) << all;
    EXPECT_EQ(keys[2], keys[3]) << all;
    EXPECT_EQ(keys[4], keys[5]) << all;
    EXPECT_NE(keys[0], keys[2]) << all;
    EXPECT_EQ(kinds[1], 2) << "the first key's held time is a delay row: " << all;
    EXPECT_GE(delaysAfter[0], 280) << all;  // A held 300 ms
    EXPECT_LT(delaysAfter[0], 1000) << all;
    EXPECT_GE(delaysAfter[1], 180) << all;  // 200 ms to B
    EXPECT_LT(delaysAfter[1], 1000) << all;
    EXPECT_TRUE(firedBefore) << "sway's binding does not work here";
    EXPECT_FALSE(firedWhileRecording) << "the compositor took a key from the recorder";
    EXPECT_TRUE(firedAfter) << "the compositor's shortcuts did not come back";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// A key held while the macro window loses the focus (a new window takes it) is released there: the
// recording gets its release, so that the macro does not leave the key down when it plays.
TEST_F(MacroWindowOnWayland, AKeyHeldWhenTheWindowLosesTheFocusIsReleasedInTheRecording)
{
    MacroRecord record{};
    record.action.kindFlags = 8;
    record.setName(u"Typed");
    QList<int> kinds;
    QStringList rows;
    OpenMacroWindowAndAct(*setup, QStringLiteral("skin_macro_manager.ini"), kModeMacroManager, record, [&] {
        ClickItem(*setup, "BUTTON_Start_Record");
        ASSERT_TRUE(setup->isRecording());
        QTest::qWait(200);
        QProcess held;
        held.start(QStringLiteral("wtype"), {QStringLiteral("-P"), QStringLiteral("a"), QStringLiteral("-s"),
                                             QStringLiteral("1500"), QStringLiteral("-p"), QStringLiteral("a")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return setup->rowCount() >= 1; }, 3000));
        QWidget other;
        other.resize(200, 100);
        other.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 3000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.state() == QProcess::NotRunning; }, 5000));
        QTest::qWait(200);
        for (int i = 0; i < setup->rowCount(); ++i) {
            rows << setup->rowText(i);
            kinds << setup->rowKind(i);
        }
        other.close();
        setup->activateWindow();
    });
    kinds.removeAll(2);  // delay rows
    EXPECT_EQ(kinds, (QList<int>{0, 1})) << rows.join(QStringLiteral(" | ")).toStdString();
}
