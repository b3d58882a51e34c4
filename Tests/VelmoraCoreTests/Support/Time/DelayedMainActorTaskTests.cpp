/*
 * Checks the life of a delayed task against a manual clock, so time moves only when a test calls
 * advance and results are exact to the nanosecond. Due work runs during advance, not during
 * schedule. The handle owns the pending work: cancelling, overwriting or destroying it drops the
 * work. The clock's count of pending alarms shows whether anything was left behind.
 */
#include "Support/ManualClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Duration = ContinuousClock::Duration;
using dantrel::test::ManualClock;

class DelayedMainActorTaskTest : public testing::Test {
protected:
    // The caller must keep the returned handle; ignoring it would drop the work at the end of the
    // statement. The work captures the fixture, so handles must not outlive the test.
    DelayedMainActorTask::Handle scheduleRun(Duration after) {
        return DelayedMainActorTask::schedule(clock_, after, [this] { ++runs_; });
    }

    ManualClock clock_;
    int runs_ = 0;
};

TEST_F(DelayedMainActorTaskTest, RunsOnceWhenTheDelayHasPassedAndIgnoresLaterCancels) {
    ContinuousClock::Instant ranAt;
    DelayedMainActorTask::Handle handle = DelayedMainActorTask::schedule(clock_, 90ms, [&] {
        ++runs_;
        ranAt = clock_.now();
    });
    const ContinuousClock::Instant scheduledAt = clock_.now();

    // Stops at 89'999'999 ns, the last instant at which the task must still be waiting.
    clock_.advance(90ms - 1ns);
    EXPECT_EQ(runs_, 0);
    clock_.advance(1ns);
    EXPECT_EQ(runs_, 1);
    EXPECT_EQ(ranAt - scheduledAt, 90ms);

    handle.cancel();
    // A long advance after the run would expose a task that repeats or an alarm that was left set.
    clock_.advance(1h);
    EXPECT_EQ(runs_, 1);
    EXPECT_EQ(clock_.pendingAlarmCount(), 0u);
}

TEST_F(DelayedMainActorTaskTest, NoDelayRunsAtTheNextTurnNeverInsideSchedule) {
    for (const Duration delay : {Duration::zero(), Duration(-250ms), Duration::min()}) {
        SCOPED_TRACE(delay.count());
        runs_ = 0;
        const DelayedMainActorTask::Handle handle = scheduleRun(delay);
        EXPECT_EQ(runs_, 0);
        // Advancing by zero gives the clock a turn without moving time, which is enough for zero
        // and negative delays alike.
        clock_.advance(0ns);
        EXPECT_EQ(runs_, 1);
    }
}

TEST_F(DelayedMainActorTaskTest, CancellingBeforeTheTaskStartsRunsNothing) {
    DelayedMainActorTask::Handle handle = scheduleRun(0ns);
    handle.cancel();
    clock_.advance(0ns);
    clock_.advance(1h);
    EXPECT_EQ(runs_, 0);
}

TEST_F(DelayedMainActorTaskTest, CancellingDuringTheWaitEndsItAndReleasesTheWork) {
    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> watcher = captured;
    DelayedMainActorTask::Handle handle =
        DelayedMainActorTask::schedule(clock_, 300ms, [this, captured] { ++runs_; });
    // From here the closure holds the only strong reference, so the weak pointer expires exactly
    // when the closure is destroyed.
    captured.reset();

    clock_.advance(150ms);
    ASSERT_FALSE(watcher.expired());
    handle.cancel();
    EXPECT_TRUE(watcher.expired());
    EXPECT_EQ(clock_.pendingAlarmCount(), 0u);

    clock_.advance(1h);
    EXPECT_EQ(runs_, 0);
}

