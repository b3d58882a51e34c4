/*
 * Turns a recording state into the ordered list of actions offered for it, each pairing a spoken
 * name with a handler. Nothing is remembered between calls, so a list holds only for the state it
 * was made from.
 */
#include "RecordingPillAccessibilityActions.h"

namespace velmora {

QList<RecordingPillAccessibilityActions::Action>
RecordingPillAccessibilityActions::actions(const RecordingState& state,
                                           const QString& insertionTitle) {
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
        return {};
    case RecordingState::Case::starting:
        // Startup and transcription share the cancel handler and differ only in the name offered.
        return {{QStringLiteral("Cancel recording startup"), Handler::cancel}};
    case RecordingState::Case::recording:
        return {{QStringLiteral("Pause recording"), Handler::pause},
                {QStringLiteral("Stop recording"), Handler::stop}};
    case RecordingState::Case::paused:
        return {{QStringLiteral("Resume recording"), Handler::resume},
                {QStringLiteral("Stop recording"), Handler::stop}};
    case RecordingState::Case::processing:
        return {{QStringLiteral("Cancel transcription"), Handler::cancel}};
    case RecordingState::Case::complete:
        // The second name comes from the caller, while its handler stays the same whatever the
        // title says.
        return {{QStringLiteral("Copy transcription"), Handler::copy},
                {insertionTitle, Handler::insertOrCopy},
                {QStringLiteral("Open Transcripts"), Handler::openTranscripts},
                {QStringLiteral("Dismiss recording display"), Handler::dismiss}};
    case RecordingState::Case::error:
        return {{QStringLiteral("Retry recording"), Handler::retry},
                {QStringLiteral("Dismiss recording display"), Handler::dismiss}};
    }
    // Reached only by a value outside the listed cases, which then offers no actions.
    return {};
}

} // namespace velmora
