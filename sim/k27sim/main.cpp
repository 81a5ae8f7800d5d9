// k27-sim: simulated QTX-K27 mice on a umockdev testbed, and a command run inside it.
#include "control.h"
#include "sim_testbed.h"

#include "sim_faults.h"

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// This is a printf format. usage() fills the first %s with the fault list and the second with the
// control help, so their order must match, and a literal percent sign has to be doubled.
const char* kUsage =
    "Usage: k27-sim [OPTIONS] [-- COMMAND [ARGS...]]\n"
    "\n"
    "Presents simulated QTX-K27 mice as USB HID devices (hidraw) in a umockdev testbed and runs\n"
    "COMMAND inside it, under umockdev's preload library, so that the program finds the mice\n"
    "through udev and talks to them through hidraw like to real ones. k27-sim ends with the\n"
    "command's exit status. Without COMMAND it runs until \"quit\" or end of input, and prints the\n"
    "environment another program needs to join the testbed.\n"
    "\n"
    "Each mouse is a USB device with two HID interfaces: the pointer (a boot mouse) and the\n"
    "vendor collection (usage page 0xFF19) that the configuration tool talks to.\n"
    "\n"
    "Options:\n"
    "  -n, --mice N            mice plugged in at start (default 1)\n"
    "      --fw-version V      firmware version, bcdDevice (default 0x0012; 0x0100 is one the\n"
    "                          program does not support; 0x0000 is a mouse without firmware)\n"
    "      --vendor-id V       USB vendor ID (default 0x1209)\n"
    "      --product-id V      USB product ID (default 0x0001)\n"
    "      --product TEXT      USB product string\n"
    "      --memory-file PATH  keep mouse 0's memory and version in PATH between runs\n"
    "                          (mouse i > 0 uses PATH.i)\n"
    "      --latency MS        simulated time per transfer (same as --fault latency=MS)\n"
    "      --stages N          DPI stages reported (same as --fault stages=N)\n"
    "      --max-step N        maximum DPI step reported (same as --fault max-step=N)\n"
    "      --fault NAME[=V]    inject a fault into every mouse; may be repeated. Faults:\n"
    "%s"
    "      --deny-open         the mice's vendor nodes refuse opening (mode 0000, as without the\n"
    "                          udev rule); run as root, COMMAND then runs without the capabilities\n"
    "                          that ignore access rights\n"
    "      --reenumerate-delay MS  time a restarting mouse stays off the bus (default 300)\n"
    "      --control PATH      FIFO for control commands (created; default: k27-sim.control in\n"
    "                          the testbed folder). COMMAND finds it in $K27_SIM_CONTROL\n"
    "      --no-stdin          do not read control commands from standard input\n"
    "      --trace-live        print each live settings report with the monotonic time in ms\n"
    "  -q, --quiet             no messages besides command replies\n"
    "  -h, --help              this text\n"
    "\n"
    "A flash cut off after its erase (the boot loader's prepare command), by an unplug or a\n"
    "restart without a valid image, leaves a mouse without firmware: it comes back with version\n"
    "0x0000, answers only the boot loader's reports (unlock, enter, prepare, write, verify,\n"
    "restart), refuses memory, live-settings and LED reports and acknowledges no command, until a\n"
    "valid image is flashed and the mouse restarted. A boot-loader session ends when the mouse\n"
    "goes off the bus.\n"
    "\n"
    "Control commands (one a line, on standard input or the control FIFO; mice count from 0):\n"
    "%s"
    "\n"
    "Example: k27-sim --memory-file ~/.k27-mouse -- build/bin/qtx-k27\n"
    "         echo 'replug 0' > \"$K27_SIM_CONTROL\"   (from inside the command)\n";

// Holds the parsed command line with its defaults. An empty controlPath selects a FIFO in the
// testbed folder, which is removed at exit, and an empty command makes the program run until quit,
// a signal or end of input.
struct Options {
    int mice = 1;
    qtxsim::SimConfig config;
    std::string controlPath;
    bool readStdin = true;
    bool quiet = false;
    bool traceLive = false;
    unsigned reenumerateDelay = 300;
    bool denyOpen = false;
    std::vector<std::string> command;
};

// Base 0 lets strtol read the prefix: "0x12" is 18 and "010" is octal 8. errno is cleared first
// because strtol sets it on overflow but does not reset it on success. The pointer tests refuse
// empty text and trailing characters. out is written even when the result is false.
bool parseNumber(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 0);
    return errno == 0 && end != text && *end == 0 && out >= min && out <= max;
}

