// The message window: what it shows and which answer it returns.
#include "dialogs/form_hint.h"
#include "shell_ui_support.h"

#include "formats/lang/text_tables.h"

#include <QTest>

namespace {

// Captions are taken from the English table whatever the machine's language is, so the tests can
// expect fixed texts such as "OK" and "CANCEL".
QString english(int index)
{
    return QString::fromStdU16String(Text(&GetTextTable(TextLanguage::English), index));
}

}  // namespace

// Drives a real TFormHint through run(), which blocks until the window has its answer. Everything
// a test wants to do or see while the window is up must therefore happen in the callback given to
// run(). Each test gets a new fixture, so the counters start afresh, but several runs in one test
// share the same form.
class MessageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The numbers are left, top, width and height. All the items fit the default 120 by 80
        // picture of the scratch folder.
        skins.writeSkin(QStringLiteral("skin_message.ini"),
                        "Caption Title=Caption Title, 0,0,120,12\n"
                        "Caption Message=Caption Message, 0,14,120,20\n"
                        "Caption Message1=Caption Message1, 0,36,120,12\n"
                        "Ok=Ok, 4,54,40,16\nCancel=Cancel, 50,54,40,16\nExit=Exit, 100,54,16,16\n");
        // The third service is told when the window opens and closes. It counts +1 and -1, so
        // modalDepth is back at 0 only if each opening was matched by a closing.
        form.setServices({skins.folder(), english, [this](bool open) {
                              modalDepth += open ? 1 : -1;
                              maxDepth = std::max(maxDepth, modalDepth);
                          },
                          [] { return QRect(100, 100, 400, 300); }, {}});
    }

    // Runs the window and, once it is shown, lets `answer` act on it.
    int run(const QString& title, const QString& message, const QString& message2,
            std::function<void()> answer)
    {
        // The connection has to be made before ShowMessageWindow, which does not return until the
        // window is done. It is single-shot because the form is reused: otherwise a second run
        // would also call the first run's answer, whose references to that run's locals are dead
        // by then. The captions are copied here since the skin is gone after the return.
        QObject::connect(&form, &TFormHint::messageShown, &form, [&, answer] {
            ++shown;
            captured.title = form.skin()->FindItem(QStringLiteral("Caption Title"))->text;
            captured.message = form.skin()->FindItem(QStringLiteral("Caption Message"))->text;
            captured.message1 = form.skin()->FindItem(QStringLiteral("Caption Message1"))->text;
            captured.ok = form.skin()->FindItem(QStringLiteral("Ok"))->text;
            captured.cancel = form.skin()->FindItem(QStringLiteral("Cancel"))->text;
            // A value of 1 shows that the open notification came before the messageShown signal.
            depthWhileShown = modalDepth;
            answer();
        }, Qt::SingleShotConnection);
        // The message comes before the title here, the reverse of run()'s own order.
        return form.ShowMessageWindow(QStringLiteral("skin_message.ini"), message, title, message2);
    }

    // Declared before the form so that the folder on disk is removed only after the form is
    // destroyed.
    ScratchSkinFolder skins;
    TFormHint form;
    // depthWhileShown starts at -1, so a run that never reached the signal cannot pass for a depth
    // of 0.
    int modalDepth = 0, maxDepth = 0, depthWhileShown = -1, shown = 0;
    struct {
        QString title, message, message1, ok, cancel;
    } captured;
};

