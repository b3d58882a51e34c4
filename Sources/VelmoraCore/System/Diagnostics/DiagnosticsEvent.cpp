/*
 * Converts diagnostics events to their text form and back, the way back giving none for text that
 * names no event.
 */
#include "DiagnosticsEvent.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(DiagnosticsEvent event) {
    // Having no default case lets compilers warn when a newly added event is missing here.
    switch (event) {
    case DiagnosticsEvent::recordingStarted:
        return QStringLiteral("recordingStarted");
    case DiagnosticsEvent::recordingCompleted:
        return QStringLiteral("recordingCompleted");
    case DiagnosticsEvent::recordingFailed:
        return QStringLiteral("recordingFailed");
    case DiagnosticsEvent::fileTranscriptionCompleted:
        return QStringLiteral("fileTranscriptionCompleted");
    case DiagnosticsEvent::fileTranscriptionFailed:
        return QStringLiteral("fileTranscriptionFailed");
    case DiagnosticsEvent::onboardingVerificationCompleted:
        return QStringLiteral("onboardingVerificationCompleted");
    case DiagnosticsEvent::onboardingCompleted:
        return QStringLiteral("onboardingCompleted");
    case DiagnosticsEvent::vocabularyCorrectionLearned:
        return QStringLiteral("vocabularyCorrectionLearned");
    case DiagnosticsEvent::vocabularyCorrectionConfirmed:
        return QStringLiteral("vocabularyCorrectionConfirmed");
    case DiagnosticsEvent::vocabularyCorrectionDismissed:
        return QStringLiteral("vocabularyCorrectionDismissed");
    }
    // Reaching this line is undefined behaviour, so a number cast to the enum must be one of its
    // listed values.
    Q_UNREACHABLE();
    return {};
}

std::optional<DiagnosticsEvent> diagnosticsEventFromRawValue(const QString& rawValue) {
    // The candidates come from allDiagnosticsEvents, so a new event belongs in that list as well
    // as in the switch above.
    return enumFromRawValue(allDiagnosticsEvents, rawValue);
}

} // namespace velmora