void usage(FILE* to) {
    std::string faults;
    const std::string list = qtxsim::faultHelp();
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\n', start);
        // Indents each line of the list to the option column. The count includes the newline: with
        // start 0 and end 9, ten characters are copied.
        faults += "                      " + list.substr(start, end - start + 1);
        start = end == std::string::npos ? list.size() : end + 1;
    }
    std::fprintf(to, kUsage, faults.c_str(), controlHelp());
}

// Stops at the first bad option and returns false, which main turns into exit status 2. Help exits
// from here with status 0, before a testbed exists.
bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            // Everything after "--" belongs to the command, even words that look like options of
            // this program.
            for (++i; i < argc; ++i) o.command.push_back(argv[i]);
            break;
        }
        // Takes the next argument as the option's value and advances i through the reference, so
        // the loop does not read the value as another option.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "k27-sim: %s needs a value\n", a.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long n = 0;
        std::string error;
        if (a == "-h" || a == "--help") {
            usage(stdout);
            std::exit(0);
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "--deny-open") {
            o.denyOpen = true;
        } else if (a == "--trace-live") {
            o.traceLive = true;
        } else if (a == "--no-stdin") {
            o.readStdin = false;
        } else if (a == "-n" || a == "--mice") {
            // Zero mice is allowed; they can be added later with the control command "add".
            if (!value(v) || !parseNumber(v, 0, 16, n)) return false;
            o.mice = int(n);
        } else if (a == "--fw-version" || a == "--vendor-id" || a == "--product-id") {
            // The nested conditional yields the field itself, so one assignment serves all three
            // options. The limit 0xFFFF keeps the cast to 16 bits lossless.
            if (!value(v) || !parseNumber(v, 0, 0xFFFF, n)) return false;
            (a == "--fw-version" ? o.config.version : a == "--vendor-id" ? o.config.vendorId
                                                                         : o.config.productId) =
                std::uint16_t(n);
        } else if (a == "--product") {
            if (!value(v)) return false;
            o.config.productName = v;
        } else if (a == "--memory-file") {
            if (!value(v)) return false;
            o.config.memoryFile = v;
        } else if (a == "--latency" || a == "--stages" || a == "--max-step") {
            if (!value(v)) return false;
            // Dropping the two dashes gives the fault name, so "--latency 5" becomes "latency=5"
            // and takes the same path and checks as --fault.
            if (!qtxsim::applyFault(o.config.faults, a.substr(2) + "=" + v, &error)) {
                std::fprintf(stderr, "k27-sim: %s\n", error.c_str());
                return false;
            }
        } else if (a == "--fault") {
            if (!value(v)) return false;
            if (!qtxsim::applyFault(o.config.faults, v, &error)) {
                std::fprintf(stderr, "k27-sim: %s\n", error.c_str());
                return false;
            }
        } else if (a == "--reenumerate-delay") {
            if (!value(v) || !parseNumber(v, 0, 600000, n)) return false;
            o.reenumerateDelay = unsigned(n);
        } else if (a == "--control") {
            if (!value(v)) return false;
            o.controlPath = v;
        } else {
            std::fprintf(stderr, "k27-sim: unknown option %s (see --help)\n", a.c_str());
            return false;
        }
    }
    return true;
}

// State shared by the GLib callbacks, passed as their user data; it lives in main for as long as
// the loop runs. A child of 0 means no command is running, and then quit and signals end the loop
// directly. Each input has its own buffer so that half a line from one never joins text from the
// other.
struct App {
    SimTestbed* testbed = nullptr;
    GMainLoop* loop = nullptr;
    int exitStatus = 0;
    bool quiet = false;
    GPid child = 0;
    std::string stdinBuffer, fifoBuffer;
};

// Feeds bytes of one source into its line buffer and runs every complete line.
void feed(App& app, std::string& buffer, const char* data, std::size_t size) {
    buffer.append(data, size);
    std::size_t end;
    // One read may hold several lines or part of one: "plug 1\nunpl" runs "plug 1" and keeps
    // "unpl" until the rest arrives.
    while ((end = buffer.find('\n')) != std::string::npos) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 1);
        bool quit = false;
        const std::string reply = runControlCommand(*app.testbed, line, &quit);
        if (!reply.empty()) {
            // rfind with position 0 can only match at the start, so this is a prefix test for
            // "error".
            std::fputs(reply.c_str(), reply.rfind("error", 0) == 0 ? stderr : stdout);
            std::fflush(stdout);
        }
        if (quit) {
            // A running command is asked to end, and the loop goes on until onChildExit has taken
            // its exit status. Quitting the loop here would lose that status.
            if (app.child) kill(app.child, SIGTERM);
            else g_main_loop_quit(app.loop);
        }
    }
}

