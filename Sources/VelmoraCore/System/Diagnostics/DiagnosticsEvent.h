/*
 * Names the events that the diagnostics tally counts and lists them all in one array for loops,
 * with conversions to and from the text key under which a count is stored.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// A key event the local diagnostics tally counts. Raw values are the case
// names.
enum class DiagnosticsEvent {
    recordingStarted,
    recordingCompleted,
    recordingFailed,
    fileTranscriptionCompleted,
    fileTranscriptionFailed,
    onboardingVerificationCompleted,
    onboardingCompleted,
    vocabularyCorrectionLearned,
    vocabularyCorrectionConfirmed,
    vocabularyCorrectionDismissed,
};

// The array's size is deduced from this list and nothing ties it to the enum, so a new enumerator
// must be added here by hand.
inline constexpr std::array allDiagnosticsEvents{
    DiagnosticsEvent::recordingStarted,
    DiagnosticsEvent::recordingCompleted,
    DiagnosticsEvent::recordingFailed,
    DiagnosticsEvent::fileTranscriptionCompleted,
    DiagnosticsEvent::fileTranscriptionFailed,
    DiagnosticsEvent::onboardingVerificationCompleted,
    DiagnosticsEvent::onboardingCompleted,
    DiagnosticsEvent::vocabularyCorrectionLearned,
    DiagnosticsEvent::vocabularyCorrectionConfirmed,
    DiagnosticsEvent::vocabularyCorrectionDismissed,
};

QString toRawValue(DiagnosticsEvent event);
std::optional<DiagnosticsEvent> diagnosticsEventFromRawValue(const QString& rawValue);

} // namespace velmora
