/*
 * Cuts the calling thread's timer slack to the minimum while a PreciseTiming exists, and
 * SleepUntil holds one during its absolute sleep.
 */
#include "platform/timing/precise_timing.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace {

// The least slack there is: 1 ns (0 would mean "the thread's default").
constexpr unsigned long kLeastSlackNs = 1;

}  // namespace

PreciseTiming::PreciseTiming()
{
    const int slack = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    // The old value is kept only if the change succeeded, so the destructor restores nothing
    // otherwise. It must run on the same thread, because slack is per thread.
    if (slack > 0 && static_cast<unsigned long>(slack) != kLeastSlackNs
        && prctl(PR_SET_TIMERSLACK, kLeastSlackNs, 0UL, 0UL, 0UL) == 0)
        previous = slack;
}

PreciseTiming::~PreciseTiming()
{
    if (previous > 0)
        prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous), 0UL, 0UL, 0UL);
}

void SleepUntil(std::chrono::steady_clock::time_point deadline)
{
    // steady_clock is CLOCK_MONOTONIC on Linux.
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(deadline.time_since_epoch()).count();
    if (since <= 0 || deadline <= steady_clock::now())
        return;
    timespec at{};
    at.tv_sec = static_cast<time_t>(since / 1'000'000'000);
    at.tv_nsec = static_cast<long>(since % 1'000'000'000);
    const PreciseTiming precise;
    // The deadline is absolute, so repeating after a signal adds no time.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
