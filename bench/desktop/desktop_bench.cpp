// The program beside the toolkit's floor (a Qt window with a tray icon that draws a picture and a
// text), started alternately on the current X display: start -> window mapped, PSS 5 s later and
// wake-ups while idle (the context switches of all its threads), median of N runs each, for these
// scenarios: Demo, Demo with a session bus (as on every desktop), a mouse inside k27-sim with
// "Hide", and a mouse inside k27-sim with the window shown, in front and behind another program's
// window that has the keyboard. Without a session bus of its own (DBUS_SESSION_BUS_ADDRESS unset)
// the benchmark runs none in the other scenarios; the bus scenario starts a private one.
//
//   bench_desktop --program build/bin/qtx-k27 --floor build/bench/bare_window
//     [--floor-picture build/bin/skins/Main_Normal.bmp]
//     --sim build/bin/k27-sim [--runs 5] [--idle 30] [--settle 5] [--only Demo]
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Process group of the run in progress, or 0 between runs. runOnce sets it right after spawn, and
// onSignal reads it.
volatile pid_t runningChild = 0;  // its process group ends with the benchmark

// Calls nothing but kill and _exit, both allowed in a signal handler. The exit code 130 is 128 +
// 2, the shell's code for SIGINT, and SIGTERM gives the same one.
void onSignal(int)
{
    // With 0 the call would be kill(0, SIGKILL), which hits the benchmark's own process group.
    if (runningChild > 0)
        kill(-runningChild, SIGKILL);
    _exit(130);
}

struct Options {
    std::string program, floor, floorPicture, sim;
    int runs = 5;
    double idleSeconds = 30;
    double settleSeconds = 5;
    std::string only;  // run only the scenario whose name starts with this
};

struct Sample {
    std::optional<double> startMs;  // none: no window was expected or none appeared
    double pssMb = 0;
    double wakeups = 0;  // per 30 s
};

// Starts argv; returns the child's pid.
pid_t spawn(const std::vector<std::string>& args)
{
    // The pointers refer to the strings in args, so args has to stay unchanged until execv has
    // used them.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leads a group of its own, whose ID equals its pid. That is why kill(-pid) in
        // stop and onSignal reaches the simulator together with the program it runs, but not the
        // benchmark.
        setpgid(0, 0);
        // Only the presence of the variable counts, so even an empty value silences the child.
        if (std::getenv("BENCH_QUIET_CHILD")) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
        }
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which exit would run and flush a second time.
        _exit(127);
    }
    return pid;
}

// Gives an empty string when the file can't be opened, as happens when a process ends between the
// listing of /proc and the read. fieldOf then reports -1.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes the number after the first occurrence of name, wherever it stands in the text; strtol
// skips the blanks in between. "Pss:   2048 kB" with "Pss:" gives 2048. A missing name gives -1.
long fieldOf(const std::string& text, const char* name)
{
    const std::size_t at = text.find(name);
    if (at == std::string::npos)
        return -1;
    return std::strtol(text.c_str() + at + std::strlen(name), nullptr, 10);
}

// Gives -1 for a process that has gone, which ends the walk up the ancestors in findProcess.
pid_t parentOf(pid_t pid) { return static_cast<pid_t>(fieldOf(readFile("/proc/" + std::to_string(pid) + "/status"), "PPid:")); }

// The process named like `exe` that is `root` or descends from it.
pid_t findProcess(pid_t root, const std::string& exe)
{
    // The kernel keeps at most 15 characters of a process name in comm, so a longer file name must
    // be cut the same way to match. Without a slash, rfind gives npos, and npos + 1 wraps to 0:
    // the whole string is used.
    const std::string name = exe.substr(exe.rfind('/') + 1).substr(0, 15);
    DIR* dir = opendir("/proc");
    pid_t found = 0;
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        // atoi gives 0 for the entries of /proc that are not processes, such as "meminfo".
        if (pid <= 0)
            continue;
        std::string comm = readFile("/proc/" + std::to_string(pid) + "/comm");
        while (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        if (comm != name)
            continue;
        // Starts with the process itself, so a program started directly matches root at once; one
        // started through the simulator is found by its parents. The name alone would not do, as
        // another instance may be running on the same desktop.
        for (pid_t p = pid; p > 1; p = parentOf(p)) {
            if (p == root) {
                found = pid;
                break;
            }
        }
        if (found)
            break;
    }
    if (dir)
        closedir(dir);
    return found;
}

// The kernel gives the figure in kB: 2048 becomes 2.0. PSS divides each shared page among the
// processes that map it, so Qt's libraries are not charged in full to one program.
double pssMb(pid_t pid)
{
    return double(fieldOf(readFile("/proc/" + std::to_string(pid) + "/smaps_rollup"), "Pss:")) / 1024.0;
}

