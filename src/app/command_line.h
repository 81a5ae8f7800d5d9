// The four command-line words. Each argument is compared, whole and case-sensitively, with the
// words in this order; the first equal word applies, any other argument is ignored.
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
