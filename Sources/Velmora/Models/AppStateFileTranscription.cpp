// How AppState wires the file pipeline: the engine chosen when a file's
// transcription step runs, the model kept loaded for local Whisper, retained
// copies, and the batch runtime for long local jobs.

#include "AppStateLog.h"
#include "AppStateParts.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Engines/ProfiledTranscriptionEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QPointer>

#include <filesystem>
#include <system_error>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A profile to decode with, when the step asks for one.
struct ReprocessRequest {
    // Empty here is not the same as no request at all: a request without a profile still takes the
    // profiled call in runEngine, which then receives nullopt.
    std::optional<TranscriptionReprocessProfile> profile;
};

// Takes its arguments by value, so the coroutine's frame owns the engine, the path and the stop
// token while it is suspended.
QCoro::Task<TranscriptionResult> runEngine(std::shared_ptr<TranscriptionEngine> engine,
                                           fs::path audioFile, std::optional<QString> language,
                                           std::optional<ReprocessRequest> reprocess,
                                           std::stop_token stopToken) {
    if (reprocess) {
        if (auto* const profiled = dynamic_cast<ProfiledTranscriptionEngine*>(engine.get())) {
            QCoro::Task<TranscriptionResult> task =
                profiled->transcribe(std::move(audioFile), std::move(language),
                                     std::move(reprocess->profile), std::move(stopToken));
            co_return co_await std::move(task);
        }
    }
    // Also reached when a profile was asked for but the engine is not a
    // ProfiledTranscriptionEngine: the profile is then dropped. Nothing has been moved from yet,
    // as the moves above belong to the branch that returns.
    QCoro::Task<TranscriptionResult> task =
        engine->transcribe(std::move(audioFile), std::move(language), std::move(stopToken));
    co_return co_await std::move(task);
}

// Transcribes with the engine of the backend selected now; local Whisper
// keeps the shared model loaded until the engine returns.
QCoro::Task<TranscriptionResult>
transcribeWithSelectedEngine(QPointer<AppState> state, fs::path audioFile,
                             std::optional<QString> language,
                             std::optional<ReprocessRequest> reprocess, std::stop_token stopToken) {
    // The step can run after the state is gone; the run then ends as cancelled, not as an engine
    // failure.
    if (!state) {
        throw CancellationError();
    }
    // Engine and backend are read together, before the first co_await, so a change of the
    // selection during the run does not affect it. The state is not touched after that suspension,
    // when it may no longer exist.
    const std::shared_ptr<TranscriptionEngine> engine = state->engineChoice().makeEngine();
    const TranscriptionBackend backend = state->selectedBackend();
    // A plain lambda, not a coroutine: it hands copies to runEngine, whose frame keeps them. The
    // task it returns therefore stays valid even if the lambda is destroyed first.
    const auto body = [engine, audioFile, language, reprocess, stopToken] {
        return runEngine(engine, audioFile, language, reprocess, stopToken);
    };
    // Other backends have no shared model to hold, so for them the body runs directly.
    if (backend == TranscriptionBackend::whisperLocal) {
        QCoro::Task<TranscriptionResult> task =
            state->modelManager().withTranscriptionActivity(body);
        co_return co_await std::move(task);
    }
    QCoro::Task<TranscriptionResult> task = body();
    co_return co_await std::move(task);
}

// The stored backend choice; the platform recognizer when none or an
// unknown one is stored.
QCoro::Task<TranscriptionBackend> storedBackend(AppPreferences preferences) {
    const std::optional<QString> raw = preferences.selectedBackend();
    const std::optional<TranscriptionBackend> backend =
        raw ? transcriptionBackendFromRawValue(*raw) : std::nullopt;
    co_return backend.value_or(TranscriptionBackend::appleSpeech);
}

// A model manager that is already gone reads as no active model.
QCoro::Task<std::optional<WhisperModel>> activeWhisperModel(QPointer<WhisperModelManager> manager) {
    co_return manager ? manager->activeModel() : std::nullopt;
}

} // namespace

// A factory set on the state replaces the whole pipeline; otherwise each call builds a new
// coordinator from the operations below.
AudioFileTranscriptionCoordinator AppState::makeAudioFileTranscriptionCoordinator() {
    if (audioFileTranscriptionCoordinatorFactory) {
        return audioFileTranscriptionCoordinatorFactory();
    }
    return AudioFileTranscriptionCoordinator(parts_->fileTranscriptionOperations());
}

// The closures made here hold a QPointer or their own copies instead of this, because a
// coordinator may still be running when the state goes. A new operation should do the same.
AudioFileTranscriptionCoordinator::Operations AppState::Parts::fileTranscriptionOperations() {
    AudioFileTranscriptionCoordinator::Operations operations;
    // Inspection, conversion and validation keep the pipeline's defaults.
    if (fasterWhisperBatchTranscriber_) {
        // Set only when there is a batch runtime. The stored backend and the active model are
        // passed as functions, so they can be read for each job and not once at wiring.
        operations.highThroughputTranscribeAudio =
            HighThroughputBatchTranscriptionSupport::makeCoordinatorHighThroughputTranscriber(
                capabilityProfile_, [] { return AppDistributionTarget::channel; },
                [preferences = preferences_] { return storedBackend(preferences); },
                [manager = QPointer(&modelManager_)] { return activeWhisperModel(manager); },
                fasterWhisperBatchTranscriber_);
    }
    operations.transcribeAudio = [state = QPointer(&owner_)](fs::path audioFile,
                                                             std::optional<QString> language,
                                                             std::stop_token stopToken) {
        return transcribeWithSelectedEngine(state, std::move(audioFile), std::move(language),
                                            std::nullopt, std::move(stopToken));
    };
    // Wraps even an empty profile in a request, unlike transcribeAudio above, which passes none
    // and so takes the engine's plain call.
    operations.profiledTranscribeAudio =
        [state = QPointer(&owner_)](fs::path audioFile, std::optional<QString> language,
                                    std::optional<TranscriptionReprocessProfile> profile,
                                    std::stop_token stopToken) {
            return transcribeWithSelectedEngine(state, std::move(audioFile), std::move(language),
                                                ReprocessRequest{std::move(profile)},
                                                std::move(stopToken));
        };
    // Keeping a copy is optional to the job: a store that throws costs the record its audio
    // identifier, not the transcript. The failure is logged and nullopt stands for no copy.
    operations.retainAudio =
        [store = retainedRecordingStore_](const fs::path& audioFile) -> std::optional<QString> {
        try {
            return store->retainRecording(audioFile);
        } catch (const std::exception& error) {
            qCWarning(lcAppState).noquote()
                << "Could not retain transcribed audio:" << QString::fromUtf8(error.what());
            return std::nullopt;
        }
    };
    // The error_code overload of remove does not throw on a file system error, so a leftover that
    // cannot be deleted does not fail a finished job.
    operations.cleanupAudio = [](const fs::path& audioFile) {
        std::error_code ignored;
        fs::remove(audioFile, ignored);
    };
    return operations;
}

// Read at the call, so it names the backend selected at that moment; the file run's request stores
// the answer.
QString AppState::currentFileTranscriptionBackendDisplayName() const {
    return displayName(selectedBackend());
}

std::optional<QString> AppState::currentFileTranscriptionModelName() const {
    return parts_->engineChoice_.selectedModelName();
}

} // namespace velmora
