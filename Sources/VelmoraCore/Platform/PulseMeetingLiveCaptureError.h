#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// Why the PulseAudio meeting capture could not record. message() (also
// what(), in UTF-8) is the text shown to the user.
class PulseMeetingLiveCaptureError : public std::runtime_error {
public:
    enum class Case {
        failedToNormalizeAudio, // payload: the detail
        failedToAddOutput,      // payload: the sound server's description
        captureAlreadyRunning,
        noShareableDisplay,
        invalidAudioSample,
    };

    static PulseMeetingLiveCaptureError failedToNormalizeAudio(const QString& detail);
    static PulseMeetingLiveCaptureError failedToAddOutput(const QString& detail);
    static PulseMeetingLiveCaptureError captureAlreadyRunning();
    static PulseMeetingLiveCaptureError noShareableDisplay();
    static PulseMeetingLiveCaptureError invalidAudioSample();

    // Details of failedToNormalizeAudio.
    static QString formatChangedDetail();

    Case errorCase() const noexcept { return case_; }
    const QString& detail() const noexcept { return detail_; }
    QString message() const { return describe(case_, detail_); }

    bool operator==(const PulseMeetingLiveCaptureError& other) const {
        return case_ == other.case_ && detail_ == other.detail_;
    }

private:
    PulseMeetingLiveCaptureError(Case errorCase, QString detail);
    static QString describe(Case errorCase, const QString& detail);

    Case case_;
    QString detail_;
};

} // namespace velmora
