#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of AudioCaptureError.
enum class AudioCaptureErrorCase {
    // The engine did not start; the payload is the message to show.
    engineStartFailed,
    // No input device delivers audio.
    noInputDevice,
    // No sound server answers (the recording failure says so in the user's
    // words).
    soundServerUnavailable,
};

// A capture that could not start. what() returns the user-facing
// description in UTF-8.
class AudioCaptureError : public kestrune::CaseError<AudioCaptureErrorCase> {
public:
    using Case = AudioCaptureErrorCase;

    static AudioCaptureError engineStartFailed(const QString& message) {
        return AudioCaptureError(Case::engineStartFailed, message);
    }
    static AudioCaptureError noInputDevice() { return AudioCaptureError(Case::noInputDevice, {}); }
    static AudioCaptureError soundServerUnavailable() {
        return AudioCaptureError(Case::soundServerUnavailable, {});
    }

    QString message() const { return describe(errorCase(), payload_); }

private:
    AudioCaptureError(Case errorCase, QString payload);
    static QString describe(Case errorCase, const QString& payload);

    QString payload_;
};

} // namespace velmora
