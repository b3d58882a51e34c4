#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"
#include "VelmoraCore/Engines/Quality/TranscriptQualityState.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of MeetingSummarizationError.
enum class MeetingSummarizationErrorCase {
    transcriptQualityBlocked, // payload: the blocking quality state
};

// A meeting that cannot be summarised. what() returns the user-facing
// description in UTF-8.
class MeetingSummarizationError : public kestrune::CaseError<MeetingSummarizationErrorCase> {
public:
    using Case = MeetingSummarizationErrorCase;

    static MeetingSummarizationError transcriptQualityBlocked(TranscriptQualityState state);

    TranscriptQualityState state() const noexcept { return state_; }

    // "Summary is blocked because transcript quality is <raw state>."
    QString message() const { return describe(state_); }

    bool operator==(const MeetingSummarizationError& other) const {
        return errorCase() == other.errorCase() && state_ == other.state_;
    }

private:
    MeetingSummarizationError(Case errorCase, TranscriptQualityState state);

    static QString describe(TranscriptQualityState state);

    TranscriptQualityState state_;
};

} // namespace velmora
