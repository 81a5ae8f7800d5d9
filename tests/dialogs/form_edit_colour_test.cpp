// The colour chooser on the default skin: user colours from and to their file, Ctrl+click versus a
// plain click on a user colour, typed values, the preview of every change and of the caller's
// record on cancel, the answers and the modal count.
#include "colour_chooser_rig.h"

#include "platform/ui/center_edit.h"
#include "platform/ui/colour_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {

// A real click on an item, through the window system, as a user gives it.
void click(ColourChooserRig& rig, const char* name, Qt::KeyboardModifiers modifiers = {})
{
    // The skin takes clicks only in the active window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&rig.form));
    // Fetched after the wait, because a widget has a window handle only once its native window
    // exists.
    QWindow* window = rig.form.windowHandle();
    const QPoint at = rig.centreOf(name);
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, modifiers, at);
}

// A line of the colour file as it is written: "ColorA=0000FF" and CRLF.
QByteArray fileLine(char letter, std::int32_t colour)
{
    // Pads with zeros to six digits: 0x007FFF becomes "7fff", then "7FFF", then "007FFF". Red is
    // the low byte of a colour, so plain red is written as 0000FF.
    return QByteArray("Color") + letter + '=' + QByteArray::number(colour, 16).toUpper().rightJustified(6, '0') + "\r\n";
}

// Replaces the whole text of an edit by key presses, so the edit's own handling of typed input
// runs.
void typeInto(CenterEdit* edit, const QString& text)
{
    // A user clicks into the edit first: the window is active and the edit has the focus.
    edit->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(edit->window()));
    edit->setFocus(Qt::OtherFocusReason);
    // With everything selected, the first key replaces the old text. An empty text has no keys to
    // send, so Backspace deletes the selection instead.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

}  // namespace

// Each file text is run twice, once per answer: both runs must read the same slots, and only the
// OK run may change the file.
TEST(ColourChooser, ReadsTheUserColoursAndWritesThemOnlyOnOk)
{
    // The third row shows that the key's letter case counts and that FFFFFFFF is not taken as a
    // colour, so both slots keep their defaults. The pressed slot is the first one holding the
    // record's green: normally slot 4, whose default is green, but slot 1 in the second row, where
    // the file puts green there too.
    const struct Case {
        const char* file;
        std::int32_t slot1, slot2;
        int pressed;  // the slot holding the record's colour 0x00FF00
    } cases[] = {
        // Line 1 has the key of slot B: slot A keeps its default red, B its default orange.
        {"ColorB=00FF00\r\n", 0x0000FF, 0x007FFF, 4},
        {"ColorA=00FF00\r\nColorB=123456\r\n", 0x00FF00, 0x123456, 1},
        {"colora=00FF00\r\nColorB=FFFFFFFF\r\n", 0x0000FF, 0x007FFF, 4},
        {"", 0x0000FF, 0x007FFF, 4},
    };
    for (const Case& c : cases) {
        for (const int answer : {TFormEdit::kResultOk, TFormEdit::kResultCancel}) {
            ColourChooserRig rig;
            rig.writeColourFile(c.file);
            ColorChoiceRecord record = CustomColourRecord(0x00FF00);
            // Filled in while the chooser is open, since its skin is gone once run has returned,
            // and compared afterwards.
            int slot1 = 0, slot2 = 0, pressed = -1;
            const int result = rig.run(record, [&] {
                slot1 = rig.form.userColour(1);
                slot2 = rig.form.userColour(2);
                pressed = rig.form.pressedUserSlot();
                // The slot's value and the colour painted on its button are stored separately and
                // have to agree.
                EXPECT_EQ(rig.item("UserDef1")->color, std::uint32_t(slot1));
                rig.skin()->FireItem(answer == TFormEdit::kResultOk ? QStringLiteral("Ok") : QStringLiteral("Cancel"));
            });
            EXPECT_EQ(result, answer);
            EXPECT_EQ(slot1, c.slot1) << c.file;
            EXPECT_EQ(slot2, c.slot2) << c.file;
            EXPECT_EQ(pressed, c.pressed) << c.file;
            const QByteArray after = rig.colourFileText();
            if (answer == TFormEdit::kResultCancel) {
                EXPECT_EQ(after, QByteArray(c.file)) << "a cancel leaves the file alone";
            } else {
                // The file is rewritten from the slots and not patched: in the first row
                // ColorB=00FF00 was not accepted, so the saved line is ColorB=007FFF.
                EXPECT_TRUE(after.startsWith(fileLine('A', c.slot1) + fileLine('B', c.slot2))) << after.toStdString();
                // All sixteen lines are written, however few the file had before.
                EXPECT_EQ(after.count("\r\n"), 16);
            }
        }
    }
}

