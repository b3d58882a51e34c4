/*
 * Runs one file job as a chain of coroutines: transcribeFile starts runTranscription, which
 * inspects and prepares the input, hands the prepared file to transcribePrepared and cleans it up
 * afterwards. transcribePrepared validates that file, reports the import diagnostics, tries the
 * high-throughput path, falls back to the profiled one and finishes text and quality data.
 * PreparedRun carries what the early steps learnt to the later ones. The constructor fills empty
 * operations with defaults, so the steps call them unchecked, apart from
 * highThroughputTranscribeAudio. Runs share nothing but the constant operations.
 */
#include "AudioFileTranscriptionCoordinator.h"

#include "VelmoraCore/Audio/Files/AudioFileConverter.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportAudioInspector.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportDiagnosticsReporter.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityAnalyzer.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessPlanner.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QLoggingCategory>

#include <exception>
#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(fileTranscriptionLog, "com.dantrel.AudioFileTranscription")

bool isCancellation(const std::exception_ptr& failure) {
    // The type behind an exception_ptr can only be found by rethrowing it, so the failure is
    // thrown and caught again here. It must not be null, as rethrow_exception requires a stored
    // exception.
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The first positive of the inspected, validated and engine durations, else 0.
double runDuration(double inspected, double validated, double engine) {
    // Inspected 0, validated 12.5 and engine 12.4 give 12.5: the order decides, not the size. The
    // test also passes over negative values and NaN.
    for (const double candidate : {inspected, validated, engine}) {
        if (candidate > 0.0) {
            return candidate;
        }
    }
    return 0.0;
}

// Copies times and text as the engine gave them, so the segments do not carry the text processor's
// changes. A result without segments gives an empty list.
QList<MeetingTranscriptSegment> meetingSegments(const TranscriptionResult& result) {
    QList<MeetingTranscriptSegment> segments;
    for (const TranscriptionSegment& segment :
         result.segments.value_or(QList<TranscriptionSegment>())) {
        segments.append({.startTime = segment.start, .endTime = segment.end, .text = segment.text});
    }
    return segments;
}

} // namespace

const QString AudioFileTranscriptionCoordinator::noSpeechDetectedText =
    QStringLiteral("No speech detected");

