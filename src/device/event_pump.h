// One step of a wait loop on the GUI thread: lets pending events run (input reports, timers,
// window messages), then yields the processor briefly so the loop does not spin.
#pragma once

#include <QCoreApplication>

#include <chrono>
#include <thread>

inline void PumpEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::microseconds(250));
}
