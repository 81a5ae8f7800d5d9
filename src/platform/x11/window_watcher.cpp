#include "platform/x11/window_watcher.h"

#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

Q_LOGGING_CATEGORY(lcWatcher, "qtx.watcher")

namespace {

// Windows waiting for their _NET_WM_PID; bounded so that a flood of windows that never set it
// cannot grow the set without end.
constexpr std::size_t kMaxPending = 256;
// Events handled at a time: each new window costs a round trip to the server, during which more
// events may come; a program that opens windows without end must not hold the event loop.
constexpr int kEventsPerRound = 64;

template <typename Reply>
struct Freed {
    Reply* reply;
    explicit Freed(Reply* r) : reply(r) {}
    ~Freed() { std::free(reply); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

QString ProgramOfProcess(std::int64_t pid, int maxLength)
{
    if (pid <= 0)
        return {};
    // Only the user's own processes count: another user's program (readable to root) is not the
    // user's window.
    struct stat owner {};
    const std::string dir = "/proc/" + std::to_string(pid);
    if (::stat(dir.c_str(), &owner) != 0 || owner.st_uid != ::geteuid())
        return {};
    const std::string link = dir + "/exe";
    // readlink does not add a terminating zero; one byte more than a path may hold tells a cut
    // path from a whole one. Four bytes per character cover any UTF-8 path of maxLength.
    std::string target(static_cast<std::size_t>(maxLength) * 4 + 1, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(n));
    // A program replaced on disk while it runs reads "... (deleted)": not a file to match.
    const QString path = QFile::decodeName(QByteArray::fromStdString(target));
    if (path.size() > maxLength || path.endsWith(QLatin1String(" (deleted)")))
        return {};
    return path;
}

bool PrimaryButtonHeld()
{
    // One connection for the program's life: the caller polls in a loop.
    static xcb_connection_t* const c = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c))
        return QGuiApplication::mouseButtons() & Qt::LeftButton;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    Freed reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr));
    return reply && (reply->mask & XCB_KEY_BUT_MASK_BUTTON_1);
}

struct WindowWatcher::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netWmPid = 0;
    bool hasRes = false;
    std::set<std::uint32_t> pending;  // windows that wait for _NET_WM_PID

    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

WindowWatcher::WindowWatcher(QObject* parent, const QByteArray& displayName)
    : QObject(parent), x(std::make_unique<Connection>())
{
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty()) {
        qCInfo(lcWatcher) << "no X display: switching profiles by program is off";
        return;
    }
    int screenNumber = 0;
    x->c = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(x->c)) {
        qCInfo(lcWatcher) << "cannot reach the X display" << name << ": switching profiles by program is off";
        xcb_disconnect(x->c);
        x->c = nullptr;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x->c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    x->root = it.data ? it.data->root : 0;

    static constexpr char kPidAtom[] = "_NET_WM_PID";
    Freed atom(xcb_intern_atom_reply(x->c, xcb_intern_atom(x->c, 0, sizeof kPidAtom - 1, kPidAtom), nullptr));
    if (atom)
        x->netWmPid = atom->atom;
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(x->c, &xcb_res_id);
    if (res && res->present) {
        Freed version(xcb_res_query_version_reply(x->c, xcb_res_query_version(x->c, 1, 2), nullptr));
        x->hasRes = version && (version->server_major > 1 || version->server_minor >= 2);
    }
    if (!x->hasRes)
        qCInfo(lcWatcher) << "no X-Resource 1.2 on the display: processes are found by _NET_WM_PID only";

    notifier = new QSocketNotifier(xcb_get_file_descriptor(x->c), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &WindowWatcher::readEvents);
}

WindowWatcher::~WindowWatcher() = default;

bool WindowWatcher::IsAvailable() const
{
    return x->c && x->root;
}

void WindowWatcher::SetActive(bool on)
{
    if (!IsAvailable() || on == active)
        return;
    active = on;
    // Substructure notification can be selected by any number of clients (unlike redirection,
    // which belongs to the window manager).
    const std::uint32_t mask = on ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(x->c, x->root, XCB_CW_EVENT_MASK, &mask);
    if (!on) {
        for (std::uint32_t window : x->pending) {
            const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(x->c, window, XCB_CW_EVENT_MASK, &none);
        }
        x->pending.clear();
    }
    xcb_flush(x->c);
    qCDebug(lcWatcher) << "watching new windows:" << on;
}

std::int64_t WindowWatcher::ProcessOfWindow(std::uint32_t window)
{
    if (!IsAvailable())
        return 0;
    if (x->hasRes) {
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        Freed reply(xcb_res_query_client_ids_reply(x->c, xcb_res_query_client_ids(x->c, 1, &spec), nullptr));
        if (reply) {
            for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply.reply);
                 it.rem; xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                    && xcb_res_client_id_value_value_length(it.data) == 1)
                    return *xcb_res_client_id_value_value(it.data);
            }
        }
    }
    if (!x->netWmPid)
        return 0;
    Freed reply(xcb_get_property_reply(
        x->c, xcb_get_property(x->c, 0, window, x->netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.reply) == 4)
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.reply));
    return 0;
}

void WindowWatcher::readEvents()
{
    if (!x->c)
        return;
    int handled = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(x->c)) {
        const std::uint8_t type = event->response_type & 0x7F;
        if (active && type == XCB_CREATE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            // Menus, tooltips and drag images bypass the window manager; they are no program's
            // new window.
            if (e->parent == x->root && !e->override_redirect)
                topLevelCreated(e->window);
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            x->pending.erase(e->window);  // gone: nothing to unsubscribe
            if (active && e->event == x->root)
                emit windowDestroyed(e->window);
        } else if (active && type == XCB_PROPERTY_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            propertyChanged(e->window, e->atom);
        }
        std::free(event);
        // The rest in a later round: events already read from the socket wake no notifier.
        if (++handled == kEventsPerRound) {
            QMetaObject::invokeMethod(this, &WindowWatcher::readEvents, Qt::QueuedConnection);
            break;
        }
    }
    if (xcb_connection_has_error(x->c)) {
        qCWarning(lcWatcher) << "the X connection broke: switching profiles by program is off";
        notifier->setEnabled(false);
        active = false;
    }
}

void WindowWatcher::topLevelCreated(std::uint32_t window)
{
    const std::int64_t pid = ProcessOfWindow(window);
    qCDebug(lcWatcher) << "new window" << window << "of process" << pid;
    if (pid > 0) {
        emit windowCreated(window, pid);
        return;
    }
    // No client id (a remote client, or no X-Resource): wait for the program to name its process.
    if (!x->netWmPid || x->pending.size() >= kMaxPending)
        return;
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x->c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x->c);
    x->pending.insert(window);
}

void WindowWatcher::propertyChanged(std::uint32_t window, std::uint32_t atom)
{
    if (atom != x->netWmPid || !x->pending.count(window))
        return;
    forgetPending(window);
    if (const std::int64_t pid = ProcessOfWindow(window); pid > 0)
        emit windowCreated(window, pid);
}

void WindowWatcher::forgetPending(std::uint32_t window)
{
    if (x->pending.erase(window) == 0)
        return;
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(x->c, window, XCB_CW_EVENT_MASK, &none);
    xcb_flush(x->c);
}