namespace {

using Coordinator = AudioFileTranscriptionCoordinator;

// With a profile the given convertAudio is bypassed, even one supplied by the caller, because its
// signature has no place for the channel selection.
Coordinator::PrepareAudio derivedPrepareAudio(Coordinator::ConvertAudio convertAudio) {
    return [convertAudio = std::move(convertAudio)](
               fs::path inputURL, std::optional<TranscriptionReprocessProfile> profile,
               std::stop_token stopToken) -> QCoro::Task<fs::path> {
        if (profile) {
            const TranscriptionAudioChannelSelection channel = profile->audioChannelSelection;
            const AudioFileConverter converter{};
            co_return co_await converter.convertToWhisperFormat(std::move(inputURL), channel,
                                                                std::move(stopToken));
        }
        co_return co_await convertAudio(std::move(inputURL), std::move(stopToken));
    };
}

// The profile parameter is unnamed because TranscribeAudio cannot take one. A language override
// still gets through, since transcribePrepared has already put it into language.
Coordinator::ProfiledTranscribeAudio
derivedProfiledTranscribeAudio(Coordinator::TranscribeAudio transcribeAudio) {
    return [transcribeAudio = std::move(transcribeAudio)](
               fs::path preparedURL, std::optional<QString> language,
               std::optional<TranscriptionReprocessProfile>,
               std::stop_token stopToken) -> QCoro::Task<TranscriptionResult> {
        co_return co_await transcribeAudio(std::move(preparedURL), std::move(language),
                                           std::move(stopToken));
    };
}

// What the run has learnt before transcription.
struct PreparedRun {
    // Set by runTranscription together with inspectedDiagnostics; transcribePrepared fills the
    // other fields.
    fs::path preparedURL;
    std::optional<QString> requestedLanguage;
    // Taken from the input file before conversion. Its duration wins over the validated one
    // whenever it is above 0.
    TranscriptionImportAudioDiagnostics inspectedDiagnostics;
    // Goes into the recommendations and the output, while durations are still taken from
    // inspectedDiagnostics.
    TranscriptionImportAudioDiagnostics importDiagnostics;
    TranscriptionAudioMetadata metadata;
};

// The report is an extra: when building it fails, the error is logged and the run goes on with the
// inspected diagnostics.
QCoro::Task<TranscriptionImportAudioDiagnostics>
importDiagnosticsAfterReport(std::shared_ptr<const Coordinator::Operations> operations,
                             const Coordinator::Request& request, const PreparedRun& run) {
    std::optional<TranscriptionImportDiagnosticsReport> report;
    std::exception_ptr failure;
    try {
        // Only the file name, without its folder, is passed to the report.
        const QString sourceFileName = QString::fromStdString(request.inputURL.filename().string());
        // No text exists yet at this point, so a good quality report stands in for the analysis
        // that transcribePrepared makes later.
        auto building = operations->buildImportDiagnosticsReport(
            sourceFileName, run.preparedURL, run.inspectedDiagnostics, run.requestedLanguage,
            TranscriptionQualityReport::good());
        report = co_await std::move(building);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCCritical(fileTranscriptionLog).noquote()
            << QStringLiteral("Import diagnostics report unavailable: %1").arg(describeException(failure));
        co_return run.inspectedDiagnostics;
    }
    // This await lies outside the try block, so an error from the callback ends the run, unlike an
    // error from building the report. After a failed build the callback is not called at all.
    if (request.onImportDiagnosticsReport) {
        auto callback = request.onImportDiagnosticsReport(*report);
        co_await std::move(callback);
    }
    co_return report->audio;
}

// An explicit batch workload wins over the profile. With neither a workload nor a profile that
// prefers high throughput, the result is empty and the high-throughput path is skipped.
std::optional<BatchTranscriptionWorkload> workloadOf(const Coordinator::Request& request) {
    if (request.batchWorkload) {
        return request.batchWorkload;
    }
    if (request.reprocessProfile && request.reprocessProfile->prefersSpeechAwareHighThroughput()) {
        return BatchTranscriptionWorkload::fileImport(std::nullopt);
    }
    return std::nullopt;
}

// The high-throughput result, or none when the profiled path must run.
QCoro::Task<std::optional<TranscriptionResult>>
highThroughputResult(std::shared_ptr<const Coordinator::Operations> operations,
                     const Coordinator::Request& request, const PreparedRun& run,
                     std::stop_token stopToken) {
    const std::optional<BatchTranscriptionWorkload> workload = workloadOf(request);
    if (!workload || !operations->highThroughputTranscribeAudio) {
        co_return std::nullopt;
    }
    // Changes a copy, so run.metadata keeps the validated duration. Inspected 61.2 and validated
    // 61.0 send 61.2 to the engine; an inspected 0 leaves 61.0. runDuration prefers the same
    // order.
    TranscriptionAudioMetadata metadata = run.metadata;
    if (run.inspectedDiagnostics.durationSeconds > 0.0) {
        metadata.durationSeconds = run.inspectedDiagnostics.durationSeconds;
    }
    std::exception_ptr failure;
    try {
        auto transcribing = operations->highThroughputTranscribeAudio(
            run.preparedURL, run.requestedLanguage, metadata, *workload, stopToken);
        // An empty result means the operation declined the job. It is passed on as it is, and
        // transcribePrepared then takes the profiled path without an error being logged.
        std::optional<TranscriptionResult> result = co_await std::move(transcribing);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // Checking the token as well as the error type keeps a stopped run from starting a second
    // transcription when the engine reports the stop as some other error.
    if (isCancellation(failure) || stopToken.stop_requested()) {
        throw CancellationError();
    }
    qCCritical(fileTranscriptionLog).noquote()
        << QStringLiteral("High-throughput transcription unavailable, falling back: %1")
               .arg(describeException(failure));
    co_return std::nullopt;
}

// Steps 3 to 10 after preparation, without the clean-up.
QCoro::Task<AudioFileTranscriptionOutput>
transcribePrepared(std::shared_ptr<const Coordinator::Operations> operations,
                   const Coordinator::Request& request, PreparedRun run,
                   std::stop_token stopToken) {
    const std::optional<TranscriptionReprocessProfile>& profile = request.reprocessProfile;
    // A profile's override of "de" beats a requested "en". This has to be settled first, because
    // the report, both transcription paths and the recommendations read it.
    run.requestedLanguage =
        profile && profile->languageOverride ? profile->languageOverride : request.language;
    // Throws for an unusable file before an engine is started; runTranscription still cleans the
    // file up. The metadata must be set before highThroughputResult copies it.
    run.metadata = operations->validateAudio(run.preparedURL);

    // The helper coroutines take request and run by reference. Both live in frames that stay
    // suspended until the awaited task ends, so these tasks must be awaited here and not passed
    // on.
    auto reporting = importDiagnosticsAfterReport(operations, request, run);
    run.importDiagnostics = co_await std::move(reporting);

    auto highThroughput = highThroughputResult(operations, request, run, stopToken);
    std::optional<TranscriptionResult> result = co_await std::move(highThroughput);
    // The profiled path has no further fallback, so its errors, including a cancellation, leave
    // this function.
    if (!result) {
        auto profiled = operations->profiledTranscribeAudio(run.preparedURL, run.requestedLanguage,
                                                            profile, stopToken);
        result = co_await std::move(profiled);
    }

    const QString processed = TextProcessor::process(result->text, request.processingOptions);
    const double duration = runDuration(run.inspectedDiagnostics.durationSeconds,
                                        run.metadata.durationSeconds, result->duration);
    // The engine's language comes first, so a run without a requested language can still report
    // the one detected.
    const std::optional<QString> language =
        result->language ? result->language : run.requestedLanguage;
    // An engine report that is not good is kept as it stands. A good one is not final: the
    // analyzer compares raw and processed text and its report takes the place of the engine's.
    const TranscriptionQualityReport qualityReport =
        result->qualityReport.state != TranscriptQualityState::good
            ? result->qualityReport
            : TranscriptionQualityAnalyzer::analyze(result->text, processed, language, duration);
    // The planner gets the requested language, not the detected one that the analyzer was given,
    // so it can tell a run with a chosen language from one without.
    const QList<TranscriptionReprocessRecommendation> recommendations =
        TranscriptionReprocessPlanner::recommendations(qualityReport, run.importDiagnostics,
                                                       run.requestedLanguage);
    // Must stay ahead of retainAudio, or a file without speech would leave a managed copy behind.
    // It tests the processed text, so raw text that the processor removes entirely fails too.
    if (processed.isEmpty()) {
        throw TranscriptionError::transcriptionFailed(Coordinator::noSpeechDetectedText);
    }
    // Runs while the prepared file still exists, as runTranscription cleans it up only after this
    // coroutine ends. An empty identifier from retainAudio does not fail the run.
    const std::optional<QString> retained =
        request.retentionPolicy == AudioFileRetentionPolicy::managedCopy
            ? operations->retainAudio(run.preparedURL)
            : std::nullopt;
    co_return AudioFileTranscriptionOutput{
        .text = processed,
        .rawText = result->text,
        .language = language,
        .duration = duration,
        .retainedAudioIdentifier = retained,
        .backendDisplayName = request.backendDisplayName,
        .modelName = request.modelName,
        .importDiagnostics = run.importDiagnostics,
        .qualityReport = qualityReport,
        .reprocessRecommendations = recommendations,
        .appliedReprocessProfile = profile,
        .segments = meetingSegments(*result),
    };
}

// Operations and request are held by value in this coroutine's frame, so they outlive each
// suspension, even if the coordinator is destroyed during the run.
QCoro::Task<AudioFileTranscriptionOutput>
runTranscription(std::shared_ptr<const Coordinator::Operations> operations,
                 Coordinator::Request request, std::stop_token stopToken) {
    PreparedRun run;
    // Inspection and preparation stand before the try block: if either throws, there is no
    // prepared path yet and cleanupAudio is not called.
    auto inspecting = operations->inspectImportAudio(request.inputURL, stopToken);
    run.inspectedDiagnostics = co_await std::move(inspecting);
    auto preparing =
        operations->prepareAudio(request.inputURL, request.reprocessProfile, stopToken);
    run.preparedURL = co_await std::move(preparing);

    // The path is copied because run is moved into transcribePrepared below, while the clean-up
    // still needs it.
    const fs::path preparedURL = run.preparedURL;
    std::optional<AudioFileTranscriptionOutput> output;
    std::exception_ptr failure;
    try {
        auto transcribing = transcribePrepared(operations, request, std::move(run), stopToken);
        output = co_await std::move(transcribing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after success, error and cancellation alike, since the handler above only stores the
    // failure. An exception from cleanupAudio would replace that failure, hence the rule that it
    // never throws.
    operations->cleanupAudio(preparedURL);
    if (failure) {
        std::rethrow_exception(failure);
    }
    // With no failure stored, the await has set output, so it holds a value here.
    co_return std::move(*output);
}

} // namespace

AudioFileTranscriptionCoordinator::AudioFileTranscriptionCoordinator(Operations operations) {
    // Either form of transcription is enough. The check comes before the moves below, which leave
    // the given functions in an unspecified state.
    if ((!operations.transcribeAudio && !operations.profiledTranscribeAudio) ||
        !operations.retainAudio || !operations.cleanupAudio) {
        throw std::invalid_argument(
            "A file transcription needs a transcription, a retention and a clean-up operation");
    }
    // Resolved first because derivedPrepareAudio takes it over. When the caller gives
    // prepareAudio, this function is dropped unused.
    ConvertAudio convertAudio =
        operations.convertAudio ? std::move(operations.convertAudio) : defaultConvertAudio();
    // Normalised: every operation the runs call is present (the high-throughput
    // one may stay absent); convertAudio and transcribeAudio live on inside the
    // derived operations only.
    Operations stored{
        .inspectImportAudio = operations.inspectImportAudio
                                  ? std::move(operations.inspectImportAudio)
                                  : defaultInspectImportAudio(),
        .buildImportDiagnosticsReport = operations.buildImportDiagnosticsReport
                                            ? std::move(operations.buildImportDiagnosticsReport)
                                            : defaultBuildImportDiagnosticsReport(),
        .prepareAudio = operations.prepareAudio ? std::move(operations.prepareAudio)
                                                : derivedPrepareAudio(std::move(convertAudio)),
        .convertAudio = {},
        .validateAudio =
            operations.validateAudio ? std::move(operations.validateAudio) : defaultValidateAudio(),
        .highThroughputTranscribeAudio = std::move(operations.highThroughputTranscribeAudio),
        .transcribeAudio = {},
        .profiledTranscribeAudio =
            operations.profiledTranscribeAudio
                ? std::move(operations.profiledTranscribeAudio)
                : derivedProfiledTranscribeAudio(std::move(operations.transcribeAudio)),
        .retainAudio = std::move(operations.retainAudio),
        .cleanupAudio = std::move(operations.cleanupAudio),
    };
    // Constant and shared: each run takes its own pointer, which keeps the operations and the
    // captures of their lambdas alive until that run ends.
    operations_ = std::make_shared<const Operations>(std::move(stored));
}

// Not a coroutine itself: it passes everything into runTranscription's frame, so the returned task
// does not refer to this object.
QCoro::Task<AudioFileTranscriptionOutput>
AudioFileTranscriptionCoordinator::transcribeFile(Request request,
                                                  std::stop_token stopToken) const {
    return runTranscription(operations_, std::move(request), std::move(stopToken));
}

AudioFileTranscriptionCoordinator::InspectImportAudio
AudioFileTranscriptionCoordinator::defaultInspectImportAudio() {
    return [](fs::path inputURL,
              std::stop_token stopToken) -> QCoro::Task<TranscriptionImportAudioDiagnostics> {
        std::optional<TranscriptionImportAudioDiagnostics> diagnostics;
        try {
            auto inspecting = TranscriptionImportAudioInspector::inspect(std::move(inputURL),
                                                                         std::move(stopToken));
            diagnostics = co_await std::move(inspecting);
        } catch (...) {
            // Catches everything, a cancellation included, so inspection cannot end a run. The run
            // then continues to prepareAudio with the same stop token.
            diagnostics = TranscriptionImportAudioDiagnostics::unknown();
        }
        co_return std::move(*diagnostics);
    };
}

AudioFileTranscriptionCoordinator::BuildImportDiagnosticsReport
AudioFileTranscriptionCoordinator::defaultBuildImportDiagnosticsReport() {
    return [](QString sourceFileName, fs::path preparedURL,
              TranscriptionImportAudioDiagnostics diagnostics,
              std::optional<QString> requestedLanguage, TranscriptionQualityReport qualityReport)
               -> QCoro::Task<TranscriptionImportDiagnosticsReport> {
        // The closure owns its inputs, so the worker thread reads nothing from this coroutine's
        // frame.
        auto building = [sourceFileName = std::move(sourceFileName),
                         preparedURL = std::move(preparedURL), diagnostics = std::move(diagnostics),
                         requestedLanguage = std::move(requestedLanguage),
                         qualityReport = std::move(qualityReport)] {
            return TranscriptionImportDiagnosticsReporter::makeReport(
                sourceFileName, preparedURL, diagnostics, requestedLanguage, qualityReport);
        };
        // makeReport is a plain blocking call; on a worker thread it does not hold up the thread
        // that awaits the report.
        auto working = runOnWorkerThread(std::move(building));
        co_return co_await std::move(working);
    };
}

// Used for runs without a profile, hence the fixed channel selection; derivedPrepareAudio has its
// own conversion for the others.
AudioFileTranscriptionCoordinator::ConvertAudio
AudioFileTranscriptionCoordinator::defaultConvertAudio() {
    return [](fs::path inputURL, std::stop_token stopToken) -> QCoro::Task<fs::path> {
        // The converter holds no state; the one the conversion runs on lives
        // as long as it does.
        const AudioFileConverter converter{};
        co_return co_await converter.convertToWhisperFormat(
            std::move(inputURL), TranscriptionAudioChannelSelection::standardMonoMix,
            std::move(stopToken));
    };
}

AudioFileTranscriptionCoordinator::ValidateAudio
AudioFileTranscriptionCoordinator::defaultValidateAudio() {
    // A plain function, not a task: it runs on the thread that is resuming the coroutine and
    // rejects a file by throwing.
    return [](const fs::path& preparedURL) {
        return TranscriptionAudioValidator::validateForTranscription(
            preparedURL, TranscriptionAudioValidator::minimumDurationForTranscription);
    };
}

} // namespace velmora
