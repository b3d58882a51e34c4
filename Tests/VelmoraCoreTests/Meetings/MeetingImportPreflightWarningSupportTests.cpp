/*
 * Checks how an audio diagnostics report becomes the single warning text shown for an import. Each
 * case builds a report with reportWith and compares the whole message, or its absence, with the
 * expected sentences joined by spaces.
 */
#include "VelmoraCore/Meetings/MeetingImportPreflightWarningSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Warning = TranscriptionImportAudioWarning;

// Coverage defaults to zero, which also shows that a low ratio alone adds no message unless its
// warning is listed.
TranscriptionImportDiagnosticsReport reportWith(qint64 channels, QList<Warning> warnings,
                                                double coverage = 0.0) {
    TranscriptionImportDiagnosticsReport report;
    report.audio.channelCount = channels;
    report.audio.warnings = std::move(warnings);
    report.speechCoverageRatio = coverage;
    return report;
}

const QString longSilence =
    "Long silence detected. Speech-aware processing is safer for this import.";
const QString stereo = "Stereo or multichannel source detected. Channel-specific reprocess may "
                       "help if the mono mix sounds wrong.";

// Only the %1 is replaced and the percent sign after it stays, so 13 reads as \"13%\".
QString lowCoverage(int percent) {
    return QStringLiteral("Low speech coverage detected (%1% of the file looks speech-like). Use "
                          "speech-aware reprocess if normal transcription stalls or loops.")
        .arg(percent);
}

TEST(MeetingImportPreflightWarningSupportTests, JoinsTheMessagesThatApply) {
    const QList<std::pair<TranscriptionImportDiagnosticsReport, std::optional<QString>>> cases = {
        {reportWith(1, {}), std::nullopt},
        {reportWith(1, {Warning::clippingDetected, Warning::lowVolumeDetected}), std::nullopt},
        {reportWith(2, {Warning::longSilenceDetected}), longSilence + " " + stereo},
        {reportWith(1, {Warning::lowSpeechCoverageDetected}, 0.125), lowCoverage(13)},
        {reportWith(1, {Warning::lowSpeechCoverageDetected}, 0.124), lowCoverage(12)},
        {reportWith(6, {Warning::longSilenceDetected, Warning::lowSpeechCoverageDetected}, 0.005),
         lowCoverage(1) + " " + longSilence + " " + stereo},
    };
    for (const auto& [report, expected] : cases) {
        EXPECT_EQ(MeetingImportPreflightWarningSupport::warningMessage(report), expected);
    }
}

} // namespace
} // namespace velmora
