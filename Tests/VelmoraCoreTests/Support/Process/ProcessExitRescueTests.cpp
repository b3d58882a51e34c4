#include "VelmoraCore/Support/Process/ProcessExitRescue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora {
namespace ProcessExitRescueTests {

// Spins until flag is set, yielding to the other threads.
void waitFor(const std::atomic<bool>& flag) {
    while (!flag.load()) {
        std::this_thread::yield();
    }
}

} // namespace ProcessExitRescueTests

using namespace ProcessExitRescueTests;

TEST(ProcessExitRescueTest, RunsEachHookStillHeldOnceInTheOrderAddedPastOneThatThrows) {
    ProcessExitRescue rescue;
    std::vector<std::string> ran;
    const ProcessExitRescue::Registration first = rescue.add([&ran] {
        ran.emplace_back("first");
        throw std::runtime_error("the disk is gone");
    });
    ProcessExitRescue::Registration dropped = rescue.add([&ran] { ran.emplace_back("dropped"); });
    ProcessExitRescue::Registration moved = rescue.add([&ran] { ran.emplace_back("moved"); });
    const ProcessExitRescue::Registration last = rescue.add([&ran] { ran.emplace_back("last"); });
    dropped.reset();
    const ProcessExitRescue::Registration holder = std::move(moved);
    EXPECT_FALSE(rescue.hasRun());

    rescue.run();
    rescue.run();

    EXPECT_EQ(ran, (std::vector<std::string>{"first", "moved", "last"}));
    EXPECT_TRUE(rescue.hasRun());
}

TEST(ProcessExitRescueTest, AHookMayRunTheRescueAgainOrDropItsOwnRegistration) {
    ProcessExitRescue rescue;
    int calls = 0;
    // As exit() called inside a hook runs the exit handler that runs the
    // rescue again.
    const ProcessExitRescue::Registration reentering = rescue.add([&rescue, &calls] {
        ++calls;
        rescue.run();
    });
    ProcessExitRescue::Registration self;
    self = rescue.add([&self, &calls] {
        ++calls;
        self.reset();
    });
    rescue.run();
    EXPECT_EQ(calls, 2);
}

// An ending learnt early reaches the hooks at once, and the run that ends
// the process still calls them; after it nothing does.
TEST(ProcessExitRescueTest, AnAnnouncedEndingReachesTheHooksBeforeTheRunThatStillCallsThem) {
    ProcessExitRescue rescue;
    std::vector<ProcessExitRescue::Ending> told;
    const ProcessExitRescue::Registration hook =
        rescue.add([&told](ProcessExitRescue::Ending ending) { told.push_back(ending); });

    rescue.announce(ProcessExitRescue::Ending::displayClosed);
    EXPECT_FALSE(rescue.hasRun());
    rescue.run();
    rescue.announce(ProcessExitRescue::Ending::displayClosed);

    EXPECT_EQ(told, (std::vector{ProcessExitRescue::Ending::displayClosed,
                                 ProcessExitRescue::Ending::other}));
}

// While a hook runs on one thread, what another thread does returns only
// once the hook is done: a second road's run() (which then ends the
// process) and the owner dropping the registration (which then frees what
// the hook saves).
TEST(ProcessExitRescueTest, AnotherThreadWaitsForTheRunningHook) {
    const struct {
        const char* name;
        std::function<void(ProcessExitRescue&, ProcessExitRescue::Registration&)> other;
    } cases[] = {
        {"a second run",
         [](ProcessExitRescue& rescue, auto&) {
             rescue.run();
         }},
        {"dropping the registration",
         [](auto&, ProcessExitRescue::Registration& registration) {
             registration.reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessExitRescue rescue;
        std::atomic<bool> hookStarted{false};
        std::atomic<bool> otherCalling{false};
        std::atomic<bool> hookDone{false};
        ProcessExitRescue::Registration registration = rescue.add([&] {
            hookStarted = true;
            waitFor(otherCalling);
            for (int turn = 0; turn < 10'000; ++turn) {
                std::this_thread::yield();
            }
            hookDone = true;
        });
        std::thread first([&rescue] { rescue.run(); });
        waitFor(hookStarted);
        bool doneWhenOtherReturned = false;
        std::thread second([&] {
            otherCalling = true;
            c.other(rescue, registration);
            doneWhenOtherReturned = hookDone.load();
        });
        first.join();
        second.join();
        EXPECT_TRUE(doneWhenOtherReturned);
    }
}

} // namespace velmora