// The callers' pattern: cancel the handle held so far, keep the new one.
TEST_F(DelayedMainActorTaskTest, SchedulingAgainRunsOnlyTheNewestAfterItsFullDelay) {
    std::vector<std::string> ran;
    DelayedMainActorTask::Handle pending =
        DelayedMainActorTask::schedule(clock_, 220ms, [&] { ran.push_back("first"); });
    // The first task has 20 ms left here. The second is due at 420 ms, so the next advance, to 419
    // ms, passes the first deadline of 220 ms and would reveal a failed cancel.
    clock_.advance(200ms);
    pending.cancel();
    pending = DelayedMainActorTask::schedule(clock_, 220ms, [&] { ran.push_back("second"); });

    clock_.advance(219ms);
    EXPECT_TRUE(ran.empty());
    clock_.advance(1ms);
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST_F(DelayedMainActorTaskTest, DestroyingOrOverwritingAHandleDropsItsWork) {
    { const DelayedMainActorTask::Handle dropped = scheduleRun(10ms); }
    // Three tasks with the same deadline are made in this test. The first ended with its block,
    // this one is overwritten, and only the third, whose ownership moves on, adds to the count.
    DelayedMainActorTask::Handle overwritten = scheduleRun(10ms);
    overwritten = DelayedMainActorTask::Handle();
    DelayedMainActorTask::Handle moved = scheduleRun(10ms);
    const DelayedMainActorTask::Handle kept = std::move(moved);
    moved.cancel(); // a moved-from handle holds nothing to cancel

    clock_.advance(1s);
    EXPECT_EQ(runs_, 1);
}

TEST_F(DelayedMainActorTaskTest, WorkThatCancelsOrReplacesItsOwnHandleIsNotInterrupted) {
    std::vector<std::string> steps;
    DelayedMainActorTask::Handle handle;
    handle = DelayedMainActorTask::schedule(clock_, 10ms, [&] {
        steps.push_back("started");
        // The closure has to survive its own cancel: the next line still uses its captures.
        handle.cancel();
        steps.push_back("finished");
    });
    clock_.advance(10ms);
    EXPECT_EQ(steps, (std::vector<std::string>{"started", "finished"}));

    // A poll that schedules its next round into the handle that ran it.
    std::function<void()> poll = [&] {
        ++runs_;
        // Assigning here discards the handle of the work that is running, which must neither stop
        // it nor destroy what it uses.
        handle = DelayedMainActorTask::schedule(clock_, 100ms, poll);
    };
    handle = DelayedMainActorTask::schedule(clock_, 100ms, poll);
    // Rounds run at 100, 200 and 300 ms, and the fourth waits for 400 ms. This works only if time
    // stands at each deadline while its work runs, since the next delay counts from there.
    clock_.advance(350ms);
    EXPECT_EQ(runs_, 3);
    EXPECT_EQ(clock_.pendingAlarmCount(), 1u);
}

TEST_F(DelayedMainActorTaskTest, PendingWorkRunsInDeadlineOrderEachAtItsDeadline) {
    const ContinuousClock::Instant start = clock_.now();
    std::vector<std::pair<std::string, Duration>> ran;
    auto record = [&](std::string name) {
        // The name is copied because the parameter is gone when the work runs; the rest is
        // captured by reference.
        return [&, name] {
            ran.emplace_back(name, clock_.now() - start);
        };
    };
    const auto late = DelayedMainActorTask::schedule(clock_, 30ms, record("late"));
    const auto early = DelayedMainActorTask::schedule(clock_, 10ms, record("early"));
    const auto tied = DelayedMainActorTask::schedule(clock_, 10ms, record("tied"));

    // One advance passes all three deadlines, yet each task must see its own deadline as the
    // current time, not 1 s. Equal deadlines run in the order of scheduling.
    clock_.advance(1s);
    const std::vector<std::pair<std::string, Duration>> expected = {
        {"early", 10ms}, {"tied", 10ms}, {"late", 30ms}};
    EXPECT_EQ(ran, expected);
}

TEST_F(DelayedMainActorTaskTest, LongestDelayNeverWrapsAroundToRunEarly) {
    // Adding the largest duration to a later current time would overflow, and a wrapped deadline
    // would lie in the past and be due at once.
    const DelayedMainActorTask::Handle handle = scheduleRun(Duration::max());
    clock_.advance(24h * 365 * 100);
    EXPECT_EQ(runs_, 0);
    EXPECT_EQ(clock_.pendingAlarmCount(), 1u);
}

} // namespace
} // namespace velmora
