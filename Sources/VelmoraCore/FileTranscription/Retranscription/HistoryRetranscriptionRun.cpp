/*
 * Lists the choices for a record and carries out the chosen one. The constructor puts services,
 * ports and listener into one shared Connection; a running coroutine holds only a weak pointer to
 * it and locks it briefly for each use, so it can outlast the object.
 * HistoryRetranscriptionCoordinator finds the audio and saves the record, while this code supplies
 * its clock and a transcription function that builds the engine and cleans the text. Success and
 * failure both end at the listener if the Connection still exists, and the caller gets the record
 * or the exception either way.
 */
#include "HistoryRetranscriptionRun.h"

#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTargetPlanner.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// The engine's answer with the cleaned text, the given language where the
// engine named none, and no timed segments.
TranscriptionResult cleanedRetranscription(TranscriptionResult heard,
                                           const std::optional<QString>& given,
                                           const TextProcessingOptions& options) {
    // The two languages fall back separately: an engine that reports "de" but no requested
    // language, with "en" given, yields "de" as language and "en" as requestedLanguage.
    TranscriptionResult result;
    result.text = TextProcessor::process(heard.text, options);
    result.language = heard.language ? heard.language : given;
    result.requestedLanguage = heard.requestedLanguage ? heard.requestedLanguage : given;
    result.duration = heard.duration;
    result.segments = std::nullopt;
    result.qualityReport = heard.qualityReport;
    return result;
}

// A new engine for the target, apart from the selected backend: a local
// target decodes with its own model, a cloud target with its model or the
// provider's default.
std::shared_ptr<TranscriptionEngine>
makeHistoryRetranscriptionEngine(const TranscriptionEngineFactory& engines,
                                 const HistoryRetranscriptionTarget& target) {
    // The one identifier fills both options, so the same call serves local and cloud targets; a
    // platform recognizer target leaves both absent.
    return engines.makeEngine(
        transcriptionBackend(target.backend),
        {.cloudModel = target.modelIdentifier, .whisperModelID = target.modelIdentifier});
}

} // namespace

HistoryRetranscriptionRun::HistoryRetranscriptionRun(const TranscriptionEngineFactory& engines,
                                                     AppPreferences preferences, Ports ports,
                                                     Listener listener) {
    // Checked before anything is stored, so an empty function fails at construction and not in the
    // middle of a run, where calling it would throw.
    if (!ports.now || !ports.log || !listener.retranscribed || !listener.failed) {
        throw std::invalid_argument("HistoryRetranscriptionRun needs every port and report");
    }
    // Runs hold weak pointers to this block, so their lock() returns null once the last
    // HistoryRetranscriptionRun that shares it is gone.
    connection_ =
        std::make_shared<const Connection>(Connection{.engines = &engines,
                                                      .preferences = std::move(preferences),
                                                      .ports = std::move(ports),
                                                      .listener = std::move(listener)});
}

QList<HistoryRetranscriptionTarget>
HistoryRetranscriptionRun::targets(const TranscriptionRecord& record) const {
    return targetsAsNow()(record);
}

HistoryRetranscriptionRun::TargetsOfRecord HistoryRetranscriptionRun::targetsAsNow() const {
    const TranscriptionEngineFactory& engines = *connection_->engines;
    const WhisperModelManager& models = engines.whisperModels();
    QList<HistoryRetranscriptionLocalModelOption> localModels;
    for (const WhisperModel& model : models.downloadedModels()) {
        localModels.append({.id = model.id, .displayName = model.displayName});
    }
    QList<CloudProvider> keyed;
    for (const CloudProvider provider : allCloudProviders) {
        // A provider counts as having a key when its engine backend reports ready. The planner
        // keeps the order built here, so allCloudProviders sets the order of the cloud choices.
        if (engines.isReady(transcriptionBackend(provider))) {
            keyed.append(provider);
        }
    }
    // The closure owns its lists and the active id and refers to neither this object nor the
    // factory, so it can be kept after both. Its answers stay those of this moment, even if a
    // model is downloaded later.
    return [localModels = std::move(localModels), keyed = std::move(keyed),
            activeModelId = models.activeModelId()](const TranscriptionRecord& record) {
        return HistoryRetranscriptionTargetPlanner::targets(
            record.backend, record.modelName, TranscriptionEngineFactory::platformSpeechAvailable(),
            localModels, keyed, activeModelId);
    };
}

