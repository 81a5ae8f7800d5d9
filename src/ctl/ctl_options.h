// The command line of qtx-k27ctl: global options anywhere among the words, the command and its
// arguments in order.
#pragma once

#include <string>
#include <vector>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CtlRequest {
    std::vector<std::string> words;  // the command and its arguments
    int device = 0;                  // -d N: the mouse, counted from 0 as `list` shows them
    bool json = false;               // --json
    bool yes = false;                // --yes: no question before flashing
    bool help = false;               // -h / --help
    bool version = false;            // --version
    bool fnLayer = false;            // --fn: set button works on the FN layer
};

// False with a reason for an unknown option or a bad -d value.
bool ParseCtlArguments(const std::vector<std::string>& arguments, CtlRequest& request,
                       std::string& error);

// A whole decimal number in [min, max]; false for anything else.
bool ParseNumber(const std::string& text, long min, long max, long& value);
