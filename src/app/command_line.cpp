#include "app/command_line.h"

CommandWords ParseCommandWords(const std::vector<std::string>& arguments)
{
    CommandWords words;
    for (const std::string& argument : arguments) {
        if (argument == "Destroy")
            words.closeRunning = true;
        else if (argument == "DestroyDelete")
            words.purgeOnExit = true;
        else if (argument == "Hide")
            words.hide = true;
        else if (argument == "Demo")
            words.demo = true;
    }
    return words;
}

InfoRequest FindInfoRequest(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return InfoRequest::Help;
        if (argument == "--version")
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

std::string ProgramHelpText()
{
    return "Usage: qtx-k27 [Hide] [Demo] [Destroy [DestroyDelete]]\n"
           "\n"
           "The configuration tool of the QTX-K27 gaming mouse. It starts in the notification area\n"
           "(tray) and opens its window when the mouse is found. Only one instance runs per user: a\n"
           "second start opens the running one's window.\n"
           "\n"
           "  Hide           do not open the window when the mouse is found\n"
           "  Demo           work without a mouse (every model is a virtual device)\n"
           "  Destroy        end the running instance (it gets 10 s, then it is terminated)\n"
           "  DestroyDelete  with Destroy: the running instance deletes the user files as it ends\n"
           "  --help         this text\n"
           "  --version      the version\n"
           "\n"
           "The words are case-sensitive; any other argument is ignored. QT_LOGGING_RULES=\"qtx.*=true\"\n"
           "shows the program's log lines. qtx-k27ctl(1) sets the mouse up from the command line.\n"
           "See qtx-k27(1).\n";
}
