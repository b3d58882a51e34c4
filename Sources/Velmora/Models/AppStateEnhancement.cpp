/*
 * Publishes the outcome of an AI rewrite on the state, unless the live or file session it was made
 * for has since been replaced by a newer one.
 */
#include "AppStateParts.h"

namespace velmora {

void AppState::Parts::publishEnhancementOutcome(const EnhancementOutcome& outcome,
                                                const TranscriptEnhancer::Sessions& sessions) {
    if (sessions.live && *sessions.live != recording_->liveTranscriptionSessionGate().generation) {
        return;
    }
    if (sessions.file &&
        *sessions.file != fileTranscriptionJobs_.fileTranscriptionSessionGate().generation) {
        return;
    }
    owner_.setLastEnhancementOutcome(outcome);
}

} // namespace velmora
