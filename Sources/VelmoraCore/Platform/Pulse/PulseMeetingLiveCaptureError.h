#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of PulseMeetingLiveCaptureError.
enum class PulseMeetingLiveCaptureErrorCase {
    failedToNormalizeAudio, // payload: the detail
    failedToAddOutput,      // payload: the sound server's description
    captureAlreadyRunning,
    noShareableDisplay,
    invalidAudioSample,
};

// Why the PulseAudio meeting capture could not record. message() (also
// what(), in UTF-8) is the text shown to the user.
class PulseMeetingLiveCaptureError : public kestrune::CaseError<PulseMeetingLiveCaptureErrorCase> {
public:
    using Case = PulseMeetingLiveCaptureErrorCase;

    static PulseMeetingLiveCaptureError failedToNormalizeAudio(const QString& detail);
    static PulseMeetingLiveCaptureError failedToAddOutput(const QString& detail);
    static PulseMeetingLiveCaptureError captureAlreadyRunning();
    static PulseMeetingLiveCaptureError noShareableDisplay();
    static PulseMeetingLiveCaptureError invalidAudioSample();

    // Details of failedToNormalizeAudio.
    static QString formatChangedDetail();

    const QString& detail() const noexcept { return detail_; }
    QString message() const { return describe(errorCase(), detail_); }

    bool operator==(const PulseMeetingLiveCaptureError& other) const {
        return errorCase() == other.errorCase() && detail_ == other.detail_;
    }

private:
    PulseMeetingLiveCaptureError(Case errorCase, QString detail);
    static QString describe(Case errorCase, const QString& detail);

    QString detail_;
};

} // namespace velmora
