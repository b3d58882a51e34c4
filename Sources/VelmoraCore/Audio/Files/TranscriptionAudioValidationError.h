#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of TranscriptionAudioValidationError.
enum class TranscriptionAudioValidationErrorCase {
    tooShort, // payload: the minimum duration that was required, in seconds
    noFrames, // no payload
};

// A recorded file that cannot be transcribed. what() returns the user-facing
// description in UTF-8. Equal when the cases match and, for tooShort, the
// minimum durations.
class TranscriptionAudioValidationError
    : public kestrune::CaseError<TranscriptionAudioValidationErrorCase> {
public:
    using Case = TranscriptionAudioValidationErrorCase;

    static TranscriptionAudioValidationError tooShort(double minimumDuration);
    static TranscriptionAudioValidationError noFrames();

    // tooShort only; 0 for noFrames.
    double minimumDuration() const noexcept { return minimumDuration_; }
    QString message() const;

    bool operator==(const TranscriptionAudioValidationError& other) const {
        return errorCase() == other.errorCase() && minimumDuration_ == other.minimumDuration_;
    }

private:
    TranscriptionAudioValidationError(Case errorCase, double minimumDuration);

    static QString describe(Case errorCase);

    double minimumDuration_;
};

} // namespace velmora
