/*
 * Runs tasks on the scheduler's own thread and watches them from the test's thread through
 * promises. The tests cover order, cancellation, failing tasks and a scheduler destroyed from
 * within a task.
 */
#include "Kestrune/Shared/Time/ThreadScheduler.h"
#include "Support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

namespace kestrune {
namespace {

using namespace std::chrono_literals;

TEST(ThreadSchedulerTests, DueTasksRunOnItsThreadInOrder) {
    ThreadScheduler scheduler;
    std::vector<int> order;
    std::promise<std::thread::id> done;
    scheduler.schedule(0ns, [&] { order.push_back(1); });
    // Were the deadline really five seconds in the past, this task could overtake the first one.
    scheduler.schedule(-5s, [&] { order.push_back(2); });
    scheduler.schedule(0ns, [&] {
        order.push_back(3);
        done.set_value(std::this_thread::get_id());
    });
    // Waiting for the last task also makes it valid to read `order`, which the other thread has
    // been filling.
    EXPECT_NE(done.get_future().get(), std::this_thread::get_id());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "a negative delay means now, not earlier";
}

TEST(ThreadSchedulerTests, ACancelledTaskNeverRunsAndAFailingOneIsLogged) {
    // Installed before the scheduler is built, so the sink outlives the scheduler's thread.
    const auto logs = test::RecordingLogSink::install();
    ThreadScheduler scheduler;
    bool cancelledRan = false;
    std::promise<void> done;
    // Far in the future, then cancelled: dropped with the scheduler at the
    // latest, never run.
    scheduler.schedule(std::chrono::nanoseconds::max(), [&] { cancelledRan = true; })->cancel();
    scheduler.schedule(0ns, [&] { cancelledRan = true; })->cancel();
    scheduler.schedule(0ns, [] { throw std::runtime_error("boom"); });
    // This task runs after the throwing one, which shows that an exception does not end the
    // thread.
    scheduler.schedule(0ns, [&] { done.set_value(); });
    done.get_future().get();
    EXPECT_FALSE(cancelledRan);
    bool logged = false;
    for (const auto& entry : logs.sink().entries()) {
        logged = logged || entry.message == "A scheduled task failed: boom";
    }
    EXPECT_TRUE(logged);
}

TEST(ThreadSchedulerTests, ATaskMayReleaseTheLastReferenceToItsScheduler) {
    auto scheduler = std::make_shared<ThreadScheduler>();
    std::promise<void> done;
    // Taken first, because the move into the capture below empties `scheduler`.
    auto* raw = scheduler.get();
    raw->schedule(0ns, [held = std::move(scheduler), &done]() mutable {
        // The closure holds the last reference, so this destroys the scheduler on its own thread,
        // where its destructor cannot join that thread. The lambda is mutable to allow the reset.
        held.reset();
        done.set_value();
    });
    done.get_future().get();
}

} // namespace
} // namespace kestrune
