// The generated default skin: every window loads, and holds every item its window looks up.
#include "skin/skin.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Ends with a slash, because file names are appended to it directly.
QString skinsFolder() { return qEnvironmentVariable("QTX_BUILD_DIR") + QStringLiteral("/bin/skins/"); }

struct SkinNames {
    const char* file;
    QStringList names;
};

// The names must match what the skin files define, spaces and capitals as written there. An item
// added to a window belongs in this list as well.
const SkinNames kSkins[] = {
    {"skin_main.ini",
     {"Min", "Exit", "Ok", "Apply", "Cancel", "Help", "Web", "Page Pos", "Language",
      "Prev Device Page", "Next Device Page", "Profile Select", "Profile Management", "Update Tool",
      "Device Select Popup", "RESET DEFAULT", "Reset", "Import", "Export", "Light Sync",
      "Update Button", "Page1", "Page2", "Page3", "Page4", "Device Caption1", "Device Caption",
      "Page Caption", "SW/FW Version", "SW Version", "HW Version", "Not Support Caption",
      "Device Image"}},
    {"skin_message.ini",
     {"Caption Title", "Caption Message", "Caption Message1", "Ok", "Cancel", "Exit"}},
    {"skin_message_hint.ini", {"Caption Title", "Caption Message", "Caption Message1", "Ok", "Exit"}},
};

TEST(DefaultSkin, WindowsHoldTheirItems)
{
    for (const SkinNames& skinNames : kSkins) {
        SCOPED_TRACE(skinNames.file);
        // The test owns the loaded skin, hence the unique_ptr.
        std::unique_ptr<TSkin> skin(LoadSkin(skinsFolder(), skinNames.file, nullptr, nullptr, nullptr));
        ASSERT_TRUE(skin);
        for (const QString& name : skinNames.names)
            EXPECT_TRUE(skin->FindItem(name)) << name.toStdString();
        // A path that ends in a slash is a folder with no file name behind it, which is how a skin
        // without a mask would show.
        EXPECT_FALSE(skin->maskFile().endsWith(QLatin1Char('/')));  // every window has a mask
        EXPECT_TRUE(ReadMaskRegion(skin->maskFile(), 0xFFFFFF));
    }
}

TEST(DefaultSkin, HiddenItemsLeaveTheBareBackground)
{
    struct Case {
        const char* file;
        const char* hidePicture;
        const char* item;
    };
    const Case cases[] = {
        {"skin_main.ini", "Main_Hide.bmp", "Page2"},
        {"skin_main.ini", "Main_Hide.bmp", "Update Button"},
        {"skin_message.ini", "Message_Hide.bmp", "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::unique_ptr<TSkin> skin(LoadSkin(skinsFolder(), c.file, nullptr, nullptr, nullptr));
        ASSERT_TRUE(skin);
        // Both sides are brought to the same format, as images in different formats do not compare
        // equal.
        const QImage hide = QImage(skinsFolder() + c.hidePicture).convertToFormat(QImage::Format_RGB32);
        // Equal sizes let the item's rectangle be used unchanged in both pictures.
        ASSERT_EQ(hide.size(), skin->work().size());
        const QRect r = skin->FindItem(c.item)->definedRect.toQRect();
        // Must be copied before SetVisible, which changes the picture that work() returns.
        const QImage shown = skin->work().copy(r).convertToFormat(QImage::Format_RGB32);  // as loaded
        skin->SetVisible(c.item, false);
        const QImage hidden = skin->work().copy(r).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(hidden, hide.copy(r));
        // Without this, an item that looks just like the background would pass the comparison
        // above whether or not it was hidden.
        EXPECT_NE(hidden, shown);
    }
}

TEST(DefaultSkin, SharedPicturesExist)
{
    const char* files[] = {
        "scroll_arrow_up.bmp", "scroll_arrow_up_dis.bmp", "scroll_arrow_down.bmp",
        "scroll_arrow_down_dis.bmp", "scroll_arrow_left.bmp", "scroll_arrow_left_dis.bmp",
        "scroll_arrow_right.bmp", "scroll_arrow_right_dis.bmp", "ScrollBar.bmp",
        "Main_UpdateToolButton_normal.bmp", "Main_UpdateToolButton_over.bmp",
        "Main_UpdateToolButton_down.bmp", "Main_UpdateToolButton-1_normal.bmp",
        "Main_UpdateToolButton-1_over.bmp", "Main_UpdateToolButton-1_down.bmp",
    };
    // The windows' item lists do not cover these pictures, so a missing one would not show in the
    // tests above; here it is reported by its file name.
    for (const char* file : files)
        EXPECT_TRUE(QFile::exists(skinsFolder() + file)) << file;
    for (const char* icon : {"Icon.ico", "IconUnplug.ico"})
        EXPECT_TRUE(QFile::exists(qEnvironmentVariable("QTX_BUILD_DIR") + "/bin/" + icon)) << icon;
    // The scroll bar picture is at least 8 x 3 cells of 18 pixels; thumbs fit the generated tracks.
    const QImage bar(skinsFolder() + "ScrollBar.bmp");
    // A picture that fails to load has width and height 0, so these checks catch that too. The
    // limits are 8 x 18 = 144 and 3 x 18 = 54.
    EXPECT_GE(bar.width(), 144);
    EXPECT_GE(bar.height(), 54);
}

}  // namespace
