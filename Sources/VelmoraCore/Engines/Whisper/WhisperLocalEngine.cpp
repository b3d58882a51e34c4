/*
 * Turns one audio file into a transcription result with whisper.cpp. The transcribe overloads
 * funnel into one, which picks the path by whether a model identifier was given: the manager's
 * active model with its shared context, or a catalogue model with a context made for this call
 * alone. Both paths meet in decodeFile, which reads the samples on a worker thread, builds the
 * decoding settings and hands them to a WhisperLocalSampleTranscriber. Failures leave as
 * exceptions through the returned task, and a text without a letter or number counts as a failure
 * too.
 */
#include "WhisperLocalEngine.h"

#include "VelmoraCore/Engines/TranscriptionAudioSampleReader.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperContextSampleDecoder.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalLog.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalSampleTranscriber.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <chrono>
#include <exception>
#include <utility>

namespace velmora {

namespace {

QString fileNameOf(const std::filesystem::path& audioFile) {
    // Takes the last path component alone, so the log shows no folders, and decodes it from the
    // file system's byte encoding.
    return QFile::decodeName(audioFile.filename().c_str());
}

void logStart(const std::filesystem::path& audioFile) {
    qCCritical(lcWhisperLocal, "WhisperLocalEngine: starting transcription for %s",
               qUtf8Printable(fileNameOf(audioFile)));
}

TranscriptionError failure(const char* message) {
    return TranscriptionError::transcriptionFailed(QString::fromUtf8(message));
}

// Frees a context of its own on a worker thread, after any decode still
// running on it. (The work is named: g++ 12 mishandles a capturing lambda
// temporary inside a co_await expression.)
QCoro::Task<> releaseOffMainThread(std::shared_ptr<WhisperContext> context) {
    // The lambda holds its own shared pointer, so the context stays alive until the worker has
    // finished with it.
    const auto release = [context] {
        context->releaseResources();
    };
    co_await QtConcurrent::run(release);
}

} // namespace

// The required services are checked while the members are initialised, so no engine exists without
// them. The manager and the clock are kept as plain pointers and must outlive the engine; the
// settings store is shared.
WhisperLocalEngine::WhisperLocalEngine(std::optional<QString> modelID, Environment environment)
    : modelID_(std::move(modelID))
    , modelManager_(&givenService(environment.modelManager, "WhisperLocalEngine", "model manager"))
    , defaults_(
          givenHandle(std::move(environment.defaults), "WhisperLocalEngine", "settings store"))
    , clock_(&givenService(environment.clock, "WhisperLocalEngine", "clock"))
    , makeDecoder_(std::move(environment.makeDecoder)) {
    if (!makeDecoder_) {
        // Captures the clock pointer rather than the engine, so the factory does not depend on the
        // engine's address.
        makeDecoder_ = [clock = clock_](std::shared_ptr<WhisperContext> context) {
            return std::make_shared<WhisperContextSampleDecoder>(std::move(context), *clock);
        };
    }
}

WhisperModelManager& WhisperLocalEngine::modelManager() const {
    return *modelManager_;
}

QCoro::Task<TranscriptionResult> WhisperLocalEngine::transcribe(std::filesystem::path audioFile,
                                                                std::optional<QString> language,
                                                                std::stop_token stopToken) {
    return transcribe(std::move(audioFile), std::move(language), std::nullopt, std::nullopt,
                      std::move(stopToken));
}

QCoro::Task<TranscriptionResult>
WhisperLocalEngine::transcribe(std::filesystem::path audioFile, std::optional<QString> language,
                               std::optional<TranscriptionReprocessProfile> reprocessProfile,
                               std::stop_token stopToken) {
    return transcribe(std::move(audioFile), std::move(language), std::move(reprocessProfile),
                      std::nullopt, std::move(stopToken));
}

// Not a coroutine itself: it passes on the task of the chosen path. Those coroutines take their
// arguments by value, the model identifier included, so the values live in the coroutine's frame
// while it is suspended.
QCoro::Task<TranscriptionResult>
WhisperLocalEngine::transcribe(std::filesystem::path audioFile, std::optional<QString> language,
                               std::optional<TranscriptionReprocessProfile> reprocessProfile,
                               std::optional<QString> initialPrompt, std::stop_token stopToken) {
    // Tests for presence, not content: an identifier that is set but empty still takes the
    // explicit path and is looked up in the catalogue.
    if (modelID_) {
        return transcribeWithExplicitModel(*modelID_, std::move(audioFile), std::move(language),
                                           std::move(reprocessProfile), std::move(initialPrompt),
                                           std::move(stopToken));
    }
    return transcribeWithActiveModel(std::move(audioFile), std::move(language),
                                     std::move(reprocessProfile), std::move(initialPrompt),
                                     std::move(stopToken));
}

// Recovers at most once from a vanished model file: the first context request is guarded, the
// second is not, so a failure there goes to the caller. The context belongs to the manager and is
// not released here.
QCoro::Task<TranscriptionResult> WhisperLocalEngine::transcribeWithActiveModel(
    std::filesystem::path audioFile, std::optional<QString> language,
    std::optional<TranscriptionReprocessProfile> reprocessProfile,
    std::optional<QString> initialPrompt, std::stop_token stopToken) {
    logStart(audioFile);
    WhisperModelManager& manager = modelManager();

    std::optional<WhisperModel> model = manager.activeModel();
    if (!model) {
        qCCritical(lcWhisperLocal, "WhisperLocalEngine: no active model");
        throw failure(noActiveModelMessage);
    }
    qCCritical(lcWhisperLocal, "WhisperLocalEngine: active model=%s", qUtf8Printable(model->id));

    std::shared_ptr<WhisperContext> context;
    // A co_await may not stand inside a catch handler, so the handler only sets this flag and the
    // recovery runs after it.
    bool modelFileMissing = false;
    try {
        context = co_await manager.context(*model);
    } catch (const WhisperError& error) {
        // Other load errors are not cured by a rescan and go on to the caller unchanged.
        if (error.errorCase() != WhisperError::Case::modelNotFound) {
            throw;
        }
        modelFileMissing = true;
    }
    if (modelFileMissing) {
        qCCritical(lcWhisperLocal,
                   "WhisperLocalEngine: model file missing; rescanning and reconciling");
        // The rescan has to come before the second activeModel call, which would otherwise answer
        // from what was known before the file went missing.
        manager.loadAvailableModels();
        const std::optional<WhisperModel> replacement = manager.activeModel();
        // If model A is missing and A is still the active one, asking for its context again would
        // meet the same missing file, so the call ends here. If B is active now, decoding goes on
        // with B.
        if (!replacement || replacement->id == model->id) {
            throw failure(missingModelFileMessage);
        }
        // The model is replaced along with its context, because its identifier later helps choose
        // the decoding effort.
        model = replacement;
        context = co_await manager.context(*model);
    }

    // The language is copied, not moved, since the result below needs it again.
    const DecodedFile decoded = co_await decodeFile(
        std::move(context), std::move(audioFile), language, std::move(reprocessProfile),
        std::move(initialPrompt), model->id, std::move(stopToken), true);
    const WhisperLocalTranscriptionPayload& payload = decoded.payload;
    // A detected language wins over the requested one: with "auto" requested and "de" detected the
    // result says "de"; with "en" requested and nothing detected it says "en".
    co_return TranscriptionResult(
        payload.text, payload.detectedLanguage ? payload.detectedLanguage : language,
        decoded.elapsedSeconds, language, payload.segments, payload.qualityReport);
}

QCoro::Task<TranscriptionResult> WhisperLocalEngine::transcribeWithExplicitModel(
    QString modelID, std::filesystem::path audioFile, std::optional<QString> language,
    std::optional<TranscriptionReprocessProfile> reprocessProfile,
    std::optional<QString> initialPrompt, std::stop_token stopToken) {
    logStart(audioFile);
    WhisperModelManager& manager = modelManager();

    const std::optional<WhisperModel> model = WhisperModelCatalog::model(modelID);
    if (!model) {
        throw WhisperError::modelNotFound(modelID);
    }
    // Checked before a context is created, so the user gets a message naming the model instead of
    // a load error.
    if (!manager.isDownloaded(*model)) {
        throw TranscriptionError::transcriptionFailed(model->displayName +
                                                      QString::fromUtf8(notDownloadedSuffix));
    }
    // Created directly rather than through the manager, so nobody else shares this context and
    // this call has to release it.
    const std::shared_ptr<WhisperContext> context =
        co_await WhisperContext::createContext(manager.modelPath(*model));

    // The context is released whatever the decoding comes to.
    std::optional<DecodedFile> decoded;
    std::exception_ptr decodingFailure;
    try {
        // Passes a copy of the context pointer, since the release below still needs this one.
        decoded = co_await decodeFile(context, std::move(audioFile), language,
                                      std::move(reprocessProfile), std::move(initialPrompt),
                                      model->id, std::move(stopToken), false);
    } catch (...) {
        decodingFailure = std::current_exception();
    }
    // Released outside the handler, where co_await is allowed, and before the rethrow, which would
    // otherwise skip it.
    co_await releaseOffMainThread(context);
    if (decodingFailure) {
        std::rethrow_exception(decodingFailure);
    }

    // decoded is certain to hold a value here, as a failed decode was rethrown above.
    co_return TranscriptionResult(decoded->payload.text, language, decoded->elapsedSeconds,
                                  std::nullopt, decoded->payload.segments,
                                  TranscriptionQualityReport::good());
}

QCoro::Task<WhisperLocalEngine::DecodedFile>
WhisperLocalEngine::decodeFile(std::shared_ptr<WhisperContext> context,
                               std::filesystem::path audioFile, std::optional<QString> language,
                               std::optional<TranscriptionReprocessProfile> reprocessProfile,
                               std::optional<QString> initialPrompt, QString modelID,
                               std::stop_token stopToken, bool logsProgress) {
    const auto read = [audioFile] {
        return TranscriptionAudioSampleReader::readMonoSamples(audioFile);
    };
    // Has to stay in this frame until the transcriber is done, which gets only a view of the
    // samples.
    const TranscriptionAudioSampleBuffer audio = co_await runOnWorkerThread(read);
    if (logsProgress) {
        qCCritical(lcWhisperLocal, "WhisperLocalEngine: read %lld samples",
                   static_cast<long long>(audio.samples.size()));
    }
    if (audio.samples.empty()) {
        throw failure(emptyAudioMessage);
    }
    // Reading takes no stop token, so a stop requested meanwhile takes effect here, before any
    // decoding starts.
    CancellationError::throwIfStopRequested(stopToken);

    WhisperAdvancedParams advanced =
        WhisperAdvancedParams::from(*defaults_, true).applying(reprocessProfile);
    // Set last, so the caller's prompt replaces whatever the settings or the profile put there,
    // even when the caller gave none.
    advanced.initialPrompt = std::move(initialPrompt);

    // Held here for the whole decode, because the transcriber is given a plain reference to it.
    const std::shared_ptr<WhisperSampleDecoder> decoder = makeDecoder_(std::move(context));
    WhisperLocalSampleTranscriber transcriber(*decoder, std::move(stopToken));
    // Timed by the machine's steady clock, not by the clock of the watchdogs,
    // which a caller may hold still.
    const auto started = std::chrono::steady_clock::now();
    WhisperLocalTranscriptionPayload payload = co_await transcriber.transcribeSamples(
        audio.samples, audio.sampleRate, std::move(language), std::move(advanced),
        std::move(reprocessProfile), std::move(modelID));
    // Covers the transcriber's whole run, with level measuring, a retry and text analysis, but not
    // the reading of the file.
    const double elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (logsProgress) {
        qCCritical(lcWhisperLocal,
                   "WhisperLocalEngine: transcription done in %fs, text length=%lld",
                   elapsedSeconds,
                   static_cast<long long>(UnicodeTextSupport::graphemeCount(payload.text)));
    }
    // Silence also ends here, as the transcriber returns an empty text for it.
    if (!holdsSpokenWords(payload.text)) {
        throw failure(noSpeechMessage);
    }
    co_return DecodedFile{std::move(payload), elapsedSeconds};
}

bool WhisperLocalEngine::holdsSpokenWords(QStringView text) {
    // Whisper marks music and other sounds with symbols ("♪♪") even with its
    // non-speech tokens suppressed; a text without a letter or a number heard
    // nothing to type.
    for (const char32_t scalar : text.toUcs4()) {
        if (UnicodeTextSupport::isLetter(scalar) || UnicodeTextSupport::isNumber(scalar)) {
            return true;
        }
    }
    return false;
}

TranscriptionQualityReport WhisperLocalEngine::qualityReportAfterLoopPruning(
    const TranscriptionLoopPruningResult& pruningResult,
    const TranscriptionQualityReport& chunkQualityReport,
    const TranscriptionQualityReport& finalAnalysis) {
    if (pruningResult.didPrune) {
        // After pruning, a good or reviewRecommended analysis gives way to the notice about
        // removed loops, while a likelyBroken one is returned as it is, so pruning never hides a
        // worse verdict.
        if (finalAnalysis.state != TranscriptQualityState::good &&
            finalAnalysis.state != TranscriptQualityState::reviewRecommended) {
            return finalAnalysis;
        }
        return {TranscriptQualityState::reviewRecommended,
                {{TranscriptionQualityIssueKind::repeatedLoop,
                  QStringLiteral("Removed ") +
                      countedNoun(pruningResult.removedRepeatCount, u"repeated transcript loop",
                                  u"repeated transcript loops") +
                      QStringLiteral(". Review the affected span before relying on it.")}}};
    }
    return chunkQualityReport.state != TranscriptQualityState::good ? chunkQualityReport
                                                                    : finalAnalysis;
}

} // namespace velmora