TEST(ColourChooser, CtrlClickStoresTheColourAPlainClickLoadsIt)
{
    // The record starts with 0x123456 and slot 3 with its default 0x00FFFF. Ctrl+click copies the
    // record's colour into the slot, and a plain click copies the slot's colour into the record,
    // so both values end up equal but in opposite ways.
    const struct Case {
        Qt::KeyboardModifiers modifiers;
        std::int32_t slot3After;
        std::uint32_t colourAfter;
        bool previewed;
    } cases[] = {
        {Qt::ControlModifier, 0x123456, 0x123456, false},
        {Qt::NoModifier, 0x00FFFF, 0x00FFFF, true},
    };
    for (const Case& c : cases) {
        ColourChooserRig rig;
        ColorChoiceRecord record = CustomColourRecord(0x123456);
        std::size_t previewsBefore = 0;
        int pressed = -1;
        std::int32_t slot3 = 0;
        std::uint32_t colour = 0, shown = 0;
        const int result = rig.run(record, [&] {
            // Opening the chooser already previews the record, so only the growth from here on
            // belongs to the click.
            previewsBefore = rig.model.previews.size();
            click(rig, "UserDef3", c.modifiers);
            slot3 = rig.form.userColour(3);
            colour = rig.form.colourChoice().color.get();
            shown = rig.item("current color")->color;
            pressed = rig.form.pressedUserSlot();
            rig.skin()->FireItem(QStringLiteral("Ok"));
        });
        ASSERT_EQ(result, TFormEdit::kResultOk);
        EXPECT_EQ(slot3, c.slot3After);
        EXPECT_EQ(colour, c.colourAfter);
        EXPECT_EQ(shown, c.colourAfter);
        EXPECT_EQ(record.color.get(), c.colourAfter);
        // 0 means that no slot is pressed. Storing with Ctrl leaves it so, although slot 3 now
        // holds the current colour.
        EXPECT_EQ(pressed, c.previewed ? 3 : 0);
        EXPECT_EQ(rig.model.previews.size() - previewsBefore, c.previewed ? 1u : 0u);
        // Letter C is the line of slot 3. It is in the file because the chooser was closed with
        // OK.
        EXPECT_TRUE(rig.colourFileText().contains(fileLine('C', c.slot3After)));
    }
}

TEST(ColourChooser, RedEditKeepsItsValueInRange)
{
    // The record 0x002080 has red 0x80 and green 0x20. Typing 300 is cut to 255 and gives
    // 0x0020FF, an emptied edit counts as 0 and gives 0x002000, and 17 is 0x11 and gives 0x002011.
    // Green stays 0x20 throughout.
    const struct Case {
        const char* typed;
        const char* shown;
        std::uint32_t colour;
    } cases[] = {{"300", "255", 0x0020FF}, {"", "0", 0x002000}, {"17", "17", 0x002011}};
    for (const Case& c : cases) {
        ColourChooserRig rig;
        ColorChoiceRecord record = CustomColourRecord(0x002080);
        QString shown;
        std::uint32_t colour = 0;
        int track = -1, box = -1;
        std::size_t previews = 0;
        rig.run(record, [&] {
            CenterEdit* red = rig.form.colourPanel()->red;
            const std::size_t before = rig.model.previews.size();
            typeInto(red, QString::fromLatin1(c.typed));
            shown = red->text();
            colour = rig.form.colourChoice().color.get();
            // The red value is shown in three places: the edit, the track bar and the caption's
            // number box. A typed value has to reach the other two.
            track = rig.item("red")->trackPos;
            box = rig.item("red_caption")->udValue;
            previews = rig.model.previews.size() - before;
            rig.skin()->FireItem(QStringLiteral("Cancel"));
        });
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(colour, c.colour) << c.typed;
        // The mask takes the red byte out of the expected colour, for example 0xFF from 0x0020FF.
        EXPECT_EQ(track, int(c.colour & 0xFF));
        EXPECT_EQ(box, int(c.colour & 0xFF));
        // A lower bound, because the text is typed key by key and may be previewed more than once.
        EXPECT_GE(previews, 1u) << "a typed value is previewed";
    }
}

