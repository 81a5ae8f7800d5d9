/*
 * Turns one line of text into one testbed call and a text reply. The line is split at white space,
 * the first word picks the command, and arguments are checked before the testbed is touched. The
 * function keeps no state between lines. Failures start with "error", which the caller uses to
 * choose the output stream.
 */
#include "control.h"

#include "sim_testbed.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace {

// Accepts decimal, or hex after 0x, and the whole text must be used up: "0x81" gives 129, "12a"
// fails. A bare "0x" is too short for the prefix test and fails on its x. Unlike the option
// parser, "010" is 10 here.
bool number(const std::string& text, long& value) {
    int base = 10;
    std::string_view v = text;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        v.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, base);
    return !v.empty() && ec == std::errc() && end == v.data() + v.size();
}

}  // namespace

const char* controlHelp() {
    return "  plug [M]              plug mouse M in (default 0)\n"
           "  unplug [M]            unplug mouse M\n"
           "  replug [M]            unplug and plug again (new device number and node)\n"
           "  add [FAULT...]        add another mouse, with faults as in --fault; prints its index\n"
           "  key M CODE            mouse M sends a key event with data byte CODE (e.g. 0x81:\n"
           "                        launch program 1; 0xC0 + i: type text i)\n"
           "  dpi [M]               the DPI button: next stage, then a status report\n"
           "  status [M]            send a status report\n"
           "  fault M NAME[=VALUE]  set a fault on mouse M at run time (no-NAME clears it)\n"
           "  list                  one line per mouse\n"
           "  quit                  end k27-sim (and the command it runs)\n"
           "  help                  this text\n";
}

std::string runControlCommand(SimTestbed& testbed, const std::string& line, bool* quit) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') return {};
    const std::string& verb = words[0];

    // A missing word counts as mouse 0 and succeeds, so commands whose mouse is mandatory test the
    // word count first.
    auto mouseArg = [&](std::size_t at, long& index) {
        index = 0;
        return words.size() <= at || (number(words[at], index) && index >= 0 && index < testbed.mouseCount());
    };
    long m = 0;
    if (verb == "plug" || verb == "unplug" || verb == "replug" || verb == "dpi" || verb == "status") {
        if (!mouseArg(1, m)) return "error: no such mouse\n";
        bool ok = false;
        if (verb == "plug") ok = testbed.plug(int(m));
        else if (verb == "unplug") ok = testbed.unplug(int(m));
        else if (verb == "replug") ok = testbed.replug(int(m));
        else if (verb == "dpi") ok = testbed.pressDpiButton(int(m));
        else ok = testbed.sendStatus(int(m));
        return ok ? "ok\n" : "error: " + verb + " failed\n";
    }
    if (verb == "key") {
        long code = 0;
        // The range test comes before the cast to one byte; without it 0x181 would be sent as
        // 0x81.
        if (words.size() != 3 || !mouseArg(1, m) || !number(words[2], code) || code < 0 || code > 255)
            return "error: usage: key M CODE\n";
        return testbed.pressKey(int(m), std::uint8_t(code)) ? "ok\n" : "error: mouse not plugged\n";
    }
    if (verb == "fault") {
        if (words.size() != 3 || !mouseArg(1, m)) return "error: usage: fault M NAME[=VALUE]\n";
        std::string error;
        return testbed.setFault(int(m), words[2], &error) ? "ok\n" : "error: " + error + "\n";
    }
    if (verb == "add") {
        qtxsim::SimConfig config = testbed.defaultConfig();
        // The defaults may name mouse 0's memory file, which an added mouse must not share.
        config.memoryFile.clear();
        for (std::size_t i = 1; i < words.size(); ++i) {
            std::string error;
            // Faults go into a local copy, so one bad word returns before addMouse and leaves no
            // half-configured mouse.
            if (!qtxsim::applyFault(config.faults, words[i], &error)) return "error: " + error + "\n";
        }
        return "mouse " + std::to_string(testbed.addMouse(std::move(config))) + "\n";
    }
    if (verb == "list") return testbed.describe();
    if (verb == "help") return controlHelp();
    if (verb == "quit") {
        *quit = true;
        return {};
    }
    return "error: unknown command " + verb + " (try help)\n";
}