// Context switches of each thread of pid, by thread ID.
std::map<std::string, long> switches(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::map<std::string, long> counts;
    DIR* dir = opendir(tasks.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr) {
        if (e->d_name[0] == '.')
            continue;
        const std::string status = readFile(tasks + "/" + e->d_name + "/status");
        // "voluntary_ctxt_switches:" is also the tail of the nonvoluntary name; the search finds
        // the right line because the kernel writes the voluntary count first. The clamp to 0
        // covers a thread that ended before its status was read, where fieldOf gives -1.
        counts[e->d_name] = std::max(0L, fieldOf(status, "voluntary_ctxt_switches:")) +
                            std::max(0L, fieldOf(status, "nonvoluntary_ctxt_switches:"));
    }
    if (dir)
        closedir(dir);
    return counts;
}

// Wake-ups between two counts: what each thread added, a thread started in between from zero.
long wakeupsBetween(const std::map<std::string, long>& before, const std::map<std::string, long>& after)
{
    // With before {10: 100, 11: 40} and after {10: 130, 12: 5} the sum is 30 + 5 = 35. Thread 11
    // has ended and adds nothing.
    long sum = 0;
    for (const auto& [tid, count] : after) {
        const auto old = before.find(tid);
        // min keeps a thread's share from going negative if its count is lower than before, for
        // instance when the ID was reused.
        sum += count - (old == before.end() ? 0 : std::min(old->second, count));
    }
    return sum;
}

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Asks the whole group to end, looks for the child's exit every 50 ms for about 2 s, then kills
// the group. waitpid also reaps the child, so no zombie stays in /proc for the next run.
void stop(pid_t pid)
{
    kill(-pid, SIGTERM);
    for (int i = 0; i < 40; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        sleepFor(0.05);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    sleepFor(0.2);
}

// Waits for the first top-level window mapped after the connection began listening.
std::optional<Clock::time_point> waitForMap(xcb_connection_t* x, double timeoutSeconds)
{
    const int fd = xcb_get_file_descriptor(x);
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (Clock::now() < deadline) {
        // The queue is emptied before each poll, because xcb may already have read events from the
        // socket into memory. poll would not wake for those.
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            // The top bit of response_type only marks events sent by another client, so it is
            // masked off. Windows with override_redirect, such as menus and tooltips, don't count
            // as the program's window.
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            std::free(event);
            if (mapped)
                return Clock::now();
        }
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // At least 1 ms: less than a millisecond left is cut to 0, and a negative timeout would
        // make poll wait without end.
        poll(&p, 1, int(std::max<long>(1, left.count())));
    }
    return std::nullopt;
}

// Another program's window over the left part of the screen, given the keyboard focus, as when
// the user goes on working in another program. Returns its id.
xcb_window_t coverWithOtherWindow(xcb_connection_t* x)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t window = xcb_generate_id(x);
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(x, window);
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // xcb only buffers requests. Without the flush the window might not appear before the idle
    // measurement.
    xcb_flush(x);
    return window;
}

// Throws away events left from earlier runs; otherwise waitForMap could take an old window for the
// new program's and report far too short a start.
void drain(xcb_connection_t* x)
{
    xcb_flush(x);
    while (xcb_generic_event_t* event = xcb_poll_for_event(x))
        std::free(event);
}

// One run from start to stop. The child is the simulator when insideSim is set and the program
// itself otherwise, so memory and wake-ups are read from the process findProcess picks, while stop
// acts on the child's group.
Sample runOnce(xcb_connection_t* x, const Options& o, const std::string& exe,
               const std::vector<std::string>& args, bool insideSim, bool expectWindow, bool behindOther)
{
    std::vector<std::string> command;
    if (insideSim)
        command = {o.sim, "--no-stdin", "--quiet", "--"};
    command.push_back(exe);
    command.insert(command.end(), args.begin(), args.end());
    drain(x);
    const auto t0 = Clock::now();
    const pid_t child = spawn(command);
    runningChild = child;
    Sample s;
    if (expectWindow) {
        // A window that fails to appear within 30 s leaves startMs empty, and the run goes on with
        // the other measurements.
        if (const auto mapped = waitForMap(x, 30))
            s.startMs = std::chrono::duration<double, std::milli>(*mapped - t0).count();
    }
    std::optional<xcb_window_t> other;
    if (behindOther) {
        sleepFor(1);  // what the start opens has come up
        other = coverWithOtherWindow(x);
    }
    sleepFor(o.settleSeconds);
    const pid_t pid = findProcess(child, exe);
    if (pid > 0) {
        s.pssMb = pssMb(pid);
        const auto before = switches(pid);
        sleepFor(o.idleSeconds);
        // Scaled to 30 s, so different --idle values compare: 50 wake-ups in 60 s count as 25.
        // main keeps idleSeconds at 1 or more, so the division is defined.
        s.wakeups = double(wakeupsBetween(before, switches(pid))) * 30.0 / o.idleSeconds;
    }
    stop(child);
    // Cleared only after stop, so a signal that arrives during the shutdown still kills the group.
    runningChild = 0;
    if (other) {
        xcb_destroy_window(x, *other);
        xcb_flush(x);
    }
    return s;
}

