#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A recorded file that cannot be transcribed. what() returns the user-facing
// description in UTF-8. Equal when the cases match and, for tooShort, the
// minimum durations.
class TranscriptionAudioValidationError : public std::runtime_error {
public:
    enum class Case {
        tooShort, // payload: the minimum duration that was required, in seconds
        noFrames, // no payload
    };

    static TranscriptionAudioValidationError tooShort(double minimumDuration);
    static TranscriptionAudioValidationError noFrames();

    Case errorCase() const noexcept { return case_; }
    // tooShort only; 0 for noFrames.
    double minimumDuration() const noexcept { return minimumDuration_; }
    QString message() const;

    bool operator==(const TranscriptionAudioValidationError& other) const {
        return case_ == other.case_ && minimumDuration_ == other.minimumDuration_;
    }

private:
    TranscriptionAudioValidationError(Case errorCase, double minimumDuration);

    static QString describe(Case errorCase);

    Case case_;
    double minimumDuration_;
};

} // namespace velmora
