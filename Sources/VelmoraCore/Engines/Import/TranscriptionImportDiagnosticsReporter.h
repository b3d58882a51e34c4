#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportDiagnosticsReport.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Engines/Whisper/WhisperChunkPlan.h"
#include "VelmoraCore/Engines/Whisper/WhisperSpeechChunkingConfiguration.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

// Builds the import diagnostics report of one file: its audio measurements,
// its speech coverage, the transcript's quality, the reprocess profiles worth
// trying and the operator notes. Keeps no state.
namespace velmora {
class AudioFileConverter;
} // namespace velmora

namespace velmora::TranscriptionImportDiagnosticsReporter {

// The speech detector whose plan measures the speech coverage.
inline constexpr WhisperSpeechChunkingConfiguration speechChunkingConfiguration{
    .frameDuration = 0.03,
    .minimumSpeechDuration = 0.25,
    .maximumSilenceGap = 0.7,
    .paddingDuration = 0.4,
    .minimumAmplitude = 0.006F,
    .relativePeakThreshold = 0.08F,
    .maximumChunkDuration = 240.0,
    .overlapDuration = 15.0,
};

// Files at least this long (seconds) whose plan finds speech in less than
// minimumSpeechCoverage of them get lowSpeechCoverageDetected.
inline constexpr double speechCoverageMinimumDuration = 60.0;
inline constexpr double minimumSpeechCoverage = 0.2;

// Assembles the report from measurements already taken. Cannot fail.
TranscriptionImportDiagnosticsReport report(const QString& sourceFileName,
                                            const TranscriptionImportAudioDiagnostics& diagnostics,
                                            const std::vector<WhisperChunkPlan>& speechPlan,
                                            double speechSampleRate,
                                            const TranscriptionQualityReport& qualityReport,
                                            const std::optional<QString>& requestedLanguage);

// Reads the converted file's samples, plans its speech regions and
// assembles the report. Throws what the sample reader throws.
TranscriptionImportDiagnosticsReport
makeReport(const QString& sourceFileName, const std::filesystem::path& convertedAudioURL,
           const TranscriptionImportAudioDiagnostics& diagnostics,
           const std::optional<QString>& requestedLanguage,
           const TranscriptionQualityReport& qualityReport);

// Inspects the file, converts it with converter's standard mono mix and
// reports on it, on a worker thread; converter must outlive the task. The
// converted file is removed when the call ends, whatever happens. Throws the
// first failing step's error unchanged, and CancellationError when stopToken
// is stopped.
QCoro::Task<TranscriptionImportDiagnosticsReport>
makeReport(const AudioFileConverter& converter, std::filesystem::path url,
           std::optional<QString> requestedLanguage, TranscriptionQualityReport qualityReport,
           std::stop_token stopToken = {});

} // namespace velmora::TranscriptionImportDiagnosticsReporter
