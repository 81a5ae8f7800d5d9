// A skinned window natively on Wayland: translucent, cut by what it paints. The skin picture is
// masked by the shape, and so is every control where it is now: a control placed later is cut
// where it ends up, not where it was made.
#include "platform/ui/skin_image.h"
#include "platform/ui/skinned_window.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

TEST(SkinnedWindowOnWayland, ThePictureAndEveryControlAreCutByTheShapeWhereTheyAre)
{
    ASSERT_TRUE(RunsOnWayland());
    QWidget form(nullptr, Qt::Window | Qt::FramelessWindowHint);
    PrepareSkinnedWindow(&form);
    EXPECT_TRUE(form.testAttribute(Qt::WA_TranslucentBackground));
    auto* picture = new SkinImage(&form);
    picture->setGeometry(0, 0, 300, 200);
    auto* edit = new QLineEdit(&form);  // still at its first place, over the cut corner
    PlaceSkinnedWindow(&form, QRect(10, 10, 300, 200));
    EXPECT_EQ(form.minimumSize(), QSize(300, 200));
    EXPECT_EQ(form.maximumSize(), QSize(300, 200));

    const QRegion shape = QRegion(0, 0, 300, 200) - QRegion(0, 0, 8, 8);  // a corner cut away
    SetSkinnedWindowShape(&form, shape);
    EXPECT_EQ(picture->mask(), shape);
    EXPECT_EQ(edit->mask(), shape & edit->geometry()) << "over the cut corner it is cut";
    form.show();
    edit->setGeometry(40, 40, 200, 24);
    EXPECT_TRUE(edit->mask().isEmpty()) << "placed inside the shape it is whole";

    SetSkinnedWindowShape(&form, QRegion());
    EXPECT_TRUE(picture->mask().isEmpty());
}
