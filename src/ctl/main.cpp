// qtx-k27ctl: the QTX-K27 mouse from the command line, without a display.
#include "app/log_rules.h"
#include "ctl/ctl_commands.h"
#include "ctl/ctl_options.h"
#include "platform/files/user_files.h"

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
    // A user file that cannot be read is left alone (defaults are used): said once on stderr.
    SetUserFileNoticeHandler([](UserFileNotice notice, const std::filesystem::path& path) {
        if (notice == UserFileNotice::Unreadable)
            std::fprintf(stderr, "qtx-k27ctl: cannot read %s: left unchanged, defaults are used\n", path.c_str());
        else
            std::fprintf(stderr, "qtx-k27ctl: cannot write to the settings folder %s\n", path.c_str());
    });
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
