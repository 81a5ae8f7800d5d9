// Key names from the X keyboard map of a private X display, switched with setxkbmap as a user
// switches layouts: the names follow the layout (a German keyboard's Z is the key right of T),
// the key codes stay those of the key's position, and the macro window records and names real
// key presses by them.
#include "recorded_keys.h"

#include "formats/macro/key_codes.h"
#include "platform/x11/key_scan_codes.h"
#include "platform/x11/keyboard_recorder.h"
#include "platform/x11/x11_key_names.h"

#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#define KeyCode XlibKeyCode
#include <X11/XKBlib.h>
#undef KeyCode

namespace {

void setLayout(const QStringList& args)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), args), 0) << args.join(u' ').toStdString();
    // The display tells its clients of the new map; let the names hear of it.
    QTest::qWait(200);
}

void clickAt(const QPoint& at)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("click"), QStringLiteral("1")});
}

QPoint centreOf(TSkin* skin, const char* item)
{
    TSkinButton* found = skin->FindItem(QString::fromLatin1(item));
    return found ? skin->image()->mapToGlobal(found->main.rect().toQRect().center()) : QPoint();
}

struct NameCase {
    int scanCode;
    bool extended;
    const char16_t* name;  // empty: the key table's name serves
};

void expectNames(const X11KeyNames& names, std::initializer_list<NameCase> cases, const char* layout)
{
    for (const NameCase& c : cases) {
        EXPECT_EQ(names.keyName(c.scanCode, c.extended), std::u16string(c.name))
            << layout << " scan code 0x" << std::hex << c.scanCode << (c.extended ? " extended" : "");
    }
}

}  // namespace

TEST(X11KeyNames, FollowTheLayoutAndItsGroup)
{
    X11KeyNames names;
    ASSERT_TRUE(names.isConnected());
    QSignalSpy changed(&names, &X11KeyNames::layoutChanged);

    setLayout({QStringLiteral("de")});
    expectNames(names,
                {{0x15, false, u"Z"}, {0x2C, false, u"Y"}, {0x1E, false, u"A"}, {0x27, false, u"\u00D6"},
                 {0x28, false, u"\u00C4"}, {0x1A, false, u"\u00DC"}, {0x0C, false, u"\u00DF"},
                 {0x29, false, u"^"}, {0x0D, false, u"\u00B4"}, {0x56, false, u"<"}, {0x02, false, u"1"},
                 {0x35, false, u"-"},
                 // No visible character, or a keypad key: the table names them.
                 {0x1C, false, u""}, {0x39, false, u""}, {0x2A, false, u""}, {0x1D, true, u""},
                 {0x47, false, u""}, {0x35, true, u""}, {0x3B, false, u""}},
                "de");
    // The key code is the key's position: the German Z key is the usage of the US Y key.
    const HookKey z = KeyFromHookEvent(0, 0x15, 0, names);
    EXPECT_EQ(z.code, 0x1C);
    EXPECT_EQ(z.name, u"Z");
    EXPECT_EQ(KeyNameFromCode(0x33, names).name, u"\u00D6");

    setLayout({QStringLiteral("us")});
    EXPECT_GE(changed.count(), 1) << "a new map is announced";
    expectNames(names, {{0x15, false, u"Y"}, {0x2C, false, u"Z"}, {0x27, false, u";"}, {0x0C, false, u"-"}}, "us");
    EXPECT_EQ(KeyNameFromCode(0x1C, names).name, u"Y");

    // Two layouts in one map: the group in use names the keys.
    setLayout({QStringLiteral("-layout"), QStringLiteral("us,de")});
    expectNames(names, {{0x15, false, u"Y"}}, "us,de group 1");
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XkbLockGroup(display, XkbUseCoreKbd, 1);
    XSync(display, False);
    QTest::qWait(200);
    expectNames(names, {{0x15, false, u"Z"}, {0x27, false, u"\u00D6"}}, "us,de group 2");
    XkbLockGroup(display, XkbUseCoreKbd, 0);
    XCloseDisplay(display);
    setLayout({QStringLiteral("us")});
}

// On a German layout a real key press in the Combo Key box and in a recording is named as the
// German keyboard names it, and stored as the key's usage.
TEST(X11KeyNames, MacroWindowOnGermanLayout)
{
    setLayout({QStringLiteral("de")});
    X11KeyNames names;

    {
        FormSetupRig rig;
        rig.services.keyNames = &names;
        rig.form.setServices(rig.services);
        MacroRecord record = RecordOfKind(kKindKeyCombination);
        QTimer::singleShot(30000, &rig.form, [&rig] { rig.form.close(); });  // a safety net
        const int result = rig.run("skin_shortcut.ini", kModeKeyCombination, record, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.form));
            ASSERT_TRUE(rig.form.TntCenterEditKeyboard->hasFocus());
            xdotool({QStringLiteral("key"), QStringLiteral("z")});
            EXPECT_EQ(rig.form.TntCenterEditKeyboard->text(), QStringLiteral("Z"));
            EXPECT_EQ(rig.form.capturedKey(), 0x001C);
            rig.click("Ok");
        });
        ASSERT_EQ(result, 1);
        EXPECT_NE(DescribeAction(kModeKeyCombination, record, &GetTextTable(TextLanguage::English), names).find(u"Z"),
                  std::u16string::npos);
        EXPECT_EQ(DescribeAction(kModeKeyCombination, record, &GetTextTable(TextLanguage::English), SystemKeyNames())
                      .find(u"Z"),
                  std::u16string::npos)
            << "the key table alone names the key Y";
    }

    FormSetupRig rig;
    rig.services.keyNames = &names;
    rig.writeLibrary({u"Keys"});
    KeyboardRecorder recorder;
    TakeKeysFromRecord(rig, recorder);
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"Keys");
    QTimer::singleShot(60000, &rig.form, [&rig] { rig.form.close(); });  // a safety net
    const int result = rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.form));
        QTest::qWait(200);
        TFormSetup& form = rig.form;
        clickAt(rowCentre(form.TntListBoxMacro, 0));  // a macro of the library to record into
        ASSERT_EQ(form.rowCount(), 3);
        clickAt(centreOf(form.skin(), "BUTTON_Start_Record"));
        ASSERT_TRUE(form.isRecording());
        xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("z"),
                 QStringLiteral("odiaeresis")});
        clickAt(centreOf(form.skin(), "BUTTON_Start_Record"));
        EXPECT_FALSE(form.isRecording());
        QStringList rows;
        for (int row = 0; row < form.rowCount(); ++row)
            rows << form.rowText(row);
        EXPECT_TRUE(rows.filter(QStringLiteral("Z")).size() >= 2) << rows.join(u'|').toStdString();
        EXPECT_TRUE(rows.filter(QStringLiteral("\u00D6")).size() >= 2) << rows.join(u'|').toStdString();
        EXPECT_TRUE(rows.filter(QStringLiteral("Y")).isEmpty()) << rows.join(u'|').toStdString();
        clickAt(centreOf(form.skin(), "Ok"));
    });
    setLayout({QStringLiteral("us")});
    ASSERT_EQ(result, 1);
    std::vector<MacroEvent> keys;
    for (MacroEvent word : EventsOf(record.action)) {
        if (!IsDelayEvent(word))
            keys.push_back(word);
    }
    EXPECT_EQ(keys, (std::vector<MacroEvent>{0x001C, 0x401C, 0x0033, 0x4033}));
}
