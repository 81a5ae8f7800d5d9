/*
 * Turns fault settings written as text, such as "latency=5" or "no-latency", into changes of a
 * SimFaults. One table drives both jobs: applyFault() looks up the name, works out a number and
 * hands it to the entry's setter, and faultHelp() prints the same entries. A new fault therefore
 * needs a table entry, plus a special case in applyFault() if its off value is not 0.
 */
#include "sim_faults.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace qtxsim {
namespace {

// A Number needs a value, with one exception made in applyFault(). A Flag defaults to 1 but
// accepts a value too, so "ready-stuck=0" clears it.
enum class Kind { Flag, Number };

struct FaultEntry {
    const char* name;
    Kind kind;
    const char* argument;
    const char* help;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*set)(SimFaults&, long);
};

constexpr FaultEntry kFaults[] = {
    {"latency", Kind::Number, "=MS", "wait MS milliseconds in every transfer",
     [](SimFaults& f, long v) { f.latencyMs = static_cast<unsigned>(v); }},
    {"drop-acks", Kind::Number, "[=N]", "swallow the next N command acknowledgements (all without N)",
     [](SimFaults& f, long v) { f.dropAcks = static_cast<int>(v); }},
    {"ready-stuck", Kind::Flag, "", "the ready flag (report 0x40) stays 0",
     [](SimFaults& f, long v) { f.readyStuck = v != 0; }},
    {"ready-delay", Kind::Number, "=N", "the ready flag reads 0 N times after each memory request",
     [](SimFaults& f, long v) { f.readyDelayPolls = static_cast<unsigned>(v); }},
    {"wrong-report-id", Kind::Flag, "", "feature reads return another report ID in byte 0",
     [](SimFaults& f, long v) { f.wrongReportId = v != 0; }},
    {"corrupt-checksums", Kind::Flag, "", "break the stored checksums of the settings and key blocks",
     [](SimFaults& f, long v) { f.corruptChecksums = v != 0; }},
    {"stages", Kind::Number, "=N", "report N DPI stages in the status report (5, 6, 8)",
     [](SimFaults& f, long v) { f.stageCount = static_cast<int>(v); }},
    {"max-step", Kind::Number, "=N", "report a maximum DPI step of N",
     [](SimFaults& f, long v) { f.maxDpiStep = static_cast<int>(v); }},
    {"hardware-error", Kind::Flag, "", "the status report flags a hardware fault",
     [](SimFaults& f, long v) { f.hardwareError = v != 0; }},
    {"unplug-after", Kind::Number, "=N", "drop off the bus after N more transfers",
     [](SimFaults& f, long v) { f.unplugAfter = static_cast<int>(v); }},
    {"boot-refuse-writes", Kind::Flag, "", "the boot loader fails every write",
     [](SimFaults& f, long v) { f.bootRefuseWrites = v != 0; }},
    {"boot-corrupt-writes", Kind::Flag, "", "the boot loader stores written data with a flipped byte",
     [](SimFaults& f, long v) { f.bootCorruptWrites = v != 0; }},
};

// Accepts decimal or 0x-prefixed text and requires that all of it is used: "0x1F" gives 31, while
// "12ms" and an empty text fail.
bool parseNumber(std::string_view text, long& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// On failure the faults are left unchanged and the reason goes to error, which may be null.
bool applyFault(SimFaults& faults, std::string_view setting, std::string* error) {
    std::string_view name = setting;
    std::string_view valueText;
    bool hasValue = false;
    if (auto eq = setting.find('='); eq != std::string_view::npos) {
        name = setting.substr(0, eq);
        valueText = setting.substr(eq + 1);
        hasValue = true;
    }
    // "no-NAME" switches a fault off again.
    bool negate = false;
    if (name.substr(0, 3) == "no-") {
        name.remove_prefix(3);
        negate = true;
    }
    for (const FaultEntry& entry : kFaults) {
        if (name != entry.name) continue;
        long value = 1;
        // Switching off takes precedence, so a value after "no-NAME=" is ignored. Most faults
        // return to 0, but unplug-after needs -1, since 0 would mean no more transfers, and stages
        // goes back to 5.
        if (negate) {
            value = entry.kind == Kind::Flag ? 0 : (name == "unplug-after" ? -1 : 0);
            if (name == "stages") value = 5;
        } else if (hasValue) {
            if (!parseNumber(valueText, value) || value < -1 || value > 0xFFFF) {
                if (error) *error = "bad value for fault " + std::string(name);
                return false;
            }
        } else if (entry.kind == Kind::Number) {
            if (name != "drop-acks") {
                if (error) *error = "fault " + std::string(name) + " needs a value";
                return false;
            }
            // Without a value, drop-acks gets -1, which stands for all acknowledgements;
            // "drop-acks=3" gives 3 instead.
            value = -1;
        }
        entry.set(faults, value);
        return true;
    }
    if (error) *error = "unknown fault " + std::string(name);
    return false;
}

std::string faultHelp() {
    std::string text;
    for (const FaultEntry& entry : kFaults) {
        std::string head = std::string(entry.name) + entry.argument;
        // Pads the name to 22 columns to line up with the last line below; a longer name still
        // gets one space before its help text.
        head.resize(std::max<std::size_t>(head.size() + 1, 22), ' ');
        text += "  " + head + entry.help + '\n';
    }
    text += "  no-NAME               switch fault NAME off again\n";
    return text;
}

}  // namespace qtxsim