// Changes the colour in four different ways, then leaves without OK: the model has to end up
// showing what it showed before.
TEST(ColourChooser, CancelPreviewsTheCallersRecordOnceMore)
{
    // Two skin items and the window's own close have to behave alike.
    for (const char* answer : {"Cancel", "Exit", "close"}) {
        ColourChooserRig rig;
        // Tag 42 differs from the helper's default of 7. The records are compared byte by byte, so
        // a restored preview that lost the caller's tag would be noticed.
        const ColorChoiceRecord original = CustomColourRecord(0x102030, 42);
        ColorChoiceRecord record = original;
        std::size_t changes = 0;
        const int result = rig.run(record, [&] {
            // Taken after the preview made at opening, so changes counts only the edits below.
            const std::size_t opened = rig.model.previews.size();
            click(rig, "UserDef5");                       // blue
            // Moving the bar and firing its item are separate steps; the chooser takes over the
            // new position on the second.
            rig.skin()->SetTrackPos(QStringLiteral("green"), 99);
            rig.skin()->FireItem(QStringLiteral("green"));  // blue with green 99
            typeInto(rig.form.colourPanel()->red, QStringLiteral("200"));
            rig.form.colourPanel()->panel->setColour(0x00FF00);
            changes = rig.model.previews.size() - opened;
            if (QByteArray(answer) == "close")
                rig.form.close();
            else
                rig.skin()->FireItem(QString::fromLatin1(answer));
        });
        EXPECT_EQ(result, TFormEdit::kResultCancel) << answer;
        EXPECT_GE(changes, 3u) << "every change is previewed";
        ASSERT_FALSE(rig.model.previews.empty());
        EXPECT_TRUE(SameRecord(rig.model.previews.back(), original)) << answer;
        // Counts the previews that equal the original. Exactly two also means that none of the
        // edits in between previewed the unchanged record.
        const auto same = std::count_if(rig.model.previews.begin(), rig.model.previews.end(),
                                        [&](const ColorChoiceRecord& r) { return SameRecord(r, original); });
        EXPECT_EQ(same, 2) << "once at opening and once on " << answer;
        EXPECT_TRUE(SameRecord(record, original)) << "the caller's record is untouched";
        // The modal count was raised once while the window was open and is back at zero after it,
        // so the main window is not left blocked.
        EXPECT_EQ(rig.depthWhileShown, 1);
        EXPECT_EQ(rig.modalDepth, 0);
        EXPECT_EQ(rig.form.skin(), nullptr);
        EXPECT_EQ(rig.controls.colourPanelCount(), 0) << "the controls go with the window";
        EXPECT_EQ(rig.controls.timerCount(), 0);
    }
}

