// The double-click time where the desktop keeps none the program can set (sway, a bare X server):
// the program keeps it and hands it to Qt, so that its own windows follow it.
#pragma once

#include <optional>

class ProgramDoubleClick {
public:
    std::optional<int> get() const;
    bool set(int milliseconds);

private:
    std::optional<int> value_;
};
