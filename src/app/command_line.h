// The four command-line words. Each argument is compared, whole and case-sensitively, with the
// words in this order; the first equal word applies, any other argument is ignored. "--help" and
// "--version" are answered before anything starts.
#pragma once

#include <string>
#include <vector>

struct CommandWords {
    bool closeRunning = false;  // "Destroy": only close the running instance
    bool purgeOnExit = false;   // "DestroyDelete": the running instance deletes user data
    bool hide = false;          // "Hide": do not open the window at the first arrival
    bool demo = false;          // "Demo": every model works without hardware
};

// `arguments` without the program name.
CommandWords ParseCommandWords(const std::vector<std::string>& arguments);

// A question the program answers on standard output and ends with status 0, without a display,
// without starting and without touching a running instance.
enum class InfoRequest {
    None,
    Help,     // "--help" or "-h"
    Version,  // "--version"
};
// The first of the two among the arguments (without the program name).
InfoRequest FindInfoRequest(const std::vector<std::string>& arguments);

// What `qtx-k27 --help` prints.
std::string ProgramHelpText();