// A pick in the colour field is not previewed at once but when a short timer runs out. The test
// follows the timer from idle to running and back to idle.
TEST(ColourChooser, TypedValuesAndTheFieldArePreviewedAfterThePanelTimer)
{
    ColourChooserRig rig;
    ColorChoiceRecord record = CustomColourRecord(0x000000);
    bool timerRan = false;
    std::uint32_t previewed = 0;
    rig.run(record, [&] {
        QTimer* timer = rig.form.lightSyncTimer();
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), 100);
        // Opening the chooser does not start the timer, so the running state seen below comes from
        // the pick.
        EXPECT_FALSE(timer->isActive());
        rig.form.colourPanel()->panel->setColour(0x3366CC);
        // A pick in the field (its signal) in custom mode restarts the timer.
        emit rig.form.colourPanel()->panel->colourChanged(0x3366CC);
        EXPECT_TRUE(timer->isActive());
        // Counted after the signal, so a preview made directly by its handler would already be
        // included and the wait below sees only a later one.
        const std::size_t before = rig.model.previews.size();
        // Runs the event loop so that the timer can fire. It returns as soon as a preview arrives,
        // and the limit of 1000 ms is ten times the timer's interval.
        timerRan = QTest::qWaitFor([&] { return rig.model.previews.size() > before; }, 1000);
        EXPECT_FALSE(timer->isActive()) << "it fires once";
        previewed = rig.model.previews.back().color.get();
        rig.skin()->FireItem(QStringLiteral("Ok"));
    });
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(previewed, 0x3366CCu);
    EXPECT_EQ(record.color.get(), 0x3366CCu);
}

TEST(ColourChooser, ExtraSlotStandsForNoColour)
{
    ColourChooserRig rig;
    ColorChoiceRecord record = CustomColourRecord(0x0000FF);
    // With this mode on, slot 9 is offered as "no colour", and extraSlotChosen makes it the
    // selected one at opening. The red in the record is then not shown, although it is still
    // there.
    record.extraSlotMode = 1;
    record.extraSlotChosen = 1;
    // A snapshot of what the window shows, taken once at opening and once after a real colour was
    // picked, so that both states can be compared after the chooser has closed.
    struct Seen {
        std::uint32_t current;
        bool panelEnabled, appendEnabled;
        int pressed;
    } opened{}, afterRed{};
    rig.run(record, [&] {
        auto look = [&] {
            return Seen{rig.item("current color")->color, rig.form.colourPanel()->panel->isEnabled(),
                        rig.item("AppendToUser")->enabled, rig.form.pressedUserSlot()};
        };
        opened = look();
        EXPECT_EQ(rig.item("UserDef9")->color, kColorNone);
        click(rig, "UserDef9", Qt::ControlModifier);  // refused: the slot holds no colour
        // The slot's stored value is still 0, whereas its button is painted with kColorNone.
        EXPECT_EQ(rig.form.userColour(9), 0);
        click(rig, "UserDef1");
        afterRed = look();
        rig.skin()->FireItem(QStringLiteral("Ok"));
    });
    EXPECT_EQ(opened.current, kColorNone);
    EXPECT_FALSE(opened.panelEnabled);
    // With no colour selected there is nothing to edit or store, so both the colour field and the
    // append button are off.
    EXPECT_FALSE(opened.appendEnabled);
    EXPECT_EQ(opened.pressed, 9);
    EXPECT_EQ(afterRed.current, 0x0000FFu);
    EXPECT_TRUE(afterRed.panelEnabled);
    EXPECT_TRUE(afterRed.appendEnabled);
    EXPECT_EQ(afterRed.pressed, 1);
    // Picking red cleared the flag, and OK carried that back to the caller's record.
    EXPECT_EQ(record.extraSlotChosen, 0);
}

