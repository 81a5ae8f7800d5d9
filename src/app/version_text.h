// What `--version` prints for the program and for qtx-k27ctl: name, version, licence.
#pragma once

#include "build_config.h"

#include <string>

inline std::string ProgramVersionText(const std::string& program)
{
    return program + " " + kProgramVersion
        + "\n"
          "Licence GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
          "This is free software: you are free to change and redistribute it. There is NO WARRANTY.\n";
}
