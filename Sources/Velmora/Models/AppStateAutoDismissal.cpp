// What the feedback dismissal reads of this state, and the dismissal's
// entry points the workflow calls.

#include "AppStateParts.h"

#include <QPointer>

namespace velmora {

FeedbackDismissal::Ports AppState::Parts::feedbackDismissalPorts() {
    const QPointer<AppState> state(&owner_);
    FeedbackDismissal::Ports ports;
    ports.shownFeedback = [state]() -> std::optional<FeedbackDismissal::ShownFeedback> {
        if (!state) {
            return std::nullopt;
        }
        const RecordingState& shown = state->recordingState();
        std::optional<RecordingFailure> failure;
        if (shown.stateCase() == RecordingState::Case::error && shown.failure()) {
            failure = *shown.failure();
        }
        return FeedbackDismissal::ShownFeedback{state->feedbackPresentationGeneration(),
                                                shown.stateCase() == RecordingState::Case::complete,
                                                std::move(failure), state->completionDetail(),
                                                state->isPillHovered()};
    };
    ports.now = [state] {
        return state ? state->now() : QDateTime();
    };
    ports.returnToIdle = [state] {
        if (state) {
            state->setRecordingState(RecordingState::idle());
        }
    };
    return ports;
}

QCoro::Task<> AppState::autoDismissCompletionStateIfNeeded(OnboardingCompletionSource source,
                                                           ContinuousClock::Duration delay,
                                                           std::stop_token stop) {
    Q_UNUSED(source);
    return parts_->feedbackDismissal_.dismissCompletion(delay, std::move(stop));
}

QCoro::Task<> AppState::autoDismissErrorStateIfNeeded(RecordingFailure failure,
                                                      ContinuousClock::Duration delay,
                                                      std::stop_token stop) {
    return parts_->feedbackDismissal_.dismissError(std::move(failure), delay, std::move(stop));
}

} // namespace velmora
