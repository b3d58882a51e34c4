#pragma once

#include "MeetingAIRequestError.h"

namespace velmora {

// The cases of MeetingEntityExtractionError.
enum class MeetingEntityExtractionErrorCase {
    apiError, // payload: a message
    noProvider,
    invalidURL,
    parseError,
};

// A failed request for a meeting's participants, action items and topics.
class MeetingEntityExtractionError
    : public MeetingAIRequestError<MeetingEntityExtractionError, MeetingEntityExtractionErrorCase> {
public:
    // "No AI provider configured for entity extraction".
    static MeetingEntityExtractionError noProvider();

private:
    friend MeetingAIRequestError;
    using MeetingAIRequestError::MeetingAIRequestError;
};

} // namespace velmora
