// Steps of the wait loops on the GUI thread. Every step lets pending events run (input reports,
// device changes, timers, window messages); none keeps the thread away from its events for more
// than about a millisecond.
#pragma once

#include "platform/timing/precise_timing.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>

// The longest doze of a timed wait between two looks at the events.
inline constexpr std::chrono::microseconds kPumpDoze{250};

// One step of a wait that ends at `deadline` (a transfer gap, a pause): lets pending events run,
// then sleeps until the deadline or for a quarter millisecond, whichever comes first, so the wait
// ends close to its deadline instead of up to a whole doze after it.
inline void PumpEventsUntil(std::chrono::steady_clock::time_point deadline)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    SleepUntil(std::min(deadline, std::chrono::steady_clock::now() + kPumpDoze));
}

// One step of a wait loop that has no deadline of its own: lets pending events run, then yields
// the processor briefly so the loop does not spin.
inline void PumpEvents()
{
    PumpEventsUntil(std::chrono::steady_clock::now() + kPumpDoze);
}

// Pumps events until `wait` has passed.
inline void PumpEventsFor(std::chrono::steady_clock::duration wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do
        PumpEventsUntil(deadline);
    while (std::chrono::steady_clock::now() < deadline);
}

// A wait for something that an event brings: a reply the reader thread hands over, a device that
// goes or comes. Each Step() runs the pending events, or sleeps inside the event loop until the
// next event arrives (so a reply is seen as soon as it is there), but no longer than about a
// millisecond: a tick wakes the loop, so the caller looks at its clock and its flags as often as a
// pumping loop would. The tick is armed for one step at a time: a modal window or another event
// loop that an event opens inside a step is not woken every millisecond for as long as it runs.
class EventWait {
public:
    EventWait()
    {
        if (!QCoreApplication::instance())
            return;
        tick.emplace();
        tick->setTimerType(Qt::PreciseTimer);
        tick->setSingleShot(true);
        tick->setInterval(1);
    }
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    void Step()
    {
        if (!tick) {
            PumpEvents();
            return;
        }
        tick->start();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        tick->stop();
    }

private:
    const PreciseTiming precise;  // the tick and the loop's own timers keep their time
    std::optional<QTimer> tick;
};
