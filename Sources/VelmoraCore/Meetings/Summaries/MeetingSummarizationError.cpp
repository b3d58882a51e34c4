/*
 * Fixes the error's what() text from the quality state at creation, and keeps the state as well so
 * that message() can build the same wording as a QString.
 */
#include "MeetingSummarizationError.h"

namespace velmora {

MeetingSummarizationError::MeetingSummarizationError(Case errorCase, TranscriptQualityState state)
    : CaseError(errorCase, describe(state).toStdString()), state_(state) {}

MeetingSummarizationError
MeetingSummarizationError::transcriptQualityBlocked(TranscriptQualityState state) {
    return MeetingSummarizationError(Case::transcriptQualityBlocked, state);
}

QString MeetingSummarizationError::describe(TranscriptQualityState state) {
    return QStringLiteral("Summary is blocked because transcript quality is ") + toRawValue(state) +
           QStringLiteral(".");
}

} // namespace velmora
