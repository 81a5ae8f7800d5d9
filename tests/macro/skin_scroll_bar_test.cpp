// Skinned scroll bars on list boxes (offscreen): a list of 125 rows scrolled by wheel, arrow and
// track clicks, held buttons and thumb drags on the bar; the bar following the list's own keyboard
// scrolling; the hot and pressed pictures; the bitmap's rules; and attaching and detaching around
// lists that are destroyed. Last, the macro window's two lists carry the bars.
#include "form_setup_rig.h"
#include "platform/ui/skin_scroll_bar.h"

#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

QString generatedBitmap()
{
    return QString::fromLocal8Bit(std::getenv("QTX_BUILD_DIR")) + QStringLiteral("/bin/skins/ScrollBar.bmp");
}

// A window with a list of rows rows of 20 pixels, 15 rows high, with skinned bars when the
// bitmap allows them.
struct ListWindow {
    explicit ListWindow(int rows = 125)
    {
        window.resize(300, 340);
        list = new QListWidget(&window);
        list->setGeometry(10, 10, 200, 300);
        list->setFrameShape(QFrame::NoFrame);
        list->setUniformItemSizes(true);
        for (int i = 0; i < rows; ++i)
            addRow(QStringLiteral("row %1").arg(i + 1));
        AttachSkinScrollBars(list);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }

    void addRow(const QString& text)
    {
        auto* item = new QListWidgetItem(text, list);
        item->setSizeHint(QSize(100, 20));
    }
    SkinScrollBar* bar() const { return qobject_cast<SkinScrollBar*>(list->verticalScrollBar()); }
    int top() const { return list->indexAt(QPoint(1, 1)).row(); }
    QRect part(int p) const { return bar()->partRects()[p]; }
    QPoint centre(int p) const { return part(p).center(); }

    QWidget window;
    QListWidget* list = nullptr;
};

// Every test leaves no list attached, so the next one reads the bitmap again.
class SkinScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override { SetScrollBarBitmap(generatedBitmap()); }
    void TearDown() override
    {
        EXPECT_EQ(SkinScrollBarListCount(), 0);
        EXPECT_FALSE(ScrollBarBitmapLoaded());
    }
};

void wheel(QWidget* target, int notches)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

}  // namespace

TEST_F(SkinScrollBarTest, WheelArrowAndTrackClicksAndThumbDragScrollTheList)
{
    ListWindow w;
    SkinScrollBar* bar = w.bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const int page = bar->pageStep();
    EXPECT_EQ(page, 15);
    EXPECT_EQ(bar->maximum(), 125 - page);
    // The thumb is as long against the track as the page against all rows.
    const int track = bar->height() - 2 * bar->width();
    EXPECT_NEAR(w.part(SkinScrollBar::kThumb).height(), track * page / 125.0, 1.0);
    EXPECT_EQ(w.part(SkinScrollBar::kThumb).top(), bar->width());

    // Wheel over the bar and over the list.
    wheel(bar, 2);
    EXPECT_EQ(w.top(), 6);
    wheel(w.list->viewport(), -1);
    EXPECT_EQ(w.top(), 3);

    // Arrows: one row each.
    QTest::mouseClick(bar, Qt::LeftButton, {}, w.centre(SkinScrollBar::kLastArrow));
    EXPECT_EQ(w.top(), 4);
    QTest::mouseClick(bar, Qt::LeftButton, {}, w.centre(SkinScrollBar::kFirstArrow));
    QTest::mouseClick(bar, Qt::LeftButton, {}, w.centre(SkinScrollBar::kFirstArrow));
    EXPECT_EQ(w.top(), 2);
    // Track: a page each.
    QTest::mouseClick(bar, Qt::LeftButton, {}, w.centre(SkinScrollBar::kTrackAfter));
    EXPECT_EQ(w.top(), 2 + page);
    QTest::mouseClick(bar, Qt::LeftButton, {}, w.centre(SkinScrollBar::kTrackBefore));
    EXPECT_EQ(w.top(), 2);
    EXPECT_FALSE(bar->repeating()) << "the release ends the repetition";

    // Thumb drag: the rows follow the pointer in proportion; far to the side the list snaps back
    // to where the drag began, and the drag resumes when the pointer comes back.
    const QPoint grip = w.centre(SkinScrollBar::kThumb);
    const int travel = track - w.part(SkinScrollBar::kThumb).height();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    EXPECT_TRUE(bar->isSliderDown());
    QTest::mouseMove(bar, grip + QPoint(0, 40));
    const int dragged = 2 + (40 * bar->maximum() + travel / 2) / travel;
    EXPECT_EQ(w.top(), dragged);
    QTest::mouseMove(bar, grip + QPoint(bar->width() + 130, 40));
    EXPECT_EQ(w.top(), 2);
    QTest::mouseMove(bar, grip + QPoint(bar->width() + 100, 40));
    EXPECT_EQ(w.top(), dragged);
    QTest::mouseMove(bar, grip + QPoint(0, 10000));
    EXPECT_EQ(w.top(), 2) << "far below the bar";
    QTest::mouseMove(bar, QPoint(grip.x(), bar->height() + 20));
    EXPECT_EQ(bar->value(), bar->maximum()) << "dragged past the end stops at the end";
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(grip.x(), bar->height() + 20));
    EXPECT_FALSE(bar->isSliderDown());
    EXPECT_EQ(w.top(), 125 - page);
    EXPECT_EQ(w.part(SkinScrollBar::kThumb).bottom(), bar->height() - bar->width() - 1);
    DetachSkinScrollBars(w.list);
}