TEST(ColourChooser, AppendToUserStoresIntoThePressedSlot)
{
    // Red is the default of slot 1, so that slot is pressed at opening and receives 0x000080, the
    // colour set with the bars. 0x445566 is in no slot, so the button is disabled and the click on
    // it leaves slot 1 red.
    const struct Case {
        std::uint32_t colour;
        bool enabled;  // a slot holds the colour (the file never yields an empty slot)
        std::int32_t slot1After;
    } cases[] = {{0x0000FF, true, 0x000080}, {0x445566, false, 0x0000FF}};
    for (const Case& c : cases) {
        ColourChooserRig rig;
        ColorChoiceRecord record = CustomColourRecord(c.colour);
        bool enabled = false;
        std::size_t previews = 0;
        rig.run(record, [&] {
            enabled = rig.item("AppendToUser")->enabled;
            // The bars are taken one after another, so the colour passes through mixed values
            // before it ends at red 0x80, green 0, blue 0.
            for (const auto& [bar, value] : {std::pair{"red", 0x80}, std::pair{"green", 0}, std::pair{"blue", 0}}) {
                rig.skin()->SetTrackPos(QString::fromLatin1(bar), value);
                rig.skin()->FireItem(QString::fromLatin1(bar));  // takes the bar's value
            }
            // Taken after the bars have made their own previews. Storing into a slot does not
            // change the current colour, so nothing may be added.
            const std::size_t before = rig.model.previews.size();
            click(rig, "AppendToUser");
            previews = rig.model.previews.size() - before;
            EXPECT_EQ(rig.item("UserDef1")->color, std::uint32_t(rig.form.userColour(1)));
            rig.skin()->FireItem(QStringLiteral("Ok"));
        });
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(previews, 0u);
        EXPECT_TRUE(rig.colourFileText().startsWith(fileLine('A', c.slot1After)));
    }
}

TEST(ColourChooser, ModelPagesChooseThroughTheFactories)
{
    // Each round starts from red. Picking UserDef1, which is red as well, has to answer "not
    // changed" even though the chooser was closed with OK.
    const struct Case {
        const char* clicked;
        bool changed;
        std::uint32_t colour;
    } cases[] = {{"UserDef4", true, 0x00FF00}, {"UserDef1", false, 0x0000FF}, {"[0][4]", true, 0x00FF00}};
    // One window for all: it takes clicks again each time it opens.
    ColourChooserRig rig;
    // Connects the factories to this window, so that ChooseColour opens the real chooser on the
    // recording model, with the scratch folder for its colour file.
    rig.controls.setColourChooser(
        [&](const QString& skinFile, ColorChoiceRecord& record, const QString& colourFile) {
            return rig.form.OpenColorChooser(&rig.model, skinFile, record, colourFile);
        },
        rig.dir.path() + QLatin1Char('/'));
    for (const Case& c : cases) {
        // Cleared so that front() below is the first preview of this opening and not of an earlier
        // round.
        rig.model.previews.clear();
        // The window is shared by all rounds, so the connection has to end after one use. A
        // lasting one would replay the clicks of earlier rounds in later ones.
        QObject::connect(&rig.form, &TFormEdit::editorShown, &rig.form, [&] {
            click(rig, "standard color");
            click(rig, c.clicked);
            rig.skin()->FireItem(QStringLiteral("Ok"));
        }, Qt::SingleShotConnection);
        std::uint32_t colour = 0x0000FF;
        EXPECT_EQ(rig.controls.ChooseColour(colour, 3, nullptr), c.changed) << c.clicked;
        EXPECT_EQ(colour, c.colour) << c.clicked;
        ASSERT_FALSE(rig.model.previews.empty());
        // The 3 given to ChooseColour has to arrive in the record as its caller tag.
        EXPECT_EQ(rig.model.previews.front().callerTag.get(), 3);
    }
}

