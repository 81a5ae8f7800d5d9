// Fault options of the simulated mouse: each one makes it misbehave in a way the host must survive.
// They are set at start (k27-sim options, test code) or at run time (the control channel).
#pragma once

#include <string>
#include <string_view>

namespace qtxsim {

struct SimFaults {
    unsigned latencyMs = 0;        // added to every transfer
    int dropAcks = 0;              // acknowledgements to swallow: 0 none, -1 all, n the next n
    bool readyStuck = false;       // the ready flag (report 0x40) never becomes non-zero
    unsigned readyDelayPolls = 0;  // ready-flag reads that still give 0 after each memory request
    bool wrongReportId = false;    // feature reads come back with another report ID in byte 0
    bool corruptChecksums = false; // stored checksums of the settings and key blocks are broken
    int stageCount = 5;            // DPI stages the status report claims (5, 6, 8, or anything)
    int maxDpiStep = 0;            // maximum DPI step in the status report, 0 = none
    bool hardwareError = false;    // the status report flags a hardware fault
    int unplugAfter = -1;          // the mouse drops off the bus after this many transfers; -1 never
    bool bootRefuseWrites = false; // the boot loader answers every write with a failure status
    bool bootCorruptWrites = false;// the boot loader stores written data with one byte flipped
};

// Applies one "name" or "name=value" setting (names as listed by faultHelp()). On failure returns
// false and says why in *error.
bool applyFault(SimFaults& faults, std::string_view setting, std::string* error = nullptr);

// One line per fault name: "  name[=value]  meaning".
std::string faultHelp();

}  // namespace qtxsim