TEST_F(SkinScrollBarTest, HeldArrowRepeatsAndHeldTrackStopsUnderThePointer)
{
    ListWindow w;
    SkinScrollBar* bar = w.bar();
    ASSERT_NE(bar, nullptr);
    // Held on the down arrow: one row at once, then more while it stays down.
    const QPoint arrow = w.centre(SkinScrollBar::kLastArrow);
    QTest::mousePress(bar, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(w.top(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.top() >= 4; }, 2000));
    // Off the arrow the repetition pauses; back on it, it resumes.
    QTest::mouseMove(bar, w.centre(SkinScrollBar::kTrackAfter));
    EXPECT_EQ(bar->state(), SkinScrollBar::kNormal);
    const int paused = w.top();
    QTest::qWait(5 * SkinScrollBar::kRepeatMs);
    EXPECT_EQ(w.top(), paused);
    QTest::mouseMove(bar, arrow);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.top() >= paused + 2; }, 2000));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, arrow);
    const int released = w.top();
    QTest::qWait(5 * SkinScrollBar::kRepeatMs);
    EXPECT_EQ(w.top(), released);

    // Held on the track below the thumb: pages until the thumb lies under the pointer.
    bar->setValue(0);
    const QPoint low(bar->width() / 2, bar->height() * 3 / 4);
    QTest::mousePress(bar, Qt::LeftButton, {}, low);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->hitTest(low) == SkinScrollBar::kThumb; }, 3000));
    const int reached = bar->value();
    QTest::qWait(5 * SkinScrollBar::kRepeatMs);
    EXPECT_EQ(bar->value(), reached) << "no paging once the thumb is under the pointer";
    EXPECT_LT(reached, bar->maximum());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, low);
    DetachSkinScrollBars(w.list);
}

