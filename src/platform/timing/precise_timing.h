// Device protocols wait for fixed short times: a 2 ms gap between two transfers, a millisecond
// between two polls. Linux lets a sleep overrun by the thread's timer slack (50 us unless set)
// plus the wake-up delay, so that it can bundle wake-ups; on a busy machine that adds up to a
// tenth of every such wait. While a PreciseTiming lives, the calling thread's sleeps and timed
// waits (poll timeouts included) end as close to their time as the kernel allows; the thread's
// previous slack comes back when it ends.
#pragma once

#include <chrono>

class PreciseTiming {
public:
    PreciseTiming();
    ~PreciseTiming();
    PreciseTiming(const PreciseTiming&) = delete;
    PreciseTiming& operator=(const PreciseTiming&) = delete;

private:
    long previous = -1;  // the slack to restore, -1 when it was not changed
};

// Sleeps until `deadline` (an absolute time on the monotonic clock, so the sleep does not grow by
// the time spent getting to it), with the least timer slack while it sleeps. A signal does not
// cut it short. Returns at once when the deadline has passed.
void SleepUntil(std::chrono::steady_clock::time_point deadline);
