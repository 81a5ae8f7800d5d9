// qtx-k27ctl: the QTX-K27 mouse from the command line, without a display.
#include "app/log_rules.h"
#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The device code's log stays quiet unless QT_LOGGING_RULES asks for it.
    QuietLogByDefault(false);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    CtlRequest request;
    std::string error;
    if (!ParseCtlArguments(arguments, request, error)) {
        std::fprintf(stderr, "qtx-k27ctl: %s\n%s", error.c_str(), CtlHelp({}).c_str());
        return kExitUsage;
    }
    const int status = RunCtl(request);
    // Output that could not be written (a full disk) is a failure, as for the shell's own tools.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "qtx-k27ctl: cannot write the output: %s\n", std::strerror(errno));
        return status == kExitOk ? kExitFailure : status;
    }
    return status;
}