// Called when the descriptor is ready, so read returns at once with whatever is there. A read
// error is treated like end of input.
gboolean onStdin(gint fd, GIOCondition, gpointer data) {
    App& app = *static_cast<App*>(data);
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
        // End of input ends a k27-sim without command; with a command it only stops listening.
        if (!app.child) g_main_loop_quit(app.loop);
        // The source has to go: a descriptor at end of file stays ready and would call this again
        // without pause.
        return G_SOURCE_REMOVE;
    }
    feed(app, app.stdinBuffer, buffer, std::size_t(n));
    return G_SOURCE_CONTINUE;
}

// The FIFO is non-blocking, so a read that finds nothing returns an error, which is ignored. The
// source stays for the whole run.
gboolean onFifo(gint fd, GIOCondition, gpointer data) {
    App& app = *static_cast<App*>(data);
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) feed(app, app.fifoBuffer, buffer, std::size_t(n));
    return G_SOURCE_CONTINUE;
}

// GLib dispatches this from the main loop and not in signal context, so ordinary calls are allowed
// here. The source is kept, so a second signal is passed on as well.
gboolean onSignal(gpointer data) {
    App& app = *static_cast<App*>(data);
    if (app.child) kill(app.child, SIGTERM);
    else g_main_loop_quit(app.loop);
    return G_SOURCE_CONTINUE;
}

void onChildExit(GPid pid, gint status, gpointer data) {
    App& app = *static_cast<App*>(data);
    // A command ended by a signal gives 128 plus the signal number, as shells do: SIGTERM, 15,
    // becomes 143.
    app.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    g_spawn_close_pid(pid);
    // The process has been reaped and its number may be reused, so later quits and signals must
    // not send to it.
    app.child = 0;
    g_main_loop_quit(app.loop);
}

// In the command's process before it starts: root keeps no capability that overrides access
// rights, so that a node of mode 0000 refuses it as it refuses a normal user.
void dropAccessOverride(gpointer) {
    // Runs between fork and exec, so only plain system calls belong here. At exec a root process
    // gets its capabilities back from the bounding set, which is why they are dropped there. The
    // ambient set is cleared because it can carry over an exec.
    if (geteuid() != 0) return;
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// umockdev's testbed resolves the devices it creates through its own preload library, so k27-sim
// runs under it too: it starts itself again with the library preloaded.
void ensurePreloaded(char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    // Ends the recursion: the restarted process finds the library in its environment and returns
    // here.
    if (preload && std::strstr(preload, "libumockdev-preload")) return;
    std::string value = "libumockdev-preload.so.0";
    if (preload && *preload) value += std::string(":") + preload;
    setenv("LD_PRELOAD", value.c_str(), 1);
    // A sanitizer build would refuse to start with another library preloaded ahead of its runtime.
    std::string asan = "verify_asan_link_order=0";
    // Options already set are kept in front: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0".
    if (const char* old = std::getenv("ASAN_OPTIONS"); old && *old) asan = std::string(old) + ":" + asan;
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    // Uses the running binary itself, so neither the search path nor the current folder matters.
    // The same argv is passed on, and execv returns only when it fails.
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "k27-sim: cannot restart under umockdev: %s\n", std::strerror(errno));
    std::exit(1);
}

}  // namespace

