#pragma once

#include "VelmoraCore/Audio/Files/TranscriptionAudioMetadata.h"
#include "VelmoraCore/Engines/Batch/BatchTranscriptionWorkload.h"
#include "VelmoraCore/Engines/Batch/HighThroughputBatchTranscriptionSupport.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportDiagnosticsReport.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/FileTranscription/AudioFileRetentionPolicy.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionOutput.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// The one pipeline that turns an audio or video file into a cleaned
// transcript, with its import diagnostics, a quality report, reprocess
// recommendations and, on request, a retained copy of the converted audio.
// Every step that touches files, engines or storage is an operation given at
// construction; the coordinator owns only the order of the steps, the choice
// of transcription path, the finishing of the result and the clean-up: the
// prepared file reaches cleanupAudio exactly once on every way out after it
// was prepared, and the input file never does. Holds only fixed operations,
// so one instance may serve several runs at once.
class AudioFileTranscriptionCoordinator final {
public:
    using InspectImportAudio = std::function<QCoro::Task<TranscriptionImportAudioDiagnostics>(
        std::filesystem::path inputURL, std::stop_token stopToken)>;
    using BuildImportDiagnosticsReport =
        std::function<QCoro::Task<TranscriptionImportDiagnosticsReport>(
            QString sourceFileName, std::filesystem::path preparedURL,
            TranscriptionImportAudioDiagnostics diagnostics,
            std::optional<QString> requestedLanguage, TranscriptionQualityReport qualityReport)>;
    // Returns a new prepared 16 kHz mono WAV file, never the input itself.
    using PrepareAudio = std::function<QCoro::Task<std::filesystem::path>(
        std::filesystem::path inputURL, std::optional<TranscriptionReprocessProfile> profile,
        std::stop_token stopToken)>;
    using ConvertAudio = std::function<QCoro::Task<std::filesystem::path>(
        std::filesystem::path inputURL, std::stop_token stopToken)>;
    using ValidateAudio =
        std::function<TranscriptionAudioMetadata(const std::filesystem::path& preparedURL)>;
    // A result, or none when it does not take the job.
    using HighThroughputTranscribeAudio =
        HighThroughputBatchTranscriptionSupport::CoordinatorTranscriber;
    using TranscribeAudio = std::function<QCoro::Task<TranscriptionResult>(
        std::filesystem::path preparedURL, std::optional<QString> language,
        std::stop_token stopToken)>;
    using ProfiledTranscribeAudio = std::function<QCoro::Task<TranscriptionResult>(
        std::filesystem::path preparedURL, std::optional<QString> language,
        std::optional<TranscriptionReprocessProfile> profile, std::stop_token stopToken)>;
    // Never throws.
    using RetainAudio =
        std::function<std::optional<QString>(const std::filesystem::path& preparedURL)>;
    // Never throws.
    using CleanupAudio = std::function<void(const std::filesystem::path& preparedURL)>;
    using ImportDiagnosticsReportCallback =
        std::function<QCoro::Task<>(TranscriptionImportDiagnosticsReport report)>;

    // What the coordinator is built from. An empty operation takes its
    // default: inspectImportAudio the import inspector (a failure gives the
    // unknown diagnostics); buildImportDiagnosticsReport the import reporter;
    // prepareAudio a converter with a profile's channel selection,
    // or convertAudio without a profile; convertAudio a converter's
    // standard mono mix; validateAudio the validator (no frames, or under
    // 0.1 s, fails); profiledTranscribeAudio transcribeAudio without the
    // profile. highThroughputTranscribeAudio stays absent when empty.
    // transcribeAudio (unless profiledTranscribeAudio is given), retainAudio
    // and cleanupAudio are required.
    struct Operations {
        InspectImportAudio inspectImportAudio{};
        BuildImportDiagnosticsReport buildImportDiagnosticsReport{};
        PrepareAudio prepareAudio{};
        ConvertAudio convertAudio{};
        ValidateAudio validateAudio{};
        HighThroughputTranscribeAudio highThroughputTranscribeAudio{};
        TranscribeAudio transcribeAudio{};
        ProfiledTranscribeAudio profiledTranscribeAudio{};
        RetainAudio retainAudio{};
        CleanupAudio cleanupAudio{};
    };

    // One file job.
    struct Request {
        std::filesystem::path inputURL{};
        std::optional<QString> language{};
        QString backendDisplayName{};
        std::optional<QString> modelName{};
        TextProcessingOptions processingOptions{};
        AudioFileRetentionPolicy retentionPolicy = AudioFileRetentionPolicy::managedCopy;
        std::optional<BatchTranscriptionWorkload> batchWorkload{};
        std::optional<TranscriptionReprocessProfile> reprocessProfile{};
        // Awaited with the import report before transcription starts.
        ImportDiagnosticsReportCallback onImportDiagnosticsReport{};
    };

    // Throws std::invalid_argument when a required operation is missing.
    explicit AudioFileTranscriptionCoordinator(Operations operations);

    // The text processed to nothing fails with TranscriptionError
    // transcriptionFailed("No speech detected") and retains nothing. The
    // errors of the operations reach the caller unchanged, except the
    // high-throughput operation's: a cancellation (or any error once
    // stopToken is stopped) ends the run with a new CancellationError, any
    // other is logged and the profiled path runs instead.
    QCoro::Task<AudioFileTranscriptionOutput> transcribeFile(Request request,
                                                             std::stop_token stopToken = {}) const;

    // The default operations.
    static InspectImportAudio defaultInspectImportAudio();
    static BuildImportDiagnosticsReport defaultBuildImportDiagnosticsReport();
    static ConvertAudio defaultConvertAudio();
    static ValidateAudio defaultValidateAudio();

    // "No speech detected".
    static const QString noSpeechDetectedText;

private:
    std::shared_ptr<const Operations> operations_;
};

} // namespace velmora