// A private session bus for the programs started while it lives (DBUS_SESSION_BUS_ADDRESS).
class SessionBus {
public:
    static std::unique_ptr<SessionBus> start()
    {
        int out[2];
        if (pipe(out) != 0)
            return nullptr;
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr);
            _exit(127);
        }
        close(out[1]);
        std::string address;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        close(out[0]);
        if (address.empty()) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return nullptr;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        return std::unique_ptr<SessionBus>(new SessionBus(pid));
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    ~SessionBus()
    {
        if (pid_ <= 0)
            return;
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        kill(-pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    explicit SessionBus(pid_t pid) : pid_(pid) {}
    pid_t pid_ = 0;
};

// Sorts its own copy. {3, 1, 2} gives 2, {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and an empty list
// gives NaN, which fmt prints as "-".
double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Summary {
    double startMs = NAN, pssMb = NAN, wakeups = NAN;
};

Summary summarise(const std::vector<Sample>& samples)
{
    std::vector<double> start, pss, wake;
    for (const Sample& s : samples) {
        // Runs without a start time are left out, not counted as 0. If no run has one, the median
        // is NaN.
        if (s.startMs)
            start.push_back(*s.startMs);
        pss.push_back(s.pssMb);
        wake.push_back(s.wakeups);
    }
    return {median(start), median(pss), median(wake)};
}

// NaN passes through arithmetic, so a ratio with a missing start time also prints as "-".
std::string fmt(double v, const char* format)
{
    if (std::isnan(v))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--program") o.program = value;
        else if (key == "--floor") o.floor = value;
        else if (key == "--floor-picture") o.floorPicture = value;
        else if (key == "--sim") o.sim = value;
        else if (key == "--runs") o.runs = std::max(1, std::atoi(value.c_str()));
        else if (key == "--idle") o.idleSeconds = std::max(1.0, std::atof(value.c_str()));
        else if (key == "--settle") o.settleSeconds = std::max(0.0, std::atof(value.c_str()));
        else if (key == "--only") o.only = value;
    }
    if (o.program.empty() || o.floor.empty() || o.sim.empty()) {
        std::fprintf(stderr, "usage: %s --program P --floor F [--floor-picture FILE] --sim S [--runs N] [--idle S] [--settle S] [--only SCENARIO]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    setenv("BENCH_QUIET_CHILD", "1", 0);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    struct Scenario {
        const char* name;
        std::vector<std::string> args;
        bool insideSim;
        bool programWindow;
        bool behindOther;  // another window is put in front of it and has the keyboard
        bool sessionBus;   // a session bus runs, as on a desktop
    };
    const Scenario scenarios[] = {
        {"Demo", {"Demo"}, false, true, false, false},
        {"Demo, session bus", {"Demo"}, false, true, false, true},
        {"mouse, Hide", {"Hide"}, true, false, false, false},
        {"mouse, window shown", {}, true, true, false, false},
        {"mouse, window shown, session bus", {}, true, true, false, true},
        {"mouse, window behind another", {}, true, true, true, false},
    };
    const std::vector<std::string> floorArgs =
        o.floorPicture.empty() ? std::vector<std::string>{} : std::vector<std::string>{o.floorPicture};
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::printf("desktop: %d runs each, alternately; PSS %.0f s after the start or the window; "
                "wake-ups over %.0f s idle, per 30 s; medians\n\n",
                o.runs, o.settleSeconds, o.idleSeconds);
    std::printf("| scenario | program | start -> window | PSS | wake-ups / 30 s |\n|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (const Scenario& sc : scenarios) {
        if (std::string(sc.name).rfind(o.only, 0) != 0)
            continue;
        std::unique_ptr<SessionBus> bus;
        if (sc.sessionBus && !(bus = SessionBus::start())) {
            std::printf("| %s | - | no dbus-daemon | | |\n", sc.name);
            continue;
        }
        std::vector<Sample> floorSamples, programSamples;
        for (int run = 0; run < o.runs; ++run) {
            floorSamples.push_back(runOnce(x, o, o.floor, floorArgs, sc.insideSim, true, sc.behindOther));
            programSamples.push_back(runOnce(x, o, o.program, sc.args, sc.insideSim, sc.programWindow, sc.behindOther));
        }
        bus.reset();
        const Summary f = summarise(floorSamples), p = summarise(programSamples);
        std::printf("| %s | bare Qt window + tray | %s ms | %s MB | %s |\n", sc.name,
                    fmt(f.startMs, "%.0f").c_str(), fmt(f.pssMb, "%.1f").c_str(), fmt(f.wakeups, "%.0f").c_str());
        std::printf("| %s | qtx-k27 | %s ms | %s MB | %s |\n", sc.name, fmt(p.startMs, "%.0f").c_str(),
                    fmt(p.pssMb, "%.1f").c_str(), fmt(p.wakeups, "%.0f").c_str());
        std::printf("| %s | ratio / difference | %s x | +%s MB | %s |\n", sc.name,
                    fmt(p.startMs / f.startMs, "%.2f").c_str(), fmt(p.pssMb - f.pssMb, "%.1f").c_str(),
                    fmt(p.wakeups, "%.0f").c_str());
        std::fflush(stdout);
    }
    xcb_disconnect(x);
    return 0;
}
