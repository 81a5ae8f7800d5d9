/*
 * Turns the argument list into flags. Words may come in any order and add up, repeats change
 * nothing, and an empty list leaves all flags false.
 */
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
