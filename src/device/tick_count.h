// The program's millisecond clock: monotonic, kept as 32 bits so it wraps like the tick counter
// that the device protocol and the transfer gaps are written against.
#pragma once

#include <chrono>
#include <cstdint>

inline std::uint32_t GetTickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
