#include "platform/timing/precise_timing.h"

#include <sys/prctl.h>

namespace {

// The least slack there is: 1 ns (0 would mean "the thread's default").
constexpr unsigned long kLeastSlackNs = 1;

}  // namespace

PreciseTiming::PreciseTiming()
{
    const int slack = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    if (slack > 0 && static_cast<unsigned long>(slack) != kLeastSlackNs
        && prctl(PR_SET_TIMERSLACK, kLeastSlackNs, 0UL, 0UL, 0UL) == 0)
        previous = slack;
}

PreciseTiming::~PreciseTiming()
{
    if (previous > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous), 0UL, 0UL, 0UL);
}