QCoro::Task<TranscriptionRecord> HistoryRetranscriptionRun::retranscribe(
    TranscriptionRecord record, HistoryRetranscriptionTarget target,
    TranscriptionHistoryManager& historyManager, std::stop_token stop) const {
    // With the setting on automatic the engine detects the language again
    // rather than repeating the record's earlier detection.
    std::optional<QString> language = TranscriptionLanguageResolver::resolvedLanguage(
        connection_->preferences.selectedLanguage());
    // The language is already settled at this point, so changing the setting during a run does not
    // affect it. connection_ turns into a weak pointer in this call, which is why run is static
    // and has no this to rely on.
    return run(connection_, std::move(language), std::move(record), std::move(target),
               historyManager, std::move(stop));
}

QCoro::Task<TranscriptionRecord>
HistoryRetranscriptionRun::run(std::weak_ptr<const Connection> connection,
                               std::optional<QString> selectedLanguage, TranscriptionRecord record,
                               HistoryRetranscriptionTarget target,
                               TranscriptionHistoryManager& historyManager, std::stop_token stop) {
    // The unnamed parameter is the record's language, which the coordinator passes along; it is
    // ignored in favour of the selected one.
    auto transcribeAudio = [connection, selectedLanguage](
                               fs::path audioFile, HistoryRetranscriptionTarget chosen,
                               std::optional<QString>,
                               std::stop_token stopToken) -> QCoro::Task<TranscriptionResult> {
        // Copied into the coroutine's own frame, because captures live in the lambda object and
        // the language is needed again after the await.
        const std::optional<QString> language = selectedLanguage;
        std::shared_ptr<TranscriptionEngine> engine;
        TextProcessingOptions options;
        // The lock ends with this block, so a long transcription does not keep the Connection
        // alive. The engine and the clean-up options are taken before the await; clean-up settings
        // changed during the transcription therefore do not apply to its text.
        if (const std::shared_ptr<const Connection> current = connection.lock()) {
            engine = makeHistoryRetranscriptionEngine(*current->engines, chosen);
            options =
                TextProcessingOptions::fromUserDefaults(*current->preferences.defaultsPointer());
        } else {
            // This passes through the coordinator to the catch in run, where fail finds no
            // Connection and reports nothing, and then on to the caller.
            throw CancellationError();
        }
        // The local shared pointer keeps the engine alive in this frame until its answer has
        // arrived.
        QCoro::Task<TranscriptionResult> transcribing =
            engine->transcribe(std::move(audioFile), language, std::move(stopToken));
        TranscriptionResult heard = co_await std::move(transcribing);
        co_return cleanedRetranscription(std::move(heard), language, options);
    };
    // The clock falls back to the current time when the Connection is gone, so a transcription
    // already past its engine step can still be saved with a creation time.
    const HistoryRetranscriptionCoordinator coordinator(
        historyManager, std::move(transcribeAudio), [connection] {
            const std::shared_ptr<const Connection> current = connection.lock();
            return current ? current->ports.now() : QDateTime::currentDateTime();
        });
    std::exception_ptr failure;
    try {
        QCoro::Task<TranscriptionRecord> running =
            coordinator.retranscribe(std::move(record), std::move(target), stop);
        TranscriptionRecord derived = co_await std::move(running);
        // By now the record is in the library, so a vanished Connection costs only the
        // notification.
        if (const std::shared_ptr<const Connection> current = connection.lock()) {
            current->listener.retranscribed(derived.text);
        }
        co_return derived;
    } catch (...) {
        // Catches every exception, a CancellationError included. It is kept so that it can be
        // reported first and the same exception then rethrown to the caller.
        failure = std::current_exception();
    }
    fail(connection, failure);
    std::rethrow_exception(failure);
}

void HistoryRetranscriptionRun::fail(const std::weak_ptr<const Connection>& connection,
                                     std::exception_ptr error) {
    const std::shared_ptr<const Connection> current = connection.lock();
    if (!current) {
        return;
    }
    // Must come before the next statement, which moves error away and leaves nothing to describe.
    const QString description = describeException(error);
    current->listener.failed(std::move(error));
    // The text goes in through %s, so a percent sign in an error message is not read as a format
    // directive.
    qCCritical(current->ports.log, "History retranscription failed: %s",
               qUtf8Printable(description));
}

} // namespace velmora
