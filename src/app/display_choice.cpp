/*
 * Picks the Qt platform from four environment variables and puts the result back into the
 * environment for the toolkit. ChooseDisplay holds the decision alone: it gets its probes as
 * function pointers and the plugin state as a flag, so it opens no display or file itself.
 * PrepareDisplay supplies the real probes and the process environment. It has to run before the
 * QApplication is constructed, because Qt reads QT_QPA_PLATFORM there.
 */
#include "app/display_choice.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// xcb_connect hands back a connection object even when it fails, so the error state decides, and
// the object has to be released in both cases.
bool xDisplayAnswers(const std::string& display)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c)
        xcb_disconnect(c);
    return ok;
}

bool waylandSocketAnswers(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero that the zeroed address supplies: with a
    // 108-byte sun_path, the longest accepted path has 107 bytes.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

bool waylandPluginInstalled()
{
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return !QDir(plugins).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

// An unset variable and an empty one both come back as an empty text, so ChooseDisplay treats them
// alike.
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

DisplayChoice ChooseDisplay(const DisplayEnvironment& e, const QStringList& words,
                            bool (*xReachable)(const std::string&), bool (*waylandReachable)(const std::string&),
                            bool waylandPlugin)
{
    DisplayChoice choice;
    if (!e.platform.empty()) {
        choice.ok = true;  // the user's choice
        return choice;
    }
    if (!e.display.empty()) {
        // A DISPLAY that is set but does not answer ends the choice with an error, even when
        // WAYLAND_DISPLAY is set too.
        if (!xReachable(e.display)) {
            choice.error = "cannot connect to the X display \"" + e.display + "\"";
            return choice;
        }
        choice.ok = true;
        choice.platform = "xcb";
        return choice;
    }
    if (!e.waylandDisplay.empty()) {
        // A relative name belongs to the runtime folder: wayland-0 with /run/user/1000 gives
        // /run/user/1000/wayland-0. An absolute path is used as it stands.
        const std::string socket = e.waylandDisplay[0] == '/' ? e.waylandDisplay : e.runtimeDir + "/" + e.waylandDisplay;
        if (!waylandReachable(socket)) {
            choice.error = "cannot connect to the Wayland display \"" + e.waylandDisplay + "\"";
        } else if (!waylandPlugin) {
            choice.error = "no X display, and Qt's Wayland platform plugin (package qt6-wayland) is not installed";
        } else {
            choice.ok = true;
            choice.platform = "wayland";
        }
        return choice;
    }
    // "Destroy" only talks to the running instance; it needs no display.
    if (words.contains(QStringLiteral("Destroy"))) {
        choice.ok = true;
        choice.platform = "offscreen";
        return choice;
    }
    choice.error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (start it in a desktop session)";
    return choice;
}

bool PrepareDisplay(int argc, char** argv, std::string& error)
{
    DisplayEnvironment e{env("QT_QPA_PLATFORM"), env("DISPLAY"), env("WAYLAND_DISPLAY"), env("XDG_RUNTIME_DIR")};
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    // Only a start on Wayland alone needs to know whether Qt's Wayland plugin is installed: the
    // listing of the plugin folder costs about half a millisecond of every other start.
    const bool waylandOnly = e.platform.empty() && e.display.empty() && !e.waylandDisplay.empty();
    const bool waylandPlugin = waylandOnly && waylandPluginInstalled();
    const DisplayChoice choice = ChooseDisplay(e, words, &xDisplayAnswers, &waylandSocketAnswers, waylandPlugin);
    if (!choice.ok) {
        error = choice.error;
        return false;
    }
    if (!choice.platform.empty())
        qputenv("QT_QPA_PLATFORM", choice.platform.c_str());
    return true;
}
