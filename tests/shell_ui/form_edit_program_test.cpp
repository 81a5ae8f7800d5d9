// The program/text editor of the editor window: what it shows, the box, the browser and the
// answers it gives.
#include "dialogs/form_edit.h"
#include "shell_ui_support.h"

#include "formats/lang/text_tables.h"
#include "platform/ui/center_edit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Runs the real editor on a scratch skin and checks its answer: 1 for Ok or Enter, 2 for Cancel,
// Exit, Escape or a skin that cannot be built. The call that opens the editor returns only when it
// is closed, so a test passes its steps to run() as a lambda, and that lambda has to close the
// editor. run() also records the captions and the modal depth while the editor is up, for checks
// afterwards.
QString english(int index)
{
    return QString::fromStdU16String(Text(&GetTextTable(TextLanguage::English), index));
}

// Items are found by name, so the spelling has to match the skin text in SetUp exactly.
const QString kPathItem = QStringLiteral("Gaming path to executeable");

}  // namespace

class ProgramEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        skins.writeSkin(QStringLiteral("skin_lanuch_program.ini"),
                        "Caption Title=Caption Title, 0,0,120,12\n"
                        "Hint Caption=Hint Caption, 0,12,120,10\n"
                        "Profile name=Profile name, 0,22,120,8\n"
                        "Gaming path to executeable=Gaming path to executeable, 0,30,90,14\n"
                        "browser=browser, 92,30,28,14\n"
                        "Hint1 Caption=Hint1 Caption, 0,44,120,10\n"
                        "Ok=Ok, 4,58,40,16\nCancel=Cancel, 50,58,40,16\nExit=Exit, 100,58,16,16\n");
        // The callback adds 1 on opening and takes 1 off on closing, so a depth of 0 afterwards
        // means that the calls were balanced.
        form.setServices({skins.folder(), english, [this](bool open) { modalDepth += open ? 1 : -1; },
                          [] { return QRect(100, 100, 400, 300); }, {}, {}});
    }

    // Runs the editor and, once it is shown, lets `act` work on it.
    int run(const QString& text, std::function<void()> act, TFormEdit::TextCheck check = {})
    {
        // Connected before the call that blocks. The single-shot connection drops itself after one
        // signal; otherwise a second run() in the same test would also replay the earlier lambda,
        // whose captured locals may be gone.
        QObject::connect(&form, &TFormEdit::editorShown, &form, [&, act] {
            ++shown;
            depthWhileShown = modalDepth;
            // Copied now because the skin no longer exists once the editor has closed.
            for (const char* item : {"Caption Title", "Hint Caption", "Hint1 Caption", "Ok", "Cancel", "browser"})
                captions << form.skin()->FindItem(QLatin1String(item))->text;
            act();
        }, Qt::SingleShotConnection);
        return form.EditProgramOrText(QStringLiteral("skin_lanuch_program.ini"), QString(), text,
                                      QStringLiteral("Launch Program"), english(169), english(178),
                                      std::move(check));
    }
    // Fires the item by name, without a mouse event or a position.
    void click(const char* item) { form.skin()->FireItem(QLatin1String(item)); }

    ScratchSkinFolder skins;
    TFormEdit form;
    int modalDepth = 0, depthWhileShown = -1, shown = 0;
    QStringList captions;
};

