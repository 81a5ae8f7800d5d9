// The control channel of k27-sim: one command a line, from stdin and from a FIFO.
#pragma once

#include <string>

class SimTestbed;

// Runs one command line against the testbed; returns the text to print (may be empty). Sets
// *quit for "quit".
std::string runControlCommand(SimTestbed& testbed, const std::string& line, bool* quit);

// The text of "help" (also part of --help).
const char* controlHelp();
