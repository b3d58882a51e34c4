/*
 * Checks how long a finished dictation or an error stays on show before the state returns to idle,
 * and what delays or ends that countdown. The fixture puts a new AppState at complete; a test then
 * starts a dismissal without awaiting it, moves the harness clock by hand and reads the recording
 * state and, mostly, whether the coroutine has returned. The two are separate answers, since a
 * dismissal can return and leave the state as it was.
 */
#include "AppStateHarness.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Duration = ContinuousClock::Duration;

// A dismissal started and left to run, as its caller leaves it; the test
// reads whether it has returned.
class RunningDismissal {
public:
    // A QCoro task starts running as soon as it is made, so once this constructor ends the
    // dismissal has either reached its first wait or already returned.
    explicit RunningDismissal(QCoro::Task<> task) : task_(watch(std::move(task))) {}
    bool hasReturned() const { return *returned_; }

private:
    QCoro::Task<> watch(QCoro::Task<> task) {
        // The coroutine frame holds its own share of the flag, so the write after the wait does
        // not go through this object.
        const std::shared_ptr<bool> returned = returned_;
        co_await std::move(task);
        *returned = true;
    }

    // Must stay declared before task_: members are initialized in this order, and the initializer
    // of task_ calls watch(), which copies this pointer.
    std::shared_ptr<bool> returned_ = std::make_shared<bool>(false);
    QCoro::Task<> task_;
};

class AppStateAutoDismissalTest : public testing::Test {
protected:
    AppStateAutoDismissalTest() {
        // state() dereferences what makeState() creates, so this call has to come first.
        harness_.makeState();
        state().setRecordingState(RecordingState::complete());
    }

    AppState& state() { return *harness_.state; }

    // The default token has no stop source behind it, so a dismissal started with it can never be
    // stopped.
    RunningDismissal autoDismissCompletionStateIfNeeded(Duration delay, std::stop_token stop = {}) {
        return RunningDismissal(
            state().feedbackDismissal().autoDismissCompletionStateIfNeeded(delay, std::move(stop)));
    }