TEST_F(SkinScrollBarTest, ThumbFollowsKeyboardScrollingInTheList)
{
    ListWindow w;
    SkinScrollBar* bar = w.bar();
    ASSERT_NE(bar, nullptr);
    w.list->setFocus();
    w.list->setCurrentRow(0);
    const int trackStart = bar->width(), trackEnd = bar->height() - bar->width();
    const auto thumb = [&] { return w.part(SkinScrollBar::kThumb); };
    EXPECT_EQ(thumb().top(), trackStart);
    QTest::keyClick(w.list, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(thumb().bottom(), trackEnd - 1);
    QTest::keyClick(w.list, Qt::Key_Home);
    EXPECT_EQ(thumb().top(), trackStart);
    QTest::keyClick(w.list, Qt::Key_PageDown);
    QTest::keyClick(w.list, Qt::Key_PageDown);
    const int afterPages = thumb().top();
    EXPECT_GT(afterPages, trackStart);
    EXPECT_EQ(bar->value(), w.top());
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(w.list, Qt::Key_Down);
    EXPECT_GT(thumb().top(), afterPages);
    EXPECT_EQ(bar->value(), w.top());
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(w.list, Qt::Key_Up);
    EXPECT_LT(thumb().top(), afterPages);
    EXPECT_EQ(bar->value(), w.top());
    DetachSkinScrollBars(w.list);
}

// However a held click is lost (the window hidden, the list disabled, the mouse taken away by
// another window, the button let go where the bar does not see it), the repetition stops, the
// thumb is let go, and the list stays where it is.
TEST_F(SkinScrollBarTest, LostClickStopsRepeatingAndLetsGoOfTheThumb)
{
    QWidget elsewhere;
    elsewhere.setGeometry(400, 10, 50, 50);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    const struct {
        const char* way;
        std::function<void(ListWindow&)> lose;
        std::function<void(ListWindow&)> undo;
    } ways[] = {
        {"window hidden", [](ListWindow& w) { w.window.hide(); },
         [](ListWindow& w) { w.window.show(); }},
        {"list disabled", [](ListWindow& w) { w.list->setEnabled(false); },
         [](ListWindow& w) { w.list->setEnabled(true); }},
        {"mouse taken away", [](ListWindow& w) {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(w.bar(), &leave);
         }, nullptr},
        {"released elsewhere", [&](ListWindow&) { QTest::mouseRelease(&elsewhere, Qt::LeftButton, {}, QPoint(5, 5)); },
         nullptr},
    };
    for (const auto& way : ways) {
        for (int part : {SkinScrollBar::kLastArrow, SkinScrollBar::kThumb}) {
            SCOPED_TRACE(std::string(way.way) + (part == SkinScrollBar::kThumb ? ", thumb" : ", arrow"));
            ListWindow w;
            SkinScrollBar* bar = w.bar();
            ASSERT_NE(bar, nullptr);
            bar->setValue(20);
            const QPoint at = w.centre(part);
            QTest::mousePress(bar, Qt::LeftButton, {}, at);
            if (part == SkinScrollBar::kThumb) {
                QTest::mouseMove(bar, at + QPoint(0, 30));
                ASSERT_TRUE(bar->isSliderDown());
            } else {
                ASSERT_TRUE(bar->repeating());
            }
            way.lose(w);
            const int kept = bar->value();
            QTest::qWait(5 * SkinScrollBar::kRepeatMs);
            if (way.undo)
                way.undo(w);
            EXPECT_FALSE(bar->repeating());
            EXPECT_EQ(bar->value(), kept);
            if (std::string(way.way) != "released elsewhere") {
                // The click is over: moving on with the button still down scrolls nothing.
                EXPECT_FALSE(bar->isSliderDown());
                EXPECT_EQ(bar->pressedPart(), SkinScrollBar::kNoPart);
                QTest::mouseMove(bar, w.centre(SkinScrollBar::kTrackAfter));
                QTest::mouseMove(bar, w.centre(SkinScrollBar::kTrackAfter) + QPoint(0, 20));
                EXPECT_EQ(bar->value(), kept);
                EXPECT_EQ(bar->pressedPart(), SkinScrollBar::kNoPart);
            }
            QTest::mouseRelease(bar, Qt::LeftButton, {}, w.centre(SkinScrollBar::kTrackAfter));
            DetachSkinScrollBars(w.list);
        }
    }
}

// A list, or its whole window, destroyed in the middle of a held click takes its bars and their
// repeat timer along; the click's release then reaches nothing.
TEST_F(SkinScrollBarTest, ListDestroyedWhileHeld)
{
    QWidget elsewhere;
    elsewhere.setGeometry(400, 10, 50, 50);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    for (bool wholeWindow : {false, true}) {
        for (int part : {SkinScrollBar::kLastArrow, SkinScrollBar::kThumb}) {
            SCOPED_TRACE(std::string(wholeWindow ? "window" : "list") + (part == SkinScrollBar::kThumb ? ", thumb" : ", arrow"));
            auto w = std::make_unique<ListWindow>();
            QPointer<SkinScrollBar> bar = w->bar();
            ASSERT_FALSE(bar.isNull());
            QTest::mousePress(bar, Qt::LeftButton, {}, w->centre(part));
            QTest::mouseMove(bar, w->centre(part) + QPoint(0, 20));
            if (wholeWindow)
                w.reset();
            else
                delete w->list;
            EXPECT_TRUE(bar.isNull());
            EXPECT_EQ(SkinScrollBarListCount(), 0);
            QTest::qWait(3 * SkinScrollBar::kRepeatMs);
            QTest::mouseRelease(w ? &w->window : &elsewhere, Qt::LeftButton, {}, QPoint(5, 5));
            w.reset();
        }
    }
}

// The picture of each part comes from its column; the part under the pointer shows its state's row.
TEST_F(SkinScrollBarTest, HotAndPressedPartsUseTheirPictures)
{
    ListWindow w;
    SkinScrollBar* bar = w.bar();
    ASSERT_NE(bar, nullptr);
    const QImage bitmap(generatedBitmap());
    // A pixel near the corner of a cell is the cell's plain face, unchanged by stretching.
    const auto cellFace = [&](int column, int row) { return bitmap.pixel(column * 18 + 1, row * 18 + 1) & 0xFFFFFF; };
    const auto drawnFace = [&](int part) {
        const QPoint at = w.part(part).topLeft() + QPoint(1, 1);
        return bar->grab().toImage().pixel(at) & 0xFFFFFF;
    };
    ASSERT_NE(cellFace(1, 0), cellFace(1, 1));
    ASSERT_NE(cellFace(1, 0), cellFace(1, 2));

    const QPoint down = w.centre(SkinScrollBar::kLastArrow);
    QTest::mouseMove(bar, down);
    EXPECT_EQ(bar->hoveredPart(), SkinScrollBar::kLastArrow);
    EXPECT_EQ(bar->state(), SkinScrollBar::kHot);
    EXPECT_EQ(drawnFace(SkinScrollBar::kLastArrow), cellFace(1, 1));
    EXPECT_EQ(drawnFace(SkinScrollBar::kFirstArrow), cellFace(0, 0));
    QTest::mousePress(bar, Qt::LeftButton, {}, down);
    EXPECT_EQ(bar->pressedPart(), SkinScrollBar::kLastArrow);
    EXPECT_EQ(bar->state(), SkinScrollBar::kPressed);
    EXPECT_EQ(drawnFace(SkinScrollBar::kLastArrow), cellFace(1, 2));
    // Held, but over another part: that part is hovered and looks normal.
    QTest::mouseMove(bar, w.centre(SkinScrollBar::kFirstArrow));
    EXPECT_EQ(bar->hoveredPart(), SkinScrollBar::kFirstArrow);
    EXPECT_EQ(bar->state(), SkinScrollBar::kNormal);
    EXPECT_EQ(drawnFace(SkinScrollBar::kLastArrow), cellFace(1, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, w.centre(SkinScrollBar::kFirstArrow));
    EXPECT_EQ(bar->pressedPart(), SkinScrollBar::kNoPart);
    EXPECT_EQ(bar->state(), SkinScrollBar::kHot) << "released over a part that was not pressed";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    EXPECT_EQ(bar->hoveredPart(), SkinScrollBar::kNoPart);
    EXPECT_EQ(bar->state(), SkinScrollBar::kNormal);
    EXPECT_EQ(drawnFace(SkinScrollBar::kFirstArrow), cellFace(0, 0));
    DetachSkinScrollBars(w.list);
}

// A list that is wider than its box shows the horizontal bar too, with its own pictures.
TEST_F(SkinScrollBarTest, HorizontalBarScrollsSideways)
{
    ListWindow w(30);
    w.list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    w.list->setUniformItemSizes(false);
    w.list->item(3)->setSizeHint(QSize(900, 20));
    QApplication::processEvents();
    auto* bar = qobject_cast<SkinScrollBar*>(w.list->horizontalScrollBar());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    const auto part = [&](int p) { return bar->partRects()[p]; };
    EXPECT_EQ(part(SkinScrollBar::kFirstArrow).left(), 0);
    EXPECT_EQ(part(SkinScrollBar::kLastArrow).right(), bar->width() - 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, part(SkinScrollBar::kLastArrow).center());
    EXPECT_EQ(bar->value(), bar->singleStep());
    QTest::mouseClick(bar, Qt::LeftButton, {}, part(SkinScrollBar::kTrackAfter).center());
    EXPECT_EQ(bar->value(), bar->singleStep() + bar->pageStep());
    const QPoint grip = part(SkinScrollBar::kThumb).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grip);
    QTest::mouseMove(bar, QPoint(-100, grip.y()));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-100, grip.y()));
    EXPECT_EQ(bar->value(), 0);
    // The arrows come from the horizontal columns 4 and 5.
    const QImage bitmap(generatedBitmap());
    const QImage drawn = bar->grab().toImage();
    for (const auto& [p, column] : {std::pair{SkinScrollBar::kFirstArrow, 4}, std::pair{SkinScrollBar::kLastArrow, 5}}) {
        const QRect r = part(p);
        const QImage cell = bitmap.copy(column * 18, 0, 18, 18).scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage shown = drawn.copy(r);
        int differing = 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                differing += qGray(cell.pixel(x, y)) / 16 != qGray(shown.pixel(x, y)) / 16;
        EXPECT_LT(differing, r.width() * r.height() / 10) << "arrow " << p;
    }
    DetachSkinScrollBars(w.list);
}

