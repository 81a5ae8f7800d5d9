// Access to the mouse's hidraw nodes: the nodes belong to root until the udev rule shipped with
// the program gives them to the user at the seat. These texts say so, for the window, the tray,
// the log and qtx-k27ctl alike.
#pragma once

#include <string>

// Whether an open failed for want of the right to read and write the node.
bool IsAccessDenied(int openError);
// "install the udev rule ... then plug the mouse in again".
std::string UdevRuleAdvice();
// "cannot open NODE: REASON", followed by the advice when the access right is missing.
std::string HidAccessProblem(const std::string& node, int openError);
// The short form for a status line: "No access to NODE: install the udev rule NAME".
std::string HidAccessSummary(const std::string& node);
