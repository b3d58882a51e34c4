// How AppState returns finished and failed feedback to idle after a while,
// unless something else changed the state meanwhile.

#include "AppState.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"
#include "VelmoraCore/Text/Insertion/TextInsertionFallbackReason.h"

#include <QPointer>

#include <algorithm>

namespace velmora {
namespace {

using Duration = ContinuousClock::Duration;
using namespace std::chrono_literals;

// The pointer on the pill, or a touch of it less than the grace ago, keeps
// the feedback on screen.
bool pillHoldsFeedback(const AppState& state) {
    if (state.isPillHovered()) {
        return true;
    }
    const std::optional<QDateTime>& touched = state.lastPillInteractionAt();
    return touched && touched->msecsTo(state.now()) < AppState::pillInteractionGrace.count();
}

QCoro::Task<> dismissCompletion(QPointer<AppState> state, ContinuousClock& clock, Duration delay,
                                std::stop_token stop) {
    if (delay <= Duration::zero() || !state) {
        co_return;
    }
    const qint64 generation = state->feedbackPresentationGeneration();
    std::optional<QString> shownDetail = state->completionDetail();
    Duration remaining = delay;
    while (remaining > Duration::zero()) {
        const Duration step = std::min<Duration>(AppState::dismissalStep, remaining);
        QCoro::Task<bool> sleep = sleepFor(clock, step, stop);
        co_await std::move(sleep);
        if (!state || state->feedbackPresentationGeneration() != generation) {
            co_return;
        }
        // A paste that turned out a copy while shown: the copy's longer
        // wait, counted from now.
        if (state->completionDetail() != shownDetail) {
            shownDetail = state->completionDetail();
            const Duration wanted = AppState::completionDismissalDelay(shownDetail);
            if (wanted > delay) {
                delay = wanted;
                remaining = wanted + AppState::dismissalStep;
            }
        }
        // Once stopped, the steps only run out: waiting on for the pointer
        // would spin without ever sleeping.
        if (!stop.stop_requested() && pillHoldsFeedback(*state)) {
            remaining = delay;
        } else {
            remaining -= AppState::dismissalStep;
        }
    }
    if (state->feedbackPresentationGeneration() == generation &&
        state->recordingState().stateCase() == RecordingState::Case::complete) {
        state->setRecordingState(RecordingState::idle());
    }
}

QCoro::Task<> dismissError(QPointer<AppState> state, ContinuousClock& clock,
                           RecordingFailure failure, Duration delay, std::stop_token stop) {
    if (!state) {
        co_return;
    }
    const qint64 generation = state->feedbackPresentationGeneration();
    QCoro::Task<bool> sleep = sleepFor(clock, delay, stop);
    co_await std::move(sleep);
    if (state && state->feedbackPresentationGeneration() == generation &&
        state->recordingState() == RecordingState::error(failure)) {
        state->setRecordingState(RecordingState::idle());
    }
}

} // namespace

QCoro::Task<> AppState::autoDismissCompletionStateIfNeeded(OnboardingCompletionSource source,
                                                           ContinuousClock::Duration delay,
                                                           std::stop_token stop) {
    Q_UNUSED(source);
    return dismissCompletion(QPointer(this), clock_, delay, std::move(stop));
}

QCoro::Task<> AppState::autoDismissErrorStateIfNeeded(RecordingFailure failure,
                                                      ContinuousClock::Duration delay,
                                                      std::stop_token stop) {
    return dismissError(QPointer(this), clock_, std::move(failure), delay, std::move(stop));
}

ContinuousClock::Duration
AppState::completionDismissalDelay(const std::optional<QString>& completionDetail) {
    return completionDetail && TextInsertionFallbackReason::isCopyDetail(*completionDetail)
               ? Duration(8s)
               : Duration(2s);
}

std::optional<ContinuousClock::Duration>
AppState::errorDismissalDelay(const RecordingFailure& failure) {
    if (failure == RecordingFailure::noSpeechDetected()) {
        return Duration(3s);
    }
    if (!failure.recoveryAction()) {
        return Duration(5s);
    }
    return std::nullopt;
}

} // namespace velmora
