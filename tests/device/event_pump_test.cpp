// The steps of the GUI thread's device waits: they wake for what arrives and keep the thread's
// timing as it was.
#include "device/event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/prctl.h>

namespace {

TEST(EventPump, AnEventWaitEndsForAQueuedReplyATimerAndNothingAtAll)
{
    // A reply handed over as a queued call (as the reader thread does), a timer of someone else,
    // and nothing at all: each step returns, so the loop sees its flag (or its clock) change.
    for (int source = 0; source < 3; ++source) {
        SCOPED_TRACE(source);
        bool arrived = false;
        if (source == 0)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { arrived = true; }, Qt::QueuedConnection);
        else if (source == 1)
            QTimer::singleShot(3, [&] { arrived = true; });
        EventWait wait;
        int steps = 0;
        while (!arrived && steps < (source == 2 ? 5 : 1000)) {
            wait.Step();
            ++steps;
        }
        EXPECT_EQ(arrived, source != 2);
    }
}

TEST(EventPump, WaitsGiveTheThreadItsTimerSlackBack)
{
    const int before = prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL);
    ASSERT_GT(before, 1);
    {
        EventWait outer;
        EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 1);
        {
            EventWait inner;
            inner.Step();
        }
        EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), 1);
        PumpEventsFor(std::chrono::microseconds(300));
        outer.Step();
    }
    PumpEventsUntil(std::chrono::steady_clock::now() + std::chrono::microseconds(300));
    EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0UL, 0UL, 0UL, 0UL), before);
}

TEST(EventPump, AnEventLoopOpenedInsideAStepIsNotWokenByTheTick)
{
    // An event handled inside the wait opens a modal window (here: an event loop for 60 ms). The
    // wait's tick must not wake that loop every millisecond while it runs.
    int wakeUps = 0;
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            QEventLoop modal;
            QTimer::singleShot(60, &modal, &QEventLoop::quit);
            const auto counter = QObject::connect(QAbstractEventDispatcher::instance(),
                                                  &QAbstractEventDispatcher::aboutToBlock, [&] { ++wakeUps; });
            modal.exec();
            QObject::disconnect(counter);
            ran = true;
        },
        Qt::QueuedConnection);
    EventWait wait;
    for (int steps = 0; !ran && steps < 1000; ++steps)
        wait.Step();
    ASSERT_TRUE(ran);
    EXPECT_LT(wakeUps, 10);
}

}  // namespace