TEST_F(ProgramEditor, ShowsItsTextsAndAnswers)
{
    const struct {
        const char* item;
        int result;
    } cases[] = {{"Ok", 1}, {"Cancel", 2}, {"Exit", 2}};
    for (const auto& c : cases) {
        // run() appends its captions, so each round starts with an empty list. shown is left to
        // add up to 3 over the rounds.
        captions.clear();
        const int result = run(QStringLiteral("/usr/bin/env"), [&] {
            EXPECT_TRUE(form.PathBox()->isVisible());
            EXPECT_FALSE(form.NameBox()->isVisible()) << "no name in the program editor";
            EXPECT_EQ(form.PathBox()->text(), QStringLiteral("/usr/bin/env"));
            EXPECT_FALSE(form.skin()->FindItem(kPathItem)->visible) << "the box covers its item";
            click("Hint Caption");  // not a button: nothing
            EXPECT_TRUE(form.isRunning());
            click(c.item);
        });
        EXPECT_EQ(result, c.result) << c.item;
        // Closing releases the skin, so every round has to load it anew.
        EXPECT_EQ(form.skin(), nullptr);
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.PathBox()->isVisible());
        EXPECT_EQ(captions, QStringList({QStringLiteral("Launch Program"), english(169), english(178),
                                         QStringLiteral("OK"), QStringLiteral("CANCEL"), QStringLiteral("BROWSE")}));
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(depthWhileShown, 1);
    EXPECT_EQ(modalDepth, 0);
    // The text can still be read after closing, even though the last round ended with Exit.
    EXPECT_EQ(form.PathText(), QStringLiteral("/usr/bin/env"));
}

