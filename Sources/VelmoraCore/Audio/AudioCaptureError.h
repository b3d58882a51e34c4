#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A capture that could not start. what() returns the user-facing
// description in UTF-8.
class AudioCaptureError : public std::runtime_error {
public:
    enum class Case {
        // The engine did not start; the payload is the message to show.
        engineStartFailed,
        // No input device delivers audio.
        noInputDevice,
    };

    static AudioCaptureError engineStartFailed(const QString& message) {
        return AudioCaptureError(Case::engineStartFailed, message);
    }
    static AudioCaptureError noInputDevice() { return AudioCaptureError(Case::noInputDevice, {}); }

    Case errorCase() const noexcept { return case_; }
    QString message() const { return describe(case_, payload_); }

private:
    AudioCaptureError(Case errorCase, QString payload);
    static QString describe(Case errorCase, const QString& payload);

    Case case_;
    QString payload_;
};

} // namespace velmora
