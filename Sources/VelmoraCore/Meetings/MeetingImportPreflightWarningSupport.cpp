/*
 * Builds one warning text from an import's diagnostics by testing three independent conditions and
 * collecting a sentence for each that holds. Two conditions come from the set of audio warnings
 * and the third from the channel count. The sentences are joined in the order of the tests.
 */
#include "MeetingImportPreflightWarningSupport.h"

#include <QStringList>

#include <cmath>

namespace velmora::MeetingImportPreflightWarningSupport {

std::optional<QString> warningMessage(const TranscriptionImportDiagnosticsReport& report) {
    const auto& warnings = report.audio.warnings;
    QStringList messages;
    if (warnings.contains(TranscriptionImportAudioWarning::lowSpeechCoverageDetected)) {
        // Rounds to the nearest whole number, with halves away from zero: a ratio of 0.126 becomes
        // 12.6 and shows as 13%.
        const auto percent = qint64(std::round(report.speechCoverageRatio * 100.0));
        messages.append(QStringLiteral("Low speech coverage detected (%1% of the file looks "
                                       "speech-like). Use speech-aware reprocess if normal "
                                       "transcription stalls or loops.")
                            .arg(percent));
    }
    if (warnings.contains(TranscriptionImportAudioWarning::longSilenceDetected)) {
        messages.append(QStringLiteral(
            "Long silence detected. Speech-aware processing is safer for this import."));
    }
    // Tests the channel count itself, so two channels are enough even when the warnings are empty.
    if (report.audio.channelCount >= 2) {
        messages.append(QStringLiteral("Stereo or multichannel source detected. Channel-specific "
                                       "reprocess may help if the mono mix sounds wrong."));
    }
    // Returning none rather than an empty string lets a caller test only whether a value is
    // present.
    if (messages.isEmpty()) {
        return std::nullopt;
    }
    return messages.join(QLatin1Char(' '));
}

} // namespace velmora::MeetingImportPreflightWarningSupport
