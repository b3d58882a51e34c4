/*
 * Turns one audio file into a diagnostics report in three layers. The asynchronous makeReport
 * inspects and converts the file on a worker thread, the synchronous makeReport reads the
 * converted samples and plans speech regions from them, and report works from those values alone.
 * The warning that report may add for low speech coverage feeds both the reprocess planner and the
 * notes, so it has to be in place before either of them runs.
 */
#include "TranscriptionImportDiagnosticsReporter.h"

#include "VelmoraCore/Audio/Files/AudioFileConverter.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportAudioInspector.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessPlanner.h"
#include "VelmoraCore/Engines/TranscriptionAudioSampleReader.h"
#include "VelmoraCore/Engines/Whisper/WhisperChunkingSupport.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace velmora::TranscriptionImportDiagnosticsReporter {

namespace {

using Warning = TranscriptionImportAudioWarning;

// The last component of a path given as text ("a/b/" gives "b").
QString lastPathComponent(const QString& name) {
    QString trimmed = name;
    // The size check keeps a lone "/" from being emptied, so "//" ends as "/" and is returned
    // whole below.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    if (trimmed == QLatin1String("/")) {
        return trimmed;
    }
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole text; an
    // empty name stays empty.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// Adds up the chunk lengths in seconds. Chunks that overlap count in full, so the sum is not
// bounded by the length of the file. Chunks of 16000 and 8000 samples at a rate of 16000 give 1.5;
// a rate of 0 or below gives 0 instead of a division by zero.
double speechDuration(const std::vector<WhisperChunkPlan>& plan, double sampleRate) {
    double seconds = 0.0;
    if (sampleRate > 0.0) {
        for (const WhisperChunkPlan& chunk : plan) {
            seconds += double(chunk.lengthSamples) / sampleRate;
        }
    }
    return seconds;
}

// Each check stands alone, so one file can collect several notes, and they appear in the order of
// the checks.
QStringList operatorNotes(const TranscriptionImportAudioDiagnostics& audio,
                          const QList<TranscriptionQualityIssue>& issues, std::size_t chunkCount) {
    const auto raised = [&](Warning warning) {
        return audio.warnings.contains(warning);
    };
    QStringList notes;
    if (raised(Warning::longSilenceDetected)) {
        notes.append(QStringLiteral("Long silence detected; prefer speech-aware reprocess before "
                                    "summary generation."));
    }
    if (raised(Warning::lowSpeechCoverageDetected)) {
        notes.append(QStringLiteral("Low speech coverage detected; prefer speech-aware reprocess "
                                    "with reset context if normal transcription loops or stalls."));
    }
    if (audio.channelCount >= 2) {
        notes.append(QStringLiteral("Stereo or multichannel source detected; compare mono mix "
                                    "with channel-specific reprocess."));
    }
    // Either warning leads to the same note, so a file with both gets it once.
    if (raised(Warning::silentChannelDetected) || raised(Warning::channelImbalanceDetected)) {
        notes.append(QStringLiteral("Channel imbalance detected; inspect left/right channel "
                                    "output before trusting the transcript."));
    }
    if (raised(Warning::lowVolumeDetected)) {
        notes.append(QStringLiteral(
            "Low volume detected; normalize or re-capture if transcription omits speech."));
    }
    if (raised(Warning::clippingDetected)) {
        notes.append(QStringLiteral(
            "Clipping detected; transcript may contain distorted or missing words."));
    }
    const bool hasRepeatedLoop =
        std::any_of(issues.begin(), issues.end(), [](const TranscriptionQualityIssue& issue) {
            return issue.kind == TranscriptionQualityIssueKind::repeatedLoop;
        });
    if (hasRepeatedLoop) {
        notes.append(QStringLiteral(
            "Repeated-loop quality issue detected; block summaries until reprocessed."));
    }
    // A file measured as 0 seconds long gets no such note. An empty plan is reported here because
    // report adds its low-coverage warning only to plans that have chunks.
    if (chunkCount == 0 && audio.durationSeconds > 0.0) {
        notes.append(QStringLiteral("No speech-aware regions were detected; verify the file is "
                                    "audible before transcription."));
    }
    return notes;
}

// Removes a file when it goes out of scope.
class FileRemoval {
public:
    explicit FileRemoval(std::filesystem::path file) : file_(std::move(file)) {}
    ~FileRemoval() {
        // The overload with an error code keeps remove from throwing out of the destructor, which
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    // A copy would remove the same file on its own exit and take it away from the object still
    // using it.
    FileRemoval(const FileRemoval&) = delete;
    FileRemoval& operator=(const FileRemoval&) = delete;

    const std::filesystem::path& path() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace

TranscriptionImportDiagnosticsReport report(const QString& sourceFileName,
                                            const TranscriptionImportAudioDiagnostics& diagnostics,
                                            const std::vector<WhisperChunkPlan>& speechPlan,
                                            double speechSampleRate,
                                            const TranscriptionQualityReport& qualityReport,
                                            const std::optional<QString>& requestedLanguage) {
    const double speechSeconds = speechDuration(speechPlan, speechSampleRate);
    const double fileSeconds = diagnostics.durationSeconds;
    // The cap matters because the chunk sum can exceed the file length. 12 seconds of speech in a
    // file of 100 give 0.12, 110 seconds would give 1. An unknown length of 0 gives 0.
    const double coverage = fileSeconds > 0.0 ? std::min(speechSeconds / fileSeconds, 1.0) : 0.0;

    // The warning goes into this copy, so the caller's diagnostics stay as measured.
    TranscriptionImportAudioDiagnostics audio = diagnostics;
    // In a file of 60 seconds, 9 seconds of speech give 0.15 and raise the warning, while 12
    // seconds give exactly 0.2 and do not. At 59 seconds the coverage is not judged.
    if (!speechPlan.empty() && fileSeconds >= speechCoverageMinimumDuration &&
        coverage < minimumSpeechCoverage) {
        audio = audio.addingWarnings({Warning::lowSpeechCoverageDetected});
    }

    QStringList profileIDs;
    for (const TranscriptionReprocessRecommendation& recommendation :
         TranscriptionReprocessPlanner::recommendations(qualityReport, audio, requestedLanguage)) {
        profileIDs.append(recommendation.profile.id);
    }

    // Has to be built before the return statement, which moves audio into the report.
    QStringList notes = operatorNotes(audio, qualityReport.issues, speechPlan.size());
    return {
        .sourceFileName = lastPathComponent(sourceFileName),
        .audio = std::move(audio),
        .speechRegionCount = qint64(speechPlan.size()),
        .speechDurationSeconds = speechSeconds,
        .speechCoverageRatio = coverage,
        .qualityState = qualityReport.state,
        .qualityIssues = qualityReport.issues,
        .reprocessProfileIDs = std::move(profileIDs),
        .notes = std::move(notes),
    };
}

TranscriptionImportDiagnosticsReport
makeReport(const QString& sourceFileName, const std::filesystem::path& convertedAudioURL,
           const TranscriptionImportAudioDiagnostics& diagnostics,
           const std::optional<QString>& requestedLanguage,
           const TranscriptionQualityReport& qualityReport) {
    const TranscriptionAudioSampleBuffer buffer =
        TranscriptionAudioSampleReader::readMonoSamples(convertedAudioURL);
    // Chunk lengths are counted in samples, so the rate used for this plan must also be the one
    // passed to report.
    const std::vector<WhisperChunkPlan> plan = WhisperChunkingSupport::speechAwareChunkPlan(
        buffer.samples, buffer.sampleRate, speechChunkingConfiguration);
    return report(sourceFileName, diagnostics, plan, buffer.sampleRate, qualityReport,
                  requestedLanguage);
}

QCoro::Task<TranscriptionImportDiagnosticsReport>
makeReport(const AudioFileConverter& converter, std::filesystem::path url,
           std::optional<QString> requestedLanguage, TranscriptionQualityReport qualityReport,
           std::stop_token stopToken) {
    // The chain holds its own copies of the arguments, since it runs on another thread. The
    // converter is held by address only, which is why it has to outlive the task.
    auto chain = [converter = &converter, url, requestedLanguage, qualityReport, stopToken] {
        const TranscriptionImportAudioDiagnostics diagnostics =
            TranscriptionImportAudioInspector::inspectSynchronously(url, stopToken);
        // A named local, so the converted file exists until the report is built and is removed
        // also when reading or planning throws. Inspection comes first, so a file that fails it is
        // not converted.
        const FileRemoval converted(converter->convertSynchronously(
            url, TranscriptionAudioChannelSelection::standardMonoMix, stopToken));
        // The report names the source file; the converted file serves only as the place to read
        // samples from.
        return makeReport(QString::fromStdString(url.filename().string()), converted.path(),
                          diagnostics, requestedLanguage, qualityReport);
    };
    TranscriptionImportDiagnosticsReport result = co_await runOnWorkerThread(std::move(chain));
    co_return result;
}

} // namespace velmora::TranscriptionImportDiagnosticsReporter