TEST(ColourChooser, EffectSettingsAreEditedAndPreviewed)
{
    // Fields not set here are zero, so direction and brightness start at 0. Speed starts at 4
    // within 1 to 10, and play time at 10 within 5 to 60, so the values expected below differ from
    // the starting ones, except for the first direction case.
    ColorChoiceRecord offered = CustomColourRecord(0x0000FF);
    offered.speedEnabled = 1;
    offered.speedMin.set(1);
    offered.speedMax.set(10);
    offered.speed.set(4);
    offered.brightnessEnabled = 1;
    offered.brightnessMax.set(3);
    offered.directionShown = 1;
    offered.playTimeEnabled = 1;
    offered.playTimeMin.set(5);
    offered.playTimeMax.set(60);
    offered.playTime.set(10);
    // Direction starts at 0, which is also what Right means when horizontal, so the first case
    // goes Right, Left, Right to make a real change back to 0. When vertical, Right gives 1. A
    // play time of 99 is cut to the maximum 60, and an emptied edit falls back to the minimum 5.
    const struct Case {
        const char* what;
        bool vertical;
        std::function<void(ColourChooserRig&)> act;
        std::function<bool(const ColorChoiceRecord&)> holds;
    } cases[] = {
        {"Right, horizontal", false, [](ColourChooserRig& r) { click(r, "Direction Right"); click(r, "Direction Left"); click(r, "Direction Right"); },
         [](const ColorChoiceRecord& c) { return c.direction == 0; }},
        {"Left, horizontal", false, [](ColourChooserRig& r) { click(r, "Direction Left"); },
         [](const ColorChoiceRecord& c) { return c.direction == 1; }},
        {"Right, vertical", true, [](ColourChooserRig& r) { click(r, "Direction Right"); },
         [](const ColorChoiceRecord& c) { return c.direction == 1; }},
        {"speed", false, [](ColourChooserRig& r) { r.skin()->SetTrackPos(QStringLiteral("Light Speed TrackBar"), 9); r.skin()->FireItem(QStringLiteral("Light Speed TrackBar")); },
         [](const ColorChoiceRecord& c) { return c.speed.get() == 9; }},
        {"brightness", false, [](ColourChooserRig& r) { r.skin()->SetTrackPos(QStringLiteral("Light Bright TrackBar"), 3); r.skin()->FireItem(QStringLiteral("Light Bright TrackBar")); },
         [](const ColorChoiceRecord& c) { return c.brightness.get() == 3; }},
        {"play time typed above its range", false, [](ColourChooserRig& r) { typeInto(r.form.playTimeEdit(), QStringLiteral("99")); },
         [](const ColorChoiceRecord& c) { return c.playTime.get() == 60; }},
        {"play time emptied", false, [](ColourChooserRig& r) { typeInto(r.form.playTimeEdit(), QString()); },
         [](const ColorChoiceRecord& c) { return c.playTime.get() == 5; }},
    };
    for (const Case& c : cases) {
        ColourChooserRig rig;
        ColorChoiceRecord record = offered;
        record.directionVertical = c.vertical ? 1 : 0;
        std::size_t previews = 0;
        ASSERT_EQ(rig.run(record, [&] {
            // The preview made at opening is already in the list, so the difference taken after
            // act counts the edit alone.
            const std::size_t before = rig.model.previews.size();
            c.act(rig);
            previews = rig.model.previews.size() - before;
            // Checked while the chooser is still open, so the value must have reached the model
            // before OK is given.
            EXPECT_TRUE(c.holds(rig.model.previews.back())) << c.what << ": the change is previewed";
            rig.skin()->FireItem(QStringLiteral("Ok"));
        }), TFormEdit::kResultOk);
        EXPECT_GE(previews, 1u) << c.what;
        // The same condition is tested again on the caller's record, which OK has to fill with the
        // edited settings.
        EXPECT_TRUE(c.holds(record)) << c.what;
    }
}

TEST(ColourChooser, WithoutItsSkinTheChooserAnswersCancelAtOnceAndSaysWhichFile)
{
    // Its skin missing, or there and damaged (a Normal picture that is not there).
    QTemporaryDir skins;
    QFile damaged(skins.filePath(QStringLiteral("skin_color_choice.ini")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("[SCREEN]\nNormal=gone.bmp\n[BUTTONPOS]\nOk=Ok, 1,1,5,5\n");
    damaged.close();
    const QString folder = skins.path() + QLatin1Char('/');
    const struct {
        QString skinsFolder, skinFile, why;
    } cases[] = {
        {QString(), QStringLiteral("missing.ini"), QStringLiteral("missing.ini: not found")},
        {folder, QStringLiteral("skin_color_choice.ini"),
         folder + QStringLiteral("gone.bmp: the Normal picture of ") + folder
             + QStringLiteral("skin_color_choice.ini cannot be loaded")},
    };
    static QStringList warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skinFile.toStdString());
        warnings.clear();
        ColourChooserRig rig(TextLanguage::English, c.skinsFolder);
        ColorChoiceRecord record = CustomColourRecord(0x0000FF);
        const ColorChoiceRecord original = record;
        bool shown = false;
        QObject::connect(&rig.form, &TFormEdit::editorShown, &rig.form, [&] { shown = true; });
        EXPECT_EQ(rig.form.OpenColorChooser(&rig.model, c.skinFile, record, rig.colourFile),
                  TFormEdit::kResultCancel);
        EXPECT_FALSE(shown);
        EXPECT_FALSE(rig.form.isVisible());
        EXPECT_TRUE(rig.model.previews.empty());
        EXPECT_EQ(rig.modalDepth, 0);
        EXPECT_TRUE(SameRecord(record, original));
        EXPECT_FALSE(QFile::exists(rig.colourFile));
        // Which file, and what is wrong with it.
        ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
        EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("skin cannot be loaded: ")));
        EXPECT_TRUE(warnings[0].endsWith(c.why)) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("the editor window does not open: it cannot be built from ")));
        EXPECT_TRUE(warnings[1].endsWith(QLatin1Char('/') + c.skinFile)) << warnings[1].toStdString();
    }
    qInstallMessageHandler(previous);
}

