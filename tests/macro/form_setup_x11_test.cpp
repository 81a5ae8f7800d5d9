// The macro manager on a private X display, used with the real pointer and keyboard (xdotool):
// a recording inserted before an event through the insert page, its mode chosen from the insert
// menu with the keyboard, then a delay edited in place from the edit menu of a right click and
// of the menu key.
// Pictures of the steps go to <build>/macro-insert/.
#include "recorded_keys.h"

#include "formats/macro/key_codes.h"
#include "platform/x11/key_scan_codes.h"
#include "platform/x11/keyboard_recorder.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

QString outputFolder()
{
    const QString folder = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")) + QStringLiteral("/macro-insert/");
    QDir().mkpath(folder);
    return folder;
}

// Keys for the next menu: typed once the menu is on screen (keys typed blind while a loaded
// machine maps the menu late would go to the window below, and the menu would wait for ever).
QStringList menuKeys;

QAction* runMenu(QMenu& menu, const QPoint& at)
{
    const QStringList keys = std::exchange(menuKeys, {});
    auto* typer = new QTimer(&menu);
    QObject::connect(typer, &QTimer::timeout, &menu, [&menu, typer, keys] {
        if (!menu.isVisible())
            return;
        typer->stop();
        QTimer::singleShot(150, &menu, [keys] {
            QProcess::startDetached(QStringLiteral("xdotool"),
                                    QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")} + keys);
        });
    });
    if (!keys.isEmpty())
        typer->start(20);
    QTimer::singleShot(20000, &menu, [&menu] { menu.close(); });  // a lost key fails the test, not hangs it
    return menu.exec(at);
}

// A click at a screen point; keys, when given, answer the menu it opens.
void clickAt(const QPoint& at, int button = 1, const QStringList& keys = {})
{
    menuKeys = keys;
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("click"), QString::number(button)});
    EXPECT_TRUE(menuKeys.isEmpty()) << "no menu opened for the keys";
    menuKeys.clear();
}

QPoint centreOf(TSkin* skin, const char* item)
{
    TSkinButton* found = skin->FindItem(QString::fromLatin1(item));
    EXPECT_NE(found, nullptr) << item;
    return found ? skin->image()->mapToGlobal(found->main.rect().toQRect().center()) : QPoint();
}

void keys(const QStringList& names)
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")};
    xdotool(args + names);
}

}  // namespace

TEST(MacroInsertOnX11, RecordingInsertedAndDelayEditedWithRealInput)
{
    FormSetupRig rig;
    // The menus open for real and are answered from the keyboard.
    rig.popups.setMenuRunner(runMenu);
    rig.writeLibrary({u"Edit"});  // A pressed, 50 ms, A released
    MacroRecord record = RecordOfKind(kKindMacro);
    record.setName(u"Edit");
    // The keys come from the display's keyboard record, as the program's hook hands them on.
    KeyboardRecorder recorder;
    TakeKeysFromRecord(rig, recorder);
    QTimer::singleShot(60000, &rig.form, [&rig] { rig.form.close(); });  // a safety net
    const int result = rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.form));
        QTest::qWait(200);
        TFormSetup& form = rig.form;
        QListWidget* list = form.TntListBoxMacroData;
        clickAt(rowCentre(form.TntListBoxMacro, 0));  // the library's events into the list
        ASSERT_EQ(form.rowCount(), 3);

        // The first event, then the insert page.
        clickAt(rowCentre(list, 0));
        EXPECT_EQ(form.TntListBoxMacroData->currentRow(), 0);
        clickAt(centreOf(form.skin(), "Macro_Item_Insert"));
        ASSERT_TRUE(form.isInsertPageOpen());
        TSkin* page = form.insertSkin();
        // "Start Record before" from the insert menu, chosen with the keyboard.
        clickAt(centreOf(page, "Insert Mode Select"), 1, {QStringLiteral("Down"), QStringLiteral("Return")});
        EXPECT_EQ(form.insertMode(), TFormSetup::kInsertRecordBefore);
        clickAt(centreOf(page, "BUTTON_Delay_OFF"));
        rig.snap(QStringLiteral("1-insert-page"));
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     outputFolder() + QStringLiteral("1-insert-page.png")});

        clickAt(centreOf(page, "BUTTON_Start_Record"));
        ASSERT_TRUE(form.isRecording());
        keys({QStringLiteral("k")});
        clickAt(centreOf(page, "BUTTON_Start_Record"));
        EXPECT_FALSE(form.isRecording());
        ASSERT_EQ(form.rowCount(), 5);
        EXPECT_TRUE(page->IsEnabled(QStringLiteral("Ok")));
        clickAt(centreOf(page, "Ok"));
        EXPECT_FALSE(form.isInsertPageOpen());

        // The right button on the delay row: "Edit Delay" is the fifth entry.
        const int delayRow = 3;
        ASSERT_EQ(form.rowKind(delayRow), TFormSetup::kRowDelay);
        clickAt(rowCentre(list, delayRow), 3,
                {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                 QStringLiteral("Down"), QStringLiteral("Return")});
        ASSERT_EQ(form.delayEditRow(), delayRow);
        EXPECT_TRUE(form.TntEditDelayTime->hasFocus());
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     outputFolder() + QStringLiteral("2-delay-editor.png")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("250")});
        keys({QStringLiteral("Return")});
        EXPECT_EQ(form.delayEditRow(), -1);
        EXPECT_EQ(form.rowText(delayRow), QStringLiteral("250 ms"));
        // The same menu from the keyboard: the menu key on the list, arrows and Enter; Esc then
        // keeps the value.
        menuKeys = {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                    QStringLiteral("Down"), QStringLiteral("Return")};
        keys({QStringLiteral("Menu")});
        EXPECT_TRUE(menuKeys.isEmpty()) << "the menu key opened no menu";
        EXPECT_EQ(form.delayEditRow(), delayRow);
        keys({QStringLiteral("Escape")});
        EXPECT_EQ(form.delayEditRow(), -1);
        EXPECT_EQ(form.rowText(delayRow), QStringLiteral("250 ms"));
        clickAt(centreOf(form.skin(), "Ok"));
    });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(EventsOf(record.action), (std::vector<MacroEvent>{0x000E, 0x400E, 0x0004, 0xC0FA, 0x4004}));
}
