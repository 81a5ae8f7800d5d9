// Device protocols wait for fixed short times: a 2 ms gap between two transfers, a millisecond
// between two polls. Linux lets a sleep overrun by the thread's timer slack (50 us unless set)
// plus the wake-up delay, so that it can bundle wake-ups; on a busy machine that adds up to a
// tenth of every such wait. While a PreciseTiming lives, the calling thread's sleeps and timed
// waits (poll timeouts included) end as close to their time as the kernel allows; the thread's
// previous slack comes back when it ends.
#pragma once

class PreciseTiming {
public:
    PreciseTiming();
    ~PreciseTiming();
    PreciseTiming(const PreciseTiming&) = delete;
    PreciseTiming& operator=(const PreciseTiming&) = delete;

private:
    long previous = -1;  // the slack to restore, -1 when it was not changed
};
