// The macro manager's event list of 125 events scrolled with the real pointer (xdotool) on its
// skinned bar, on a private X display: arrow clicks, a track click, a held arrow and a thumb drag.
// Saves screenshots of the manager with its long lists and their bars to <build>/macro-scroll/.
#include "form_setup_rig.h"
#include "platform/ui/skin_scroll_bar.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QTest>

namespace {

QString outputFolder()
{
    const QString folder = QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")) + QStringLiteral("/macro-scroll/");
    QDir().mkpath(folder);
    return folder;
}

// Runs xdotool with args and waits for it while the window goes on taking events.
bool xdotool(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return false;
    QTest::qWait(100);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList moveTo(QPoint global)
{
    return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

// The whole screen: the window as the X server shows it.
void screenshot(const QString& name)
{
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), outputFolder() + name + QStringLiteral(".png")});
}

MacroRecord longMacro()
{
    MacroRecord r = RecordOfKind(kKindMacro);
    r.setName(u"Long");
    r.recordFlags = 0x05;
    const MacroEvent words[] = {0x0004, 0xC064, 0x4004, 0x2001, 0x6001};
    for (std::size_t i = 0; i < ActionBlock::kMaxEvents; ++i)
        r.action.setEvent(i, words[i % 5]);
    r.action.eventCount = ActionBlock::kMaxEvents;
    return r;
}

}  // namespace

TEST(MacroScrollBarsOnX11, PointerScrollsTheEventListOnItsSkinnedBar)
{
    SetScrollBarBitmap(QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")) + QStringLiteral("/bin/skins/ScrollBar.bmp"));
    FormSetupRig rig;
    // Enough macros for the name list to scroll too.
    std::vector<std::u16string> names = {u"Long"};
    for (int i = 1; i < 30; ++i)
        names.push_back(u"Macro " + QString::number(i).toStdU16String());
    rig.writeLibrary(names);
    MacroRecord record = longMacro();
    {
        MacroLibrary lib(rig.form.Library().file());
        lib.LoadMacroLibrary();
        ASSERT_EQ(lib.count(), 30);
        lib.record(0).action = record.action;
        ASSERT_TRUE(lib.SaveMacroLibrary());
    }

    rig.run("skin_macro_manager.ini", kModeMacroManager, record, [&] {
        QListWidget* list = rig.form.TntListBoxMacroData;
        auto* bar = qobject_cast<SkinScrollBar*>(list->verticalScrollBar());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(rig.form.rowCount(), 125);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.form));
        QTest::qWait(300);  // let the window draw
        ASSERT_TRUE(bar->isVisible());
        ASSERT_NE(qobject_cast<SkinScrollBar*>(rig.form.TntListBoxMacro->verticalScrollBar()), nullptr);
        EXPECT_TRUE(rig.form.TntListBoxMacro->verticalScrollBar()->isVisible());
        const auto at = [&](int part) { return bar->mapToGlobal(bar->partRects()[part].center()); };
        const auto top = [&] { return list->indexAt(QPoint(1, 1)).row(); };
        const int page = bar->pageStep();
        ASSERT_GT(page, 1);
        screenshot(QStringLiteral("manager-top"));

        // Three clicks on the down arrow, one on the track below the thumb, one on the up arrow.
        ASSERT_TRUE(xdotool(moveTo(at(SkinScrollBar::kLastArrow)) +
                            QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("3"),
                                        QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("1")}));
        EXPECT_EQ(top(), 3);
        ASSERT_TRUE(xdotool(moveTo(at(SkinScrollBar::kTrackAfter)) + QStringList{QStringLiteral("click"), QStringLiteral("1")}));
        EXPECT_EQ(top(), 3 + page);
        ASSERT_TRUE(xdotool(moveTo(at(SkinScrollBar::kFirstArrow)) + QStringList{QStringLiteral("click"), QStringLiteral("1")}));
        EXPECT_EQ(top(), 2 + page);
        // The wheel over the bar: three rows a notch.
        ASSERT_TRUE(xdotool(moveTo(at(SkinScrollBar::kTrackAfter)) + QStringList{QStringLiteral("click"), QStringLiteral("5")}));
        EXPECT_EQ(top(), 5 + page);
        ASSERT_TRUE(xdotool(QStringList{QStringLiteral("click"), QStringLiteral("4")}));
        EXPECT_EQ(top(), 2 + page);

        // The down arrow held for half a second scrolls on by itself, and stops on release.
        const int before = top();
        ASSERT_TRUE(xdotool(moveTo(at(SkinScrollBar::kLastArrow)) +
                            QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                                        QStringLiteral("0.5"), QStringLiteral("mouseup"), QStringLiteral("1")}));
        const int held = top();
        EXPECT_GT(held, before + 3);
        QTest::qWait(200);
        EXPECT_EQ(top(), held);

        // The thumb dragged down by 60 pixels and let go there; then dragged to the very end.
        const QPoint grip = at(SkinScrollBar::kThumb);
        const int travel = bar->height() - 2 * bar->width() - bar->partRects()[SkinScrollBar::kThumb].height();
        const int expected = std::min(bar->maximum(), held + (60 * bar->maximum() + travel / 2) / travel);
        ASSERT_TRUE(xdotool(moveTo(grip) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} +
                            moveTo(grip + QPoint(0, 30)) + moveTo(grip + QPoint(0, 60)) +
                            QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
        EXPECT_NEAR(top(), expected, 1);
        EXPECT_FALSE(bar->isSliderDown());
        const QPoint grip2 = at(SkinScrollBar::kThumb);
        ASSERT_TRUE(xdotool(moveTo(grip2) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} +
                            moveTo(bar->mapToGlobal(QPoint(bar->width() / 2, bar->height() + 10))) +
                            QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
        EXPECT_EQ(top(), 125 - page);

        // Back up a little and rest on the thumb, so that it shows its hot look.
        ASSERT_TRUE(xdotool(moveTo(at(SkinScrollBar::kTrackBefore)) + QStringList{QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(xdotool(moveTo(at(SkinScrollBar::kThumb))));
        EXPECT_EQ(bar->hoveredPart(), SkinScrollBar::kThumb);
        EXPECT_EQ(bar->state(), SkinScrollBar::kHot);
        QTest::qWait(200);
        screenshot(QStringLiteral("manager-scrolled"));
    });
    EXPECT_EQ(rig.shown, 1);
}