    // Moves time in the dismissal's own steps.
    void advance(std::chrono::milliseconds by) {
        // A span that is no multiple of 100 ms is rounded up: 250 ms makes three steps and moves
        // the clock 300 ms.
        for (auto passed = 0ms; passed < by; passed += 100ms) {
            harness_.clock.advance(100ms);
        }
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateAutoDismissalTest, TheCallerChoosesTheDelayFromWhatIsShown) {
    EXPECT_EQ(FeedbackDismissal::completionDelay(QStringLiteral("Copied to clipboard because x.")),
              8s);
    EXPECT_EQ(FeedbackDismissal::completionDelay(QStringLiteral("Added to running notes.")), 2s);
    EXPECT_EQ(FeedbackDismissal::completionDelay(std::nullopt), 2s);

    EXPECT_EQ(FeedbackDismissal::errorDelay(RecordingFailure::noSpeechDetected()), Duration(3s));
    EXPECT_EQ(FeedbackDismissal::errorDelay(RecordingFailure::noAudioRecorded()), Duration(5s));
    EXPECT_EQ(FeedbackDismissal::errorDelay(
                  RecordingFailure::generic(QStringLiteral("Audio too short"), std::nullopt)),
              Duration(5s));
    // No value means that no delay is offered for this failure, which differs from a delay of
    // zero.
    EXPECT_EQ(FeedbackDismissal::errorDelay(RecordingFailure::networkUnavailable()), std::nullopt);
    EXPECT_EQ(
        FeedbackDismissal::errorDelay(RecordingFailure::missingAPIKey(QStringLiteral("Groq"))),
        std::nullopt);
}

TEST_F(AppStateAutoDismissalTest, ACompletionReturnsToIdleAfterItsDelay) {
    for (const Duration delay : {Duration(2s), Duration(8s), Duration(300ms)}) {
        // The previous round ended in idle, so each round needs a completion of its own to
        // dismiss.
        state().setRecordingState(RecordingState::complete());
        const RunningDismissal dismissal = autoDismissCompletionStateIfNeeded(delay);
        harness_.clock.advance(delay - 1ms);
        EXPECT_EQ(state().recordingState(), RecordingState::complete());
        EXPECT_FALSE(dismissal.hasReturned());
        harness_.clock.advance(1ms);
        EXPECT_EQ(state().recordingState(), RecordingState::idle());
        EXPECT_TRUE(dismissal.hasReturned());
    }
}

TEST_F(AppStateAutoDismissalTest, ADelayOfZeroDismissesNothing) {
    const RunningDismissal dismissal = autoDismissCompletionStateIfNeeded(Duration::zero());
    // Checked before the clock moves: the dismissal returned during the call that started it.
    EXPECT_TRUE(dismissal.hasReturned());
    harness_.clock.advance(10s);
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
}

TEST_F(AppStateAutoDismissalTest, HoveringThePillRestartsTheWholeDelay) {
    const RunningDismissal dismissal = autoDismissCompletionStateIfNeeded(2s);
    advance(1800ms);
    state().setIsPillHovered(true);
    advance(1000ms); // every step while hovered starts again
    state().setIsPillHovered(false);
    // 1800 ms had passed before the hover, so a countdown merely paused would end 200 ms into this
    // span. A restarted one ends 2000 ms after the last hovered step, at 4800 ms in all.
    advance(1800ms);
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    advance(200ms);
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
    EXPECT_TRUE(dismissal.hasReturned());
}

TEST_F(AppStateAutoDismissalTest, ATouchLessThanASecondOldRestartsTheDelay) {
    const RunningDismissal dismissal = autoDismissCompletionStateIfNeeded(2s);
    advance(1500ms);
    state().lastPillInteractionAt() = harness_.wallClock();
    // Steps at 1.6 to 2.4 s see the touch under a second old; from 2.6 s the
    // two seconds run again.
    advance(2800ms);
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
    // The step at 2.4 s is the last to restart the delay, so the end falls at 4.4 s: the
    // completion still shows at 1500 + 2800 = 4300 ms and is gone 100 ms later.
    advance(100ms);
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
}

TEST_F(AppStateAutoDismissalTest, AnyOtherStateWriteAbandonsTheDismissal) {
    const RunningDismissal dismissal = autoDismissCompletionStateIfNeeded(2s);
    advance(1000ms);
    // A new dictation starts and completes within the old delay.
    state().setRecordingState(RecordingState::recording());
    // Both writes fall between two steps, so the next step finds the same value it started with.
    // Comparing states would miss the change; the dismissal has to notice that a write took place.
    state().setRecordingState(RecordingState::complete());
    advance(200ms);
    EXPECT_TRUE(dismissal.hasReturned());
    advance(5000ms);
    EXPECT_EQ(state().recordingState(), RecordingState::complete());
}

TEST_F(AppStateAutoDismissalTest, AStoppedDismissalRunsOutItsStepsWithoutWaiting) {
    state().setIsPillHovered(true);
    std::stop_source stop;
    const RunningDismissal dismissal = autoDismissCompletionStateIfNeeded(2s, stop.get_token());
    advance(600ms);
    EXPECT_EQ(state().recordingState(), RecordingState::complete());

    // The clock stands still from here and the pill is still hovered, yet the state goes to idle.
    // A stop therefore hurries a dismissal to its end instead of calling it off.
    stop.request_stop();
    test::AppStateHarness::settle();

    EXPECT_TRUE(dismissal.hasReturned());
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
}

TEST_F(AppStateAutoDismissalTest, AnErrorReturnsToIdleOnlyWhileTheSameFailureIsShown) {
    const RecordingFailure noSpeech = RecordingFailure::noSpeechDetected();
    state().setRecordingState(RecordingState::error(noSpeech));
    const RunningDismissal shown(
        state().feedbackDismissal().autoDismissErrorStateIfNeeded(noSpeech, 3s));
    harness_.clock.advance(2999ms);
    EXPECT_EQ(state().recordingState(), RecordingState::error(noSpeech));
    harness_.clock.advance(1ms);
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
    EXPECT_TRUE(shown.hasReturned());

    // Another failure took its place, then the same failure came back.
    state().setRecordingState(RecordingState::error(noSpeech));
    const RunningDismissal replaced(
        state().feedbackDismissal().autoDismissErrorStateIfNeeded(noSpeech, 3s));
    state().setRecordingState(RecordingState::error(RecordingFailure::noAudioRecorded()));
    // The failure shown equals the one asked for again, but the dismissal belongs to the earlier
    // showing and must leave this one alone.
    state().setRecordingState(RecordingState::error(noSpeech));
    harness_.clock.advance(3s);
    EXPECT_TRUE(replaced.hasReturned());
    EXPECT_EQ(state().recordingState(), RecordingState::error(noSpeech));

    // A different failure than the one it was asked for.
    const RunningDismissal mismatched(state().feedbackDismissal().autoDismissErrorStateIfNeeded(
        RecordingFailure::noAudioRecorded(), 5s));
    harness_.clock.advance(5s);
    EXPECT_TRUE(mismatched.hasReturned());
    EXPECT_EQ(state().recordingState(), RecordingState::error(noSpeech));
}

TEST_F(AppStateAutoDismissalTest, AStoppedErrorDismissalDecidesAtOnce) {
    const RecordingFailure noSpeech = RecordingFailure::noSpeechDetected();
    state().setRecordingState(RecordingState::error(noSpeech));
    std::stop_source stop;
    const RunningDismissal dismissal(
        state().feedbackDismissal().autoDismissErrorStateIfNeeded(noSpeech, 3s, stop.get_token()));
    // As with a completion, stopping skips the wait and not the outcome: the failure still
    // matches, so idle follows with no clock time spent.
    stop.request_stop();
    test::AppStateHarness::settle();
    EXPECT_TRUE(dismissal.hasReturned());
    EXPECT_EQ(state().recordingState(), RecordingState::idle());
}

TEST_F(AppStateAutoDismissalTest, ADismissalOutlivingItsStateEndsQuietly) {
    const RunningDismissal dismissal = autoDismissCompletionStateIfNeeded(2s);
    // Destroys the state while the dismissal is waiting, so on waking it must not reach for it.
    // state() may not be called after this; the returned flag can still be read, as it lives
    // outside the state.
    harness_.state.reset();
    harness_.clock.advance(2s);
    EXPECT_TRUE(dismissal.hasReturned());
}

} // namespace
} // namespace velmora