// Without a usable bitmap the list keeps its plain bars; one that fits is used whatever the
// case of its extension.
TEST_F(SkinScrollBarTest, BitmapRules)
{
    QTemporaryDir dir;
    const auto writeBmp = [&](const QString& name, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::gray);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    };
    const struct {
        QString path;
        bool skinned;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.bmp")), false},
        {QString(), false},
        {writeBmp(QStringLiteral("narrow.bmp"), 143, 54), false},
        {writeBmp(QStringLiteral("low.bmp"), 144, 53), false},
        {writeBmp(QStringLiteral("other.png"), 144, 54), false},
        {writeBmp(QStringLiteral("UPPER.BMP"), 144, 54), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        SetScrollBarBitmap(c.path);
        ListWindow w;
        EXPECT_EQ(HasSkinScrollBars(w.list), c.skinned);
        EXPECT_EQ(w.bar() != nullptr, c.skinned);
        EXPECT_EQ(ScrollBarBitmapLoaded(), c.skinned);
        // The list scrolls either way.
        wheel(w.list->viewport(), 1);
        EXPECT_EQ(w.top(), 3);
        DetachSkinScrollBars(w.list);
    }
}

TEST_F(SkinScrollBarTest, AttachAndDetachAroundDestroyedLists)
{
    auto first = std::make_unique<ListWindow>();
    auto second = std::make_unique<ListWindow>(5);
    EXPECT_EQ(SkinScrollBarListCount(), 2);
    EXPECT_TRUE(AttachSkinScrollBars(first->list)) << "a second attach changes nothing";
    EXPECT_EQ(SkinScrollBarListCount(), 2);
    EXPECT_FALSE(second->bar()->isVisible()) << "five rows need no bar";

    // Detached: plain bars in the same state, still scrolling the list; the bitmap stays for the
    // other list.
    first->list->verticalScrollBar()->setValue(30);
    DetachSkinScrollBars(first->list);
    EXPECT_EQ(first->bar(), nullptr);
    EXPECT_EQ(first->list->verticalScrollBar()->value(), 30);
    EXPECT_EQ(first->top(), 30);
    QTest::keyClick(first->list, Qt::Key_End);
    EXPECT_EQ(first->list->verticalScrollBar()->value(), first->list->verticalScrollBar()->maximum());
    EXPECT_EQ(SkinScrollBarListCount(), 1);
    EXPECT_TRUE(ScrollBarBitmapLoaded());
    DetachSkinScrollBars(first->list);  // twice: nothing
    EXPECT_EQ(SkinScrollBarListCount(), 1);

    // Rows added later bring the bar.
    for (int i = 0; i < 40; ++i)
        second->addRow(QStringLiteral("more"));
    QApplication::processEvents();
    EXPECT_TRUE(second->bar()->isVisible());

    // A list destroyed while attached takes its bars and its record along.
    QPointer<SkinScrollBar> bar = second->bar();
    QAbstractScrollArea* gone = second->list;
    delete second->list;
    EXPECT_TRUE(bar.isNull());
    EXPECT_EQ(SkinScrollBarListCount(), 0);
    EXPECT_FALSE(ScrollBarBitmapLoaded());
    DetachSkinScrollBars(gone);  // a list that is gone is not touched

    // The whole window destroyed while its list is attached; attaching again reads the bitmap anew.
    EXPECT_TRUE(AttachSkinScrollBars(first->list));
    EXPECT_TRUE(ScrollBarBitmapLoaded());
    first.reset();
    EXPECT_EQ(SkinScrollBarListCount(), 0);
}

// Both lists of the macro window carry the bars from its construction, and lose them with it.
TEST_F(SkinScrollBarTest, MacroWindowListsCarryTheBars)
{
    {
        FormSetupRig rig;
        EXPECT_TRUE(HasSkinScrollBars(rig.form.TntListBoxMacro));
        EXPECT_TRUE(HasSkinScrollBars(rig.form.TntListBoxMacroData));
        EXPECT_EQ(SkinScrollBarListCount(), 2);
    }
    EXPECT_EQ(SkinScrollBarListCount(), 0);
}