// The same form is opened three times in a row, so this also checks that it can be reused. "Exit"
// gives the same 2 as "Cancel".
TEST_F(MessageWindow, EachButtonGivesItsAnswer)
{
    const struct {
        const char* item;
        int result;
    } cases[] = {{"Ok", 1}, {"Cancel", 2}, {"Exit", 2}};
    for (const auto& c : cases) {
        const int result = run(QStringLiteral("Title"), QStringLiteral("Text"), QString(), [&] {
            form.skin()->FireItem(QStringLiteral("Caption Title"));  // not a button: nothing
            EXPECT_TRUE(form.isRunning());
            form.skin()->FireItem(QString::fromLatin1(c.item));
        });
        EXPECT_EQ(result, c.result) << c.item;
        EXPECT_EQ(form.skin(), nullptr) << "the skin lives only while the window is shown";
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(depthWhileShown, 1);
    EXPECT_EQ(modalDepth, 0);
}

TEST_F(MessageWindow, ShowsTheTextsAndWarningWithoutATitle)
{
    run(QStringLiteral("Question"), QStringLiteral("Sure?"), QStringLiteral("Really."),
        [&] { form.skin()->FireItem(QStringLiteral("Ok")); });
    EXPECT_EQ(captured.title, QStringLiteral("Question"));
    EXPECT_EQ(captured.message, QStringLiteral("Sure?"));
    EXPECT_EQ(captured.message1, QStringLiteral("Really."));
    EXPECT_EQ(captured.ok, QStringLiteral("OK"));
    EXPECT_EQ(captured.cancel, QStringLiteral("CANCEL"));

    // The form still has the texts of the first run behind it. An empty title becomes "Warning!",
    // while empty messages must come out empty and not as the earlier "Sure?" and "Really.".
    EXPECT_EQ(run(QString(), QString(), QString(), [&] { form.skin()->FireItem(QStringLiteral("Ok")); }), 1);
    EXPECT_EQ(captured.title, QStringLiteral("Warning!"));
    EXPECT_EQ(captured.message, QString());
    EXPECT_EQ(captured.message1, QString());
}

// Sends real mouse events to the skin's image instead of calling FireItem, so finding the item
// under the pointer is tested as well.
TEST_F(MessageWindow, AClickOnOkWithTheMouseAnswersOk)
{
    // GTEST_SKIP returns only from the function it stands in, so the callback just notes the
    // failure and the skip is done after run(). The callback must still fire "Cancel", or run()
    // would wait forever.
    bool active = true;
    const int result = run(QStringLiteral("T"), QStringLiteral("M"), QString(), [&] {
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form)) {
            active = false;
            form.skin()->FireItem(QStringLiteral("Cancel"));
            return;
        }
        // The item's rectangle is in the coordinates of the image widget, which is also the widget
        // that gets the events, so no mapping is needed.
        const QPoint centre = form.skin()->FindItem(QStringLiteral("Ok"))->main.toQRect().center();
        QWidget* image = form.skin()->image();
        QTest::mouseMove(image, centre);
        QTest::mousePress(image, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(image, Qt::LeftButton, {}, centre);
    });
    if (!active)
        GTEST_SKIP() << "the platform does not activate windows";
    EXPECT_EQ(result, 1);
}

// Return and the keypad's Enter are separate key codes in Qt, so both are tried. The keys go to
// the skin's image, and Space first shows that an unrelated key leaves the window running.
TEST_F(MessageWindow, EscAnswersCancelAndEnterOk)
{
    const struct {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Escape, 2}, {Qt::Key_Return, 1}, {Qt::Key_Enter, 1}};
    for (const auto& c : cases) {
        const int result = run(QStringLiteral("T"), QStringLiteral("M"), QString(), [&] {
            QTest::keyClick(form.skin()->image(), Qt::Key_Space);  // other keys do nothing
            EXPECT_TRUE(form.isRunning());
            QTest::keyClick(form.skin()->image(), c.key);
        });
        EXPECT_EQ(result, c.result) << c.key;
    }
}

TEST_F(MessageWindow, ClosingTheWindowIsACancel)
{
    EXPECT_EQ(run(QStringLiteral("T"), QString(), QString(), [&] { form.close(); }), 2);
}

// Called directly and not through run(), because no answer is needed: the call has to come back
// with 2 by itself. A modalDepth of 0 means that no open notification was left without its close.
TEST_F(MessageWindow, AMissingSkinAnswersCancelWithoutShowing)
{
    EXPECT_EQ(form.ShowMessageWindow(QStringLiteral("no_such_skin.ini"), QStringLiteral("M"),
                                     QStringLiteral("T"), QString()), 2);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(modalDepth, 0);
}

// The program's own message skins: the longest question (the reset) and the no-mouse notice fit
// in English and German, every caption of the window.
TEST(MessageWindowSkins, EveryCaptionFitsInEnglishAndGerman)
{
    const QString skins = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")) + QStringLiteral("/bin/skins/");
    for (const TextLanguage language : {TextLanguage::English, TextLanguage::German}) {
        const auto text = [language](int index) {
            return QString::fromStdU16String(Text(&GetTextTable(language), index));
        };
        struct Case {
            const char* skin;
            int title, message, message2;
        };
        for (const Case& c : {Case{"skin_message.ini", 90, 138, 139}, Case{"skin_message_hint.ini", 136, 310, 311},
                              Case{"skin_message_hint.ini", 136, 312, 311}}) {
            TFormHint form;
            form.setServices({skins, text, {}, [] { return QRect(100, 100, 960, 720); }, {}});
            QStringList cut;
            QObject::connect(&form, &TFormHint::messageShown, &form, [&] {
                for (const auto& item : form.skin()->items())
                    if (item->truncated)
                        cut << item->name + QStringLiteral(": ") + item->text;
                form.skin()->FireItem(QStringLiteral("Ok"));
            }, Qt::SingleShotConnection);
            form.ShowMessageWindow(QLatin1String(c.skin), text(c.message), text(c.title), text(c.message2));
            EXPECT_TRUE(cut.isEmpty()) << c.skin << " " << int(language) << ": " << cut.join(QStringLiteral(" | ")).toStdString();
        }
    }
}
