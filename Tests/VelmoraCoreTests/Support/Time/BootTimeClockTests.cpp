/*
 * Checks a clock based on CLOCK_BOOTTIME, and the delayed tasks scheduled on it, in real time with
 * a real Qt event loop. The scheduling tests give a task a work item that fills an ObservedRun,
 * then turn the loop until the record shows a run. Since real timers may fire late, delays are
 * checked only as lower bounds. The tests need a QCoreApplication to exist already, and they
 * compare against its thread.
 */
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;

ContinuousClock::Instant readBootTime() {
    timespec reading = {};
    ::clock_gettime(CLOCK_BOOTTIME, &reading);
    // Seconds and nanoseconds are added as durations, so a reading of 5 s and 250 ns becomes
    // 5'000'000'250 ns with no rounding.
    return ContinuousClock::Instant(std::chrono::seconds(reading.tv_sec) +
                                    std::chrono::nanoseconds(reading.tv_nsec));
}

// Runs the main thread's event loop until `done` holds, for at most a few
// seconds (the timers under test wait tens of milliseconds).
bool runEventLoopUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    // The condition is tested again each millisecond from inside the loop, so timers and posted
    // work are served between tests.
    poll.start(1ms);
    // This limit turns a task that never runs into a false result instead of a hang.
    QTimer::singleShot(5s, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// What a work item saw when it ran.
struct ObservedRun {
    int count = 0;
    bool onMainThread = false;
    ContinuousClock::Instant at;
};

// Both arguments are captured by reference, so the record and the clock must outlive the scheduled
// work. The tests declare them before the handle, which is therefore destroyed first.
std::function<void()> recordInto(ObservedRun& run, const ContinuousClock& clock) {
    return [&run, &clock] {
        ++run.count;
        run.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        run.at = clock.now();
    };
}

TEST(BootTimeClockTest, ReadsTheClockThatCountsSuspendedTime) {
    const BootTimeClock clock;
    // Two direct readings enclose the one under test, so the comparison needs no tolerance for the
    // time between calls.
    const ContinuousClock::Instant before = readBootTime();
    const ContinuousClock::Instant reading = clock.now();
    const ContinuousClock::Instant after = readBootTime();
    EXPECT_LE(before, reading);
    EXPECT_LE(reading, after);
}

TEST(BootTimeClockTest, TaskRunsOnTheMainThreadOnceItsDelayHasPassed) {
    BootTimeClock clock;
    ObservedRun run;
    // Taken before scheduling, so the span measured at the end can only be longer than the delay,
    // not shorter.
    const ContinuousClock::Instant scheduledAt = clock.now();
    const DelayedMainActorTask::Handle handle =
        DelayedMainActorTask::schedule(clock, 20ms, recordInto(run, clock));
    EXPECT_EQ(run.count, 0);

    ASSERT_TRUE(runEventLoopUntil([&] { return run.count > 0; }));
    EXPECT_EQ(run.count, 1);
    EXPECT_TRUE(run.onMainThread);
    EXPECT_GE(run.at - scheduledAt, 20ms);
}

// A zero delay has expired before the event loop turns, so the timer's
// descriptor is already readable when the cancel arrives.
TEST(BootTimeClockTest, CancelledTaskNeverRunsEvenWhenItsTimerHasExpired) {
    BootTimeClock clock;
    ObservedRun cancelled;
    ObservedRun later;
    DelayedMainActorTask::Handle expired =
        DelayedMainActorTask::schedule(clock, 0ns, recordInto(cancelled, clock));
    // This second task marks the point at which the loop has surely turned long enough for the
    // cancelled one to have shown itself.
    const DelayedMainActorTask::Handle waiting =
        DelayedMainActorTask::schedule(clock, 20ms, recordInto(later, clock));
    expired.cancel();

    ASSERT_TRUE(runEventLoopUntil([&] { return later.count > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(cancelled.count, 0);
}

// Holds the process at its descriptor limit until destroyed.
class DescriptorExhaustion {
public:
    DescriptorExhaustion() {
        ::getrlimit(RLIMIT_NOFILE, &original_);
        rlimit lowered = original_;
        // A soft limit of 1024 drops to 256 to keep the filling short; one of 100 stays, as the
        // limit is only ever lowered.
        lowered.rlim_cur = std::min<rlim_t>(original_.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            fillers_.push_back(descriptor);
        }
        // Read straight after the failed open, before another call can change errno, to tell a
        // full table from other failures.
        exhausted_ = errno == EMFILE;
    }
    ~DescriptorExhaustion() {
        for (const int descriptor : fillers_) {
            ::close(descriptor);
        }
        ::setrlimit(RLIMIT_NOFILE, &original_);
    }
    // A copy would close the same descriptors a second time.
    DescriptorExhaustion(const DescriptorExhaustion&) = delete;
    DescriptorExhaustion& operator=(const DescriptorExhaustion&) = delete;

    bool exhausted() const { return exhausted_; }

private:
    rlimit original_ = {};
    std::vector<int> fillers_;
    bool exhausted_ = false;
};

TEST(BootTimeClockTest, TaskStillRunsWhenNoTimerDescriptorIsLeft) {
    BootTimeClock clock;
    ObservedRun run;
    const ContinuousClock::Instant scheduledAt = clock.now();
    // Declared outside the block because a handle that goes away drops its task. Only the
    // scheduling happens under the shortage; the loop runs after the descriptors are back.
    DelayedMainActorTask::Handle handle;
    {
        const DescriptorExhaustion exhaustion;
        ASSERT_TRUE(exhaustion.exhausted());
        handle = DelayedMainActorTask::schedule(clock, 20ms, recordInto(run, clock));
    }

    ASSERT_TRUE(runEventLoopUntil([&] { return run.count > 0; }));
    EXPECT_EQ(run.count, 1);
    EXPECT_TRUE(run.onMainThread);
    EXPECT_GE(run.at - scheduledAt, 20ms);
}

} // namespace
} // namespace velmora
