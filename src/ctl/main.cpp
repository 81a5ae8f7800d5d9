// qtx-k27ctl: the QTX-K27 mouse from the command line, without a display.
#include "app/log_rules.h"
#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"

#include <QCoreApplication>

#include <cstdio>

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
    return RunCtl(request);
}
