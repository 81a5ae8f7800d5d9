// The steps of the GUI thread's device waits: they wake for what arrives and keep the thread's
// timing as it was.
#include "device/event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/prctl.h>

#include <atomic>
#include <csignal>
#include <thread>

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

std::atomic<int> signalsCaught{0};

TEST(EventPump, ASleepEndsAtItsDeadlineThoughSignalsInterruptIt)
{
    // A handler without SA_RESTART: each signal cuts the sleep short with EINTR.
    struct sigaction handler {};
    struct sigaction previous {};
    handler.sa_handler = [](int) { signalsCaught.fetch_add(1); };
    sigemptyset(&handler.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);
    signalsCaught = 0;

    const pthread_t sleeper = pthread_self();
    std::atomic<bool> awake{false};
    std::thread sender([&] {
        while (!awake) {
            pthread_kill(sleeper, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    SleepUntil(deadline);
    const auto woke = std::chrono::steady_clock::now();
    awake = true;
    sender.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_GT(signalsCaught.load(), 0);
    EXPECT_GE(woke, deadline);

    // Deadlines that have passed, the clock's start and its least value among them: no sleep.
    for (const auto past : {std::chrono::steady_clock::now() - std::chrono::hours(1),
                            std::chrono::steady_clock::time_point{},
                            std::chrono::steady_clock::time_point::min()})
        SleepUntil(past);
}

}  // namespace
