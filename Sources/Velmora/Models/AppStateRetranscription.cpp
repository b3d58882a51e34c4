// How AppState transcribes a library item again: the targets it offers, the
// engine of a target, the cleaned result and how a failure is shown.

#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionLanguageResolver.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTargetPlanner.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QPointer>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The engine's answer with the cleaned text, the given language where the
// engine named none, and no timed segments.
TranscriptionResult cleanedResult(TranscriptionResult heard, const std::optional<QString>& given,
                                  const TextProcessingOptions& options) {
    TranscriptionResult result;
    result.text = TextProcessor::process(heard.text, options);
    result.language = heard.language ? heard.language : given;
    result.requestedLanguage = heard.requestedLanguage ? heard.requestedLanguage : given;
    result.duration = heard.duration;
    result.segments = std::nullopt;
    result.qualityReport = heard.qualityReport;
    return result;
}

} // namespace

QList<HistoryRetranscriptionTarget>
AppState::availableHistoryRetranscriptionTargets(const TranscriptionRecord& record) const {
    QList<HistoryRetranscriptionLocalModelOption> localModels;
    for (const WhisperModel& model : modelManager_.downloadedModels()) {
        localModels.append({.id = model.id, .displayName = model.displayName});
    }
    QList<CloudProvider> keyed;
    for (const CloudProvider provider : allCloudProviders) {
        if (engineFactory().isReady(transcriptionBackend(provider))) {
            keyed.append(provider);
        }
    }
    return HistoryRetranscriptionTargetPlanner::targets(
        record.backend, record.modelName, engineFactory().platformSpeechAvailable(), localModels,
        keyed, modelManager_.activeModelId());
}

std::unique_ptr<TranscriptionEngine>
AppState::makeHistoryRetranscriptionEngine(const HistoryRetranscriptionTarget& target) const {
    // A local target decodes with its own model, not necessarily the active
    // one; a cloud target with its model or the provider's default.
    return engineFactory().makeEngine(
        transcriptionBackend(target.backend),
        {.cloudModel = target.modelIdentifier, .whisperModelID = target.modelIdentifier});
}

QCoro::Task<TranscriptionRecord>
AppState::retranscribeHistoryRecord(TranscriptionRecord record, HistoryRetranscriptionTarget target,
                                    TranscriptionHistoryManager& historyManager,
                                    std::stop_token stop) {
    const QPointer<AppState> state(this);
    const std::optional<QString> selectedLanguage =
        TranscriptionLanguageResolver::resolvedLanguage(preferences_.selectedLanguage());
    // With the setting on automatic the engine detects the language again
    // rather than repeating the record's earlier detection.
    auto transcribeAudio =
        [state, selectedLanguage](fs::path audioFile, HistoryRetranscriptionTarget chosen,
                                  std::optional<QString>,
                                  std::stop_token stopToken) -> QCoro::Task<TranscriptionResult> {
        if (!state) {
            throw CancellationError();
        }
        const std::shared_ptr<TranscriptionEngine> engine =
            state->makeHistoryRetranscriptionEngine(chosen);
        const TextProcessingOptions options =
            TextProcessingOptions::fromUserDefaults(*state->preferences_.defaultsPointer());
        QCoro::Task<TranscriptionResult> transcribing =
            engine->transcribe(std::move(audioFile), selectedLanguage, std::move(stopToken));
        TranscriptionResult heard = co_await std::move(transcribing);
        co_return cleanedResult(std::move(heard), selectedLanguage, options);
    };
    const HistoryRetranscriptionCoordinator coordinator(
        historyManager, std::move(transcribeAudio),
        [state] { return state ? state->now() : QDateTime::currentDateTime(); });
    std::exception_ptr failure;
    try {
        QCoro::Task<TranscriptionRecord> running =
            coordinator.retranscribe(std::move(record), std::move(target), stop);
        TranscriptionRecord derived = co_await std::move(running);
        if (state) {
            publishTranscription(derived.text, OnboardingCompletionSource::historyRetranscription);
        }
        co_return derived;
    } catch (...) {
        failure = std::current_exception();
    }
    if (state) {
        failHistoryRetranscription(failure);
    }
    std::rethrow_exception(failure);
}

void AppState::failHistoryRetranscription(std::exception_ptr error) {
    qCCritical(lcAppState, "History retranscription failed: %s",
               qUtf8Printable(describeException(error)));
    // A dictation or file job in flight owns the state: showing this failure
    // over it would strand its capture or its result.
    if (isActiveRecording() || recordingState_.stateCase() == RecordingState::Case::processing) {
        return;
    }
    const RecordingFailure failure = recordingFailure(error);
    setProcessingStage(std::nullopt);
    setRecordingState(RecordingState::error(failure));
    playSound(SoundEffect::error);
}

} // namespace velmora
