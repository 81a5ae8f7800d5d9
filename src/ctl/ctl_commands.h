// The commands of qtx-k27ctl. Each prints its result on standard output (as JSON with --json
// where it offers that), reasons for a failure on standard error, and returns the exit code:
// 0 success, 1 failure, 2 usage.
#pragma once

#include "ctl/ctl_options.h"

#include <string>

class CtlSession;

// Runs the request (help included).
int RunCtl(const CtlRequest& request);

// The help text of one command, or the overview for an empty or unknown name.
std::string CtlHelp(const std::string& command);

// flash [FILE.hex] (ctl_flash.cpp).
int RunFlash(CtlSession& session, const CtlRequest& request);
// profile list | activate | name | bind | export | import (ctl_profiles.cpp).
int RunProfile(CtlSession& session, const CtlRequest& request);
// values [functions] (ctl_values.cpp).
int RunValues(CtlSession& session, const CtlRequest& request);
