// What the feedback dismissal reads of this state.

#include "AppStateParts.h"

#include <QPointer>

namespace velmora {

// Each port captures a QPointer, so it can still be called once the state is gone: it then reports
// no feedback, gives an invalid time or does nothing.
FeedbackDismissal::Ports AppState::Parts::feedbackDismissalPorts() {
    const QPointer<AppState> state(&owner_);
    FeedbackDismissal::Ports ports;
    ports.shownFeedback = [state]() -> std::optional<FeedbackDismissal::ShownFeedback> {
        if (!state) {
            return std::nullopt;
        }
        const RecordingState& shown = state->recordingState();
        std::optional<RecordingFailure> failure;
        // The failure is copied only in the error case. For a completed recording the flag below
        // is true and the failure stays empty; for an idle one the flag is false and the failure
        // is empty too.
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

} // namespace velmora
