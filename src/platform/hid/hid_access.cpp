/*
 * Builds the messages for a device node that cannot be opened, adding the udev advice only when
 * the error code means missing rights.
 */
#include "platform/hid/hid_access.h"

#include "build_config.h"

#include <cerrno>
#include <cstring>

bool IsAccessDenied(int openError)
{
    return openError == EACCES || openError == EPERM;
}

std::string UdevRuleAdvice()
{
    return std::string("install the udev rule ") + kUdevRuleName + " (" + kUdevRuleInstallPath
        + "; copy it to /etc/udev/rules.d when udev does not read that folder), then plug the mouse"
          " in again";
}

std::string HidAccessProblem(const std::string& node, int openError)
{
    // openError must be the errno value saved from the failed open, since strerror turns it into
    // the reason.
    std::string text = "cannot open " + node + ": " + std::strerror(openError);
    if (IsAccessDenied(openError))
        text += "; " + UdevRuleAdvice();
    return text;
}

std::string HidAccessSummary(const std::string& node)
{
    return "No access to " + node + ": install the udev rule " + kUdevRuleName;
}
