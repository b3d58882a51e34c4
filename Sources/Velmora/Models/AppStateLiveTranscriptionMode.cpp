// The coordinator that routes one dictation, bound to that dictation's
// session: the core's operations, and what this state publishes of the
// route (raw text, stage, enhancing) while the session is still current.

#include "AppStateParts.h"

namespace velmora {

LiveTranscriptionModeCoordinator
AppState::Parts::makeLiveTranscriptionModeCoordinator(quint64 session) {
    const LiveTranscriptionSessionGate& sessions = recording_->liveTranscriptionSessionGate();
    LiveTranscriptionModeCoordinator::Operations operations =
        dictationOperations_.liveTranscriptionModeOperations(session, sessions);
    // The gate is the recording's: it is reached only while the state's
    // token, which expires before any part of the state goes, lives.
    const auto inSession = [this, &sessions, session](auto publish) {
        return [state = &owner_, lifetime = std::weak_ptr<const void>(owner_.lifetime_), &sessions,
                session, publish](const auto& value) {
            if (!lifetime.expired() && sessions.isCurrent(session)) {
                (state->*publish)(value);
            }
        };
    };
    operations.onRawTranscription = inSession(&AppState::setRawTranscription);
    operations.onProcessingStage = inSession(&AppState::setProcessingStage);
    operations.onEnhancingState = inSession(&AppState::setIsEnhancing);
    return LiveTranscriptionModeCoordinator(std::move(operations));
}

LiveTranscriptionModeCoordinator AppState::makeLiveTranscriptionModeCoordinator(quint64 session) {
    return parts_->makeLiveTranscriptionModeCoordinator(session);
}

} // namespace velmora