// The order matters: preload first, then options, testbed and mice, then the control sources, and
// the command last, so that it finds its mice and the control FIFO ready. From then on the main
// loop drives everything, and the command's end or a quit leads to the cleanup.
int main(int argc, char** argv) {
    ensurePreloaded(argv);
    Options options;
    if (!parseOptions(argc, argv, options)) return 2;

    SimTestbed testbed;
    if (!testbed.valid()) {
        std::fprintf(stderr, "k27-sim: cannot create the umockdev testbed\n");
        return 1;
    }
    // The defaults keep the plain memory file path; the numbered suffix goes only into the
    // per-mouse copies below.
    testbed.setDefaultConfig(options.config);
    testbed.setReenumerateDelay(options.reenumerateDelay);
    testbed.setDenyOpen(options.denyOpen);
    testbed.setTraceLive(options.traceLive);
    for (int i = 0; i < options.mice; ++i) {
        qtxsim::SimConfig config = options.config;
        // Each mouse needs its own file: with PATH given, mouse 0 uses PATH and mouse 2 uses
        // PATH.2.
        if (i > 0 && !config.memoryFile.empty()) config.memoryFile += "." + std::to_string(i);
        testbed.addMouse(std::move(config));
    }

    App app;
    app.testbed = &testbed;
    app.quiet = options.quiet;
    app.loop = g_main_loop_new(nullptr, FALSE);

    // The control FIFO; opened read-write so that it never reports end of file between writers.
    std::string control = options.controlPath;
    if (control.empty()) control = testbed.rootDir() + "/k27-sim.control";
    // An existing path is accepted so that a FIFO can be reused between runs. mkfifo reports
    // EEXIST for any kind of file, so the type is checked next.
    if (mkfifo(control.c_str(), 0600) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "k27-sim: cannot create %s: %s\n", control.c_str(), std::strerror(errno));
        return 1;
    }
    struct stat st{};
    if (stat(control.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
        std::fprintf(stderr, "k27-sim: %s is not a FIFO\n", control.c_str());
        return 1;
    }
    // Close-on-exec keeps this descriptor out of the command, which opens the FIFO by its path
    // instead.
    const int fifo = open(control.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) {
        std::fprintf(stderr, "k27-sim: cannot open %s: %s\n", control.c_str(), std::strerror(errno));
        return 1;
    }
    g_unix_fd_add(fifo, G_IO_IN, &onFifo, &app);
    // Set before the environment is copied for the command, or the copy would lack it.
    g_setenv("K27_SIM_CONTROL", control.c_str(), TRUE);
    // The hang-up condition wakes onStdin when the writer of a pipe has gone, so the end of input
    // is noticed.
    if (options.readStdin) g_unix_fd_add(STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP), &onStdin, &app);
    g_unix_signal_add(SIGINT, &onSignal, &app);
    g_unix_signal_add(SIGTERM, &onSignal, &app);

    const char* umockdevDir = g_getenv("UMOCKDEV_DIR");
    if (!options.command.empty()) {
        // The command inherits the preload library and UMOCKDEV_DIR.
        gchar** env = g_get_environ();
        std::vector<gchar*> args;
        // Stores pointers into the strings of options.command, so that vector must not change
        // before the spawn. The null entry added after the loop ends the list.
        for (std::string& a : options.command) args.push_back(a.data());
        args.push_back(nullptr);
        GError* error = nullptr;
        // The child must stay unreaped for g_child_watch_add to get its status. The product with
        // the bool switches the last flag: the command gets standard input only when this program
        // does not read it, and otherwise GLib gives it /dev/null.
        const GSpawnFlags flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_CHILD_INHERITS_STDIN * !options.readStdin);
        const GSpawnChildSetupFunc setup = options.denyOpen ? &dropAccessOverride : nullptr;
        if (!g_spawn_async(nullptr, args.data(), env, flags, setup, nullptr, &app.child, &error)) {
            std::fprintf(stderr, "k27-sim: cannot run %s: %s\n", options.command[0].c_str(),
                         error ? error->message : "?");
            g_clear_error(&error);
            g_strfreev(env);
            // The status shells use for a command that cannot be found.
            return 127;
        }
        g_strfreev(env);
        g_child_watch_add(app.child, &onChildExit, &app);
    } else if (!options.quiet) {
        std::printf("UMOCKDEV_DIR=%s\nLD_PRELOAD=libumockdev-preload.so.0\nK27_SIM_CONTROL=%s\n",
                    umockdevDir ? umockdevDir : "", control.c_str());
        std::printf("%s", testbed.describe().c_str());
        // Standard output may be a pipe, where the text would wait in the buffer while another
        // program needs these values to join.
        std::fflush(stdout);
    }

    g_main_loop_run(app.loop);
    g_main_loop_unref(app.loop);
    close(fifo);
    // Only the default FIFO is removed; one at a path chosen by the user stays for the next run.
    if (options.controlPath.empty()) unlink(control.c_str());
    // Still 0 when no command ran, otherwise the value set by onChildExit.
    return app.exitStatus;
}
