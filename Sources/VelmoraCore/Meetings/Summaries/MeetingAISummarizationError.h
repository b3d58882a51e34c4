#pragma once

#include "MeetingAIRequestError.h"

namespace velmora {

// The cases of MeetingAISummarizationError.
enum class MeetingAISummarizationErrorCase {
    apiError, // payload: a message
    invalidURL,
    parseError,
};

// A failed request for a meeting's summary draft: only the cases every
// meeting request shares.
class MeetingAISummarizationError
    : public MeetingAIRequestError<MeetingAISummarizationError, MeetingAISummarizationErrorCase> {
private:
    friend MeetingAIRequestError;
    using MeetingAIRequestError::MeetingAIRequestError;
};

} // namespace velmora
