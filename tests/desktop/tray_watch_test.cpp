// The tray watch in this process, on a private X display and without a session bus.
#include "platform/tray/tray_watch.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace {

// A second X client that owns the XEmbed tray selection of its default screen.
struct XEmbedTrayOwner {
    xcb_connection_t* c = nullptr;

    XEmbedTrayOwner()
    {
        int screen = 0;
        c = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        const xcb_window_t tray = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, tray, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        if (atom)
            xcb_set_selection_owner(c, tray, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        sync();
    }
    ~XEmbedTrayOwner() { xcb_disconnect(c); }

    // A round trip: the server has done what was sent.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

}  // namespace

// A tray that appeared after the caller found none, before the watch started listening, sends no
// announcement the watch could see: the watch still reports it.
TEST(TrayWatchTest, TrayThereWhenTheWatchStartsIsReported)
{
    ASSERT_FALSE(TrayWatch::XEmbedTrayPresent());
    XEmbedTrayOwner owner;
    ASSERT_TRUE(TrayWatch::XEmbedTrayPresent());
    TrayWatch watch;
    QSignalSpy appeared(&watch, &TrayWatch::trayAppeared);
    watch.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return appeared.count() > 0; }, 2000));
    QTest::qWait(100);
    EXPECT_EQ(appeared.count(), 1);
}
