/*
 * Runs an AppTerminationSequence on a manual clock and checks that it finishes the meeting,
 * unloads the model, tears down and exits, in that order and within ten seconds. The two
 * shut-downs are coroutines that write into one shared list, so comparing that list shows both the
 * order and what was cut off. A test requests termination, advances the clock by hand and then
 * lets the event loop run until the exit is written down.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Velmora/App/AppTerminationSequence.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

class AppTerminationSequenceTest : public testing::Test {
protected:
    // A shut-down that takes `duration` on the manual clock (forever: never
    // advanced that far) and writes its name down when it is over.
    std::function<QCoro::Task<>()> takes(QString name, ContinuousClock::Duration duration) {
        // The captures live in this lambda object, not in the coroutine's frame, so the
        // std::function must outlive a task still suspended in the sleep.
        return [this, name, duration]() -> QCoro::Task<> {
            calls.append(name + QStringLiteral("-begin"));
            co_await sleepFor(clock, duration);
            calls.append(name);
        };
    }

    AppTerminationSequence::Operations operations(std::function<QCoro::Task<>()> meeting,
                                                  std::function<QCoro::Task<>()> model) {
        return {std::move(meeting), std::move(model), [this] { calls.append("tearDown"); },
                [this] {
                    // Writing the exit down instead of quitting keeps the process alive, so a test
                    // can look at what came before it.
                    calls.append("exit");
                }};
    }

    bool exited() const { return calls.contains("exit"); }

    dantrel::test::ManualClock clock;
    QStringList calls;
};

TEST_F(AppTerminationSequenceTest, FinishesTheMeetingThenUnloadsTheModelThenExits) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppDelegate"));
    AppTerminationSequence sequence(operations(takes("meeting", 2s), takes("model", 1s)), clock);
    sequence.requestTermination();
    // The model starts only after the meeting: 2 s end the meeting, the model's own 1 s remains,
    // and the exit is due at 3 s.
    clock.advance(2s);
    EXPECT_FALSE(exited());
    clock.advance(1s);
    ASSERT_TRUE(runEventLoopUntil([&] { return exited(); }));
    EXPECT_EQ(calls, (QStringList{"meeting-begin", "meeting", "model-begin", "model", "tearDown",
                                  "exit"}));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(AppTerminationSequenceTest, AHungShutdownIsLeftBehindAfterTenSeconds) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppDelegate"));
    AppTerminationSequence sequence(operations(takes("meeting", 24h), takes("model", 0s)), clock);
    sequence.requestTermination();
    // One millisecond short of the limit; processing events gives an exit that came too early the
    // chance to show up.
    clock.advance(9999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(exited());
    clock.advance(1ms);
    ASSERT_TRUE(runEventLoopUntil([&] { return exited(); }));
    EXPECT_EQ(calls, (QStringList{"meeting-begin", "tearDown", "exit"}));
    const auto messages = log.messages();
    // Both steps are reported, although the model was never begun: the meeting used up the time
    // for the two of them.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].second.contains("meeting capture did not finish"));
    EXPECT_TRUE(messages[1].second.contains("model did not unload"));
}

TEST_F(AppTerminationSequenceTest, AHungModelUnloadIsBoundedTogetherWithTheMeeting) {
    // The meeting's 6 s leave the model 4 s of the shared ten, so the exit comes at 10 s and not
    // at 16 s.
    AppTerminationSequence sequence(operations(takes("meeting", 6s), takes("model", 24h)), clock);
    sequence.requestTermination();
    clock.advance(10s);
    ASSERT_TRUE(runEventLoopUntil([&] { return exited(); }));
    EXPECT_EQ(calls, (QStringList{"meeting-begin", "meeting", "model-begin", "tearDown", "exit"}));
}

TEST_F(AppTerminationSequenceTest, AFailedShutdownIsLoggedAndTheRestStillRuns) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppDelegate"));
    const auto failing = []() -> QCoro::Task<> {
        // The co_return below is never reached, but it makes the lambda a coroutine, so the
        // exception surfaces when the task is awaited and not from the call itself.
        throw std::runtime_error("capture backend gone");
        co_return;
    };
    AppTerminationSequence sequence(operations(failing, takes("model", 0s)), clock);
    sequence.requestTermination();
    clock.advance(0s);
    ASSERT_TRUE(runEventLoopUntil([&] { return exited(); }));
    EXPECT_EQ(calls, (QStringList{"model-begin", "model", "tearDown", "exit"}));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].second.contains("capture backend gone"));
}

TEST_F(AppTerminationSequenceTest, RequestsWhileQuittingJoinTheFirst) {
    AppTerminationSequence sequence(operations(takes("meeting", 1s), takes("model", 0s)), clock);
    sequence.requestTermination();
    sequence.requestTermination();
    EXPECT_TRUE(sequence.isTerminating());
    clock.advance(1s);
    ASSERT_TRUE(runEventLoopUntil([&] { return exited(); }));
    // This request comes after the exit, the one before it during the shut-down; neither may start
    // a second run.
    sequence.requestTermination();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.count("exit"), 1);
    EXPECT_EQ(calls.count("meeting-begin"), 1);
}

} // namespace
} // namespace velmora
