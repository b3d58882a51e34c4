#pragma once

#include "VelmoraCore/Transcription/TranscriptQualityState.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// A meeting that cannot be summarised. what() returns the user-facing
// description in UTF-8.
class MeetingSummarizationError : public std::runtime_error {
public:
    enum class Case {
        transcriptQualityBlocked, // payload: the blocking quality state
    };

    static MeetingSummarizationError transcriptQualityBlocked(TranscriptQualityState state);

    Case errorCase() const noexcept { return case_; }
    TranscriptQualityState state() const noexcept { return state_; }

    // "Summary is blocked because transcript quality is <raw state>."
    QString message() const { return describe(state_); }

    bool operator==(const MeetingSummarizationError& other) const {
        return case_ == other.case_ && state_ == other.state_;
    }

private:
    MeetingSummarizationError(Case errorCase, TranscriptQualityState state);

    static QString describe(TranscriptQualityState state);

    Case case_;
    TranscriptQualityState state_;
};

} // namespace velmora