TEST_F(ProgramEditor, BoxTakesAtMost520CharactersAndKnowsEnterAndEscape)
{
    int result = run(QString(), [&] {
        // Ten keys more than the limit; the box drops them and keeps 520.
        QTest::keyClicks(form.PathBox(), QString(530, QLatin1Char('x')));
        EXPECT_EQ(form.PathBox()->text().size(), 520);
        QTest::keyClick(form.PathBox(), Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(form.PathText(), QString(520, QLatin1Char('x')));

    result = run(QStringLiteral("typed"), [&] { QTest::keyClick(form.PathBox(), Qt::Key_Escape); });
    EXPECT_EQ(result, 2);
}

TEST_F(ProgramEditor, CheckCanRefuseOrRewriteTheText)
{
    int checks = 0;
    const int result = run(QStringLiteral("bad"), [&] {
        // The first Ok has its text refused and the editor stays open; the second passes. That
        // makes the two checks counted below.
        click("Ok");
        EXPECT_TRUE(form.isRunning()) << "a refused text keeps the editor open";
        form.PathBox()->setText(QStringLiteral("good"));
        click("Ok");
    }, [&](QString& text) {
        ++checks;
        if (text == QLatin1String("bad"))
            return false;
        // The check gets the text by reference, so what it writes here is what PathText() returns.
        text = QStringLiteral("/abs/good");
        return true;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(form.PathText(), QStringLiteral("/abs/good"));

    // An empty box is not checked: the caller keeps the key unchanged.
    checks = 0;
    // This check would refuse anything, so an answer of 1 shows that it was not asked.
    EXPECT_EQ(run(QString(), [&] { click("Ok"); }, [&](QString&) { ++checks; return false; }), 1);
    EXPECT_EQ(checks, 0);
}

TEST_F(ProgramEditor, BrowserFillsTheBox)
{
    QString offered;
    // Takes the place of the file dialog, and records the box's text that it is given as the
    // current choice.
    form.setProgramChooser([&](const QString& current) {
        offered = current;
        return QStringLiteral("/opt/tool/run");
    });
    const int result = run(QStringLiteral("/old"), [&] {
        click("browser");
        EXPECT_TRUE(form.isRunning());
        EXPECT_EQ(form.PathBox()->text(), QStringLiteral("/opt/tool/run"));
        click("Ok");
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(offered, QStringLiteral("/old"));
    EXPECT_EQ(form.PathText(), QStringLiteral("/opt/tool/run"));

    // A dialog left without a choice keeps the box.
    form.setProgramChooser([](const QString&) { return QString(); });
    // An empty string from the chooser means that nothing was picked.
    run(QStringLiteral("/kept"), [&] {
        click("browser");
        EXPECT_EQ(form.PathBox()->text(), QStringLiteral("/kept"));
        click("Cancel");
    });
}

TEST_F(ProgramEditor, FileDialogTakesOnlyExecutableFiles)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("tool"));
    const QString document = dir.filePath(QStringLiteral("readme"));
    for (const QString& path : {program, document}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Both files are empty, so the owner's execute permission is what sets them apart.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto choose = [&](const QString& name) {
        // ChooseProgramFile blocks while its dialog is open, so the steps are queued first and run
        // inside the dialog's event loop.
        QTimer::singleShot(50, [&, name] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
                    EXPECT_TRUE(dialog->filter() & QDir::Executable);
                    // As a user types a name into the dialog's name box and confirms it, once the
                    // folder is listed (the listing would set the box to the preselected file).
                    auto* listing = dialog->findChild<QFileSystemModel*>();
                    ASSERT_TRUE(listing);
                    EXPECT_TRUE(QTest::qWaitFor([&] { return listing->rowCount(listing->index(dir.path())) > 0; }));
                    QTest::qWait(50);
                    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    ASSERT_TRUE(nameBox);
                    nameBox->setText(name);
                    // QFileDialog declares accept() as protected, so it is called by name through
                    // the meta-object.
                    QMetaObject::invokeMethod(dialog, "accept");
                    // If accept() does not take the name, the dialog stays open; rejecting it lets
                    // ChooseProgramFile return.
                    if (dialog->isVisible())
                        dialog->reject();
                }
            }
        });
        // The document is the file passed in at the start, so getting program back shows that the
        // typed name replaced it.
        return form.ChooseProgramFile(document);
    };
    EXPECT_EQ(choose(program), program);
    EXPECT_EQ(choose(document), QString());
    EXPECT_EQ(choose(dir.path()), QString()) << "a folder is not a program";
}

TEST_F(ProgramEditor, SkinThatCannotBeBuiltCancels)
{
    // SetUp writes no skin under this name, so the call answers 2 by itself, with no lambda to
    // close the editor.
    EXPECT_EQ(form.EditProgramOrText(QStringLiteral("skin_send_string.ini"), {}, {}, {}, {}, {}), 2);
    EXPECT_EQ(modalDepth, 0);
    EXPECT_EQ(shown, 0);
}

// The program's own editor skin, as "Launch Program" opens it (text 76 is its menu entry): every
// caption fits in English and German, and Esc is the editor's Cancel from its edit box.
TEST(ProgramEditorSkins, EveryCaptionFitsAndEscCancels)
{
    const QString skins = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")) + QStringLiteral("/bin/skins/");
    for (const TextLanguage language : {TextLanguage::English, TextLanguage::German}) {
        const auto text = [language](int index) {
            return QString::fromStdU16String(Text(&GetTextTable(language), index));
        };
        TFormEdit form;
        form.setServices({skins, text, {}, [] { return QRect(100, 100, 960, 720); }, {}, {}});
        QStringList cut;
        bool shown = false;
        QObject::connect(&form, &TFormEdit::editorShown, &form, [&] {
            shown = true;
            for (const auto& item : form.skin()->items())
                if (item->visible && item->truncated)
                    cut << item->name + QStringLiteral(": ") + item->text;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.skin()->image(),
                            Qt::Key_Escape);
            QTimer::singleShot(2000, &form, [&] {
                if (form.isVisible() && form.skin())
                    form.skin()->FireItem(QStringLiteral("Cancel"));
            });
        }, Qt::SingleShotConnection);
        QElapsedTimer timer;
        timer.start();
        const int result = form.EditProgramOrText(QStringLiteral("skin_lanuch_program.ini"), QString(),
                                                  QStringLiteral("/usr/bin/true"), text(76), text(169), text(178), {});
        ASSERT_TRUE(shown);
        EXPECT_LT(timer.elapsed(), 1500) << "Esc did not close the editor";
        EXPECT_TRUE(cut.isEmpty()) << int(language) << ": " << cut.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(result, TFormEdit::kResultCancel);
    }
}