// Every caption of the chooser fits, in English and German; Esc is its Cancel (the record comes
// back as it went in).
TEST(ColourChooser, EveryCaptionFitsAndEscCancels)
{
    for (const TextLanguage language : {TextLanguage::English, TextLanguage::German}) {
        ColourChooserRig rig(language);
        ColorChoiceRecord record = CustomColourRecord(0x0000FF);
        const ColorChoiceRecord before = record;
        QStringList cut;
        bool escIgnored = false;
        const int result = rig.run(record, [&] {
            for (const auto& item : rig.skin()->items())
                if (item->visible && item->truncated)
                    cut << item->name + QStringLiteral(": ") + item->text;
            QTest::keyClick(rig.skin()->image(), Qt::Key_Escape);
            // Should Esc be ignored, the window is closed after a while, and the test fails.
            QTimer::singleShot(2000, &rig.form, [&] {
                if (rig.form.isVisible() && rig.skin()) {
                    escIgnored = true;
                    rig.skin()->FireItem(QStringLiteral("Cancel"));
                }
            });
        });
        EXPECT_FALSE(escIgnored);
        EXPECT_TRUE(cut.isEmpty()) << int(language) << ": " << cut.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(result, TFormEdit::kResultCancel);
        EXPECT_TRUE(SameRecord(record, before));
    }
}

// The profile manager on the same window: every caption fits in English and German with the
// default names, and Esc is its Cancel (the caller's block is left as it was).
TEST(ProfileManager, EveryCaptionFitsAndEscCancels)
{
    for (const TextLanguage language : {TextLanguage::English, TextLanguage::German}) {
        ColourChooserRig rig(language);
        ProfileBindingBlock block{};
        for (int i = 0; i < 5; ++i)
            block.profileNames[std::size_t(i)].setText(u"PROFILE" + std::u16string(1, char16_t(u'1' + i)));
        const ProfileBindingBlock before = block;
        QStringList cut;
        bool shown = false;
        QObject::connect(&rig.form, &TFormEdit::editorShown, &rig.form, [&] {
            shown = true;
            for (const auto& item : rig.skin()->items())
                if (item->visible && item->truncated)
                    cut << item->name + QStringLiteral(": ") + item->text;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : rig.skin()->image(),
                            Qt::Key_Escape);
            QTimer::singleShot(2000, &rig.form, [&] {
                if (rig.form.isVisible() && rig.skin())
                    rig.skin()->FireItem(QStringLiteral("Cancel"));
            });
        }, Qt::SingleShotConnection);
        QElapsedTimer timer;
        timer.start();
        const int result = rig.form.RunProfileManagerDialog(QStringLiteral("skin_profile_manager.ini"), &block,
                                                            QRect(), {});
        ASSERT_TRUE(shown);
        EXPECT_LT(timer.elapsed(), 1500) << "Esc did not close the window";
        EXPECT_TRUE(cut.isEmpty()) << int(language) << ": " << cut.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(result, TFormEdit::kResultCancel);
        EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
    }
}
