/*
 * Builds the fixed-message error that the extraction pipeline throws when its API key is empty.
 */
#include "MeetingEntityExtractionError.h"

namespace velmora {

MeetingEntityExtractionError MeetingEntityExtractionError::noProvider() {
    return MeetingEntityExtractionError(
        Case::noProvider, {}, QStringLiteral("No AI provider configured for entity extraction"));
}

} // namespace velmora
