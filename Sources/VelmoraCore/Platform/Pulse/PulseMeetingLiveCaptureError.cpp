/*
 * Builds the errors of the meeting capture, each a case with a detail that may be empty, and words
 * them for the user. Errors are made through the static functions, and describe() supplies the
 * text both to the base class at construction and to message() later, so the two agree.
 */
#include "PulseMeetingLiveCaptureError.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

namespace velmora {

// The base class is initialised before detail_, so describe() reads the detail before it is moved
// away.
PulseMeetingLiveCaptureError::PulseMeetingLiveCaptureError(Case errorCase, QString detail)
    : CaseError(errorCase, describe(errorCase, detail).toStdString()), detail_(std::move(detail)) {}

PulseMeetingLiveCaptureError
PulseMeetingLiveCaptureError::failedToNormalizeAudio(const QString& detail) {
    return {Case::failedToNormalizeAudio, detail};
}

PulseMeetingLiveCaptureError
PulseMeetingLiveCaptureError::failedToAddOutput(const QString& detail) {
    return {Case::failedToAddOutput, detail};
}

// Cases without a payload carry an empty detail, so two errors of such a case compare equal.
PulseMeetingLiveCaptureError PulseMeetingLiveCaptureError::captureAlreadyRunning() {
    return {Case::captureAlreadyRunning, {}};
}

PulseMeetingLiveCaptureError PulseMeetingLiveCaptureError::noShareableDisplay() {
    return {Case::noShareableDisplay, {}};
}

PulseMeetingLiveCaptureError PulseMeetingLiveCaptureError::invalidAudioSample() {
    return {Case::invalidAudioSample, {}};
}

QString PulseMeetingLiveCaptureError::formatChangedDetail() {
    return QStringLiteral("The live source format changed mid-capture.");
}

// A detail is put at the very end of the text, unchanged; the last three cases ignore it.
QString PulseMeetingLiveCaptureError::describe(Case errorCase, const QString& detail) {
    switch (errorCase) {
    case Case::failedToNormalizeAudio:
        return AppBranding::displayName +
               QStringLiteral(" couldn't normalize live meeting audio into a stable recording "
                              "format. ") +
               detail;
    case Case::failedToAddOutput:
        return AppBranding::displayName +
               QStringLiteral(" couldn't attach the live meeting audio outputs: ") + detail;
    case Case::captureAlreadyRunning:
        return QStringLiteral("A live meeting is already recording.");
    case Case::noShareableDisplay:
        return AppBranding::displayName +
               QStringLiteral(" couldn't find a display to anchor live meeting audio capture.");
    case Case::invalidAudioSample:
        return AppBranding::displayName + QStringLiteral(" received an invalid live audio sample.");
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets the
    // compiler warn when a new case has no text.
    return {};
}

} // namespace velmora
