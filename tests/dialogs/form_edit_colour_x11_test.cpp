// The colour chooser on a private X display, used with the real pointer (xdotool): a basic
// colour and a user colour picked with clicks come back on Ok, a Ctrl+click stores the colour
// into a user slot, and the window opens again after it was closed. Saves a screenshot of the
// chooser in English and in German to <build>/colour-chooser/.
#include "colour_chooser_rig.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

QString outputFolder()
{
    const QString folder = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")) + QStringLiteral("/colour-chooser/");
    QDir().mkpath(folder);
    return folder;
}

// One pointer step: an item to click, with Ctrl held or not.
struct Step {
    const char* item;
    bool ctrl = false;
};

// Runs the chooser on record, saves a screenshot once it is shown, then clicks the steps with
// xdotool while the window waits for the user. The chooser's result.
int clickThrough(ColourChooserRig& rig, ColorChoiceRecord& record, const QString& shot, std::vector<Step> steps)
{
    auto* xdotool = new QProcess(&rig.form);
    QObject::connect(&rig.form, &TFormEdit::editorShown, &rig.form, [&rig, shot, steps, xdotool] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&rig.form));
        EXPECT_TRUE(QTest::qWaitForWindowActive(&rig.form));
        QTest::qWait(200);  // let the window draw
        const QRect frame = rig.form.frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(outputFolder() + shot + QStringLiteral(".png"));
        QStringList args;
        for (const Step& step : steps) {
            const QPoint at = rig.form.mapToGlobal(rig.centreOf(step.item));
            args << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y())
                 << QStringLiteral("sleep") << QStringLiteral("0.1");
            if (step.ctrl)
                args << QStringLiteral("keydown") << QStringLiteral("ctrl");
            args << QStringLiteral("click") << QStringLiteral("1");
            if (step.ctrl)
                args << QStringLiteral("keyup") << QStringLiteral("ctrl");
            args << QStringLiteral("sleep") << QStringLiteral("0.2");
        }
        // The window runs its own loop meanwhile: the clicks arrive as they would from a user.
        xdotool->start(QStringLiteral("xdotool"), args);
    }, Qt::SingleShotConnection);
    // A safety net: a chooser that never sees its Ok is closed (a cancel) after a while.
    QTimer::singleShot(15000, &rig.form, [&rig] { rig.form.close(); });
    const int result = rig.run(record, [] {});
    xdotool->waitForFinished(5000);
    EXPECT_EQ(xdotool->exitCode(), 0) << xdotool->readAllStandardError().toStdString();
    return result;
}

}  // namespace

TEST(ColourChooserOnX11, PointerClicksPickAColourAndOkReturnsIt)
{
    ColourChooserRig rig;
    ColorChoiceRecord record = CustomColourRecord(0x0000FF);
    // The basic colour in row 0, column 6 is blue.
    const int result = clickThrough(rig, record, QStringLiteral("english"),
                                    {{"standard color"}, {"[0][6]"}, {"Ok"}});
    EXPECT_EQ(result, TFormEdit::kResultOk);
    EXPECT_EQ(record.color.get(), 0xFF0000u);
    EXPECT_EQ(record.customMode, 0);
    EXPECT_EQ(record.swatchIndex, 6);
    EXPECT_EQ(rig.modalDepth, 0);

    // The same window again: Ctrl+click stores the current colour (red) into slot 9, a plain click
    // on slot 4 loads green.
    ColorChoiceRecord again = CustomColourRecord(0x0000FF);
    const int second = clickThrough(rig, again, QStringLiteral("reopened"),
                                    {{"UserDef9", true}, {"UserDef4"}, {"Ok"}});
    EXPECT_EQ(second, TFormEdit::kResultOk);
    EXPECT_EQ(again.color.get(), 0x00FF00u);
    EXPECT_TRUE(rig.colourFileText().contains("ColorI=0000FF\r\n")) << rig.colourFileText().toStdString();
}

TEST(ColourChooserOnX11, GermanCaptionsAndCancel)
{
    ColourChooserRig rig(TextLanguage::German);
    ColorChoiceRecord record = CustomColourRecord(0x2080FF);
    // Every effect setting offered, so that all captions show.
    record.speedEnabled = 1;
    record.speedMax.set(10);
    record.speed.set(4);
    record.brightnessEnabled = 1;
    record.brightnessMax.set(3);
    record.brightness.set(2);
    record.directionShown = 1;
    record.directionVertical = 1;  // the up/down form of the direction buttons
    record.playTimeEnabled = 1;
    record.playTimeMin.set(1);
    record.playTimeMax.set(60);
    record.playTime.set(10);
    const ColorChoiceRecord original = record;
    const int result = clickThrough(rig, record, QStringLiteral("german"), {{"UserDef2"}, {"Cancel"}});
    EXPECT_EQ(result, TFormEdit::kResultCancel);
    EXPECT_TRUE(SameRecord(record, original));
    ASSERT_FALSE(rig.model.previews.empty());
    EXPECT_TRUE(SameRecord(rig.model.previews.back(), original));
}
