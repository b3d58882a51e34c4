/*
 * Holds the loaded model set of a recognizer behind stateMutex_ and runs its background work.
 * storeModels fills the state, cleanup empties it, and snapshot copies it in one piece so that a
 * transcription can work on without the lock. The text side lives in an immutable
 * TokenPostProcessor that is replaced as a whole and is never null once construction ends.
 * Background tasks are kept as futures under a second mutex, and the destructor waits for them.
 */
#include "AsrManager.h"

#include "Kestrune/ML/Memory/MLArrayCache.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <utility>

namespace kestrune {
namespace {

using ml::MLMultiArrayDataType;

// One window of samples, its length, and the LSTM state of two layers.
void prewarmSharedCache() {
    ml::sharedMLArrayCache().prewarm({
        {{1, ASRConstants::maxModelSamples}, MLMultiArrayDataType::float32},
        {{1}, MLMultiArrayDataType::int32},
        {{2, 1, ASRConstants::decoderHiddenSize}, MLMultiArrayDataType::float32},
    });
}

TdtVocabulary tokenTexts(const ParakeetVocabulary& vocabulary) {
    TdtVocabulary texts;
    texts.reserve(vocabulary.size());
    for (const auto& [id, text] : vocabulary) {
        texts.emplace(static_cast<int>(id), text);
    }
    return texts;
}

} // namespace

// The delegated constructor finishes first, so the members the tasks need exist, and the
// destructor still runs if starting a task throws.
AsrManager::AsrManager(ASRConfig config, std::optional<AsrModels> models)
    : AsrManager(std::move(config), std::move(models), WorkerTag{}) {
    startBackgroundTask(prewarmSharedCache);
    // The task owns a share of the emitter instead of pointing at the manager.
    startBackgroundTask([emitter = progressEmitter_] { emitter->ensureSession(); });
}

AsrManager::AsrManager(ASRConfig config, std::optional<AsrModels> models, WorkerTag)
    : logger_(std::string(LoggerCategories::asrManager))
    , config_(std::move(config))
    , audioConverter_(double(ASRConstants::sampleRate))
    , progressEmitter_(std::make_shared<ProgressEmitter>()) {
    // An empty vocabulary stands in until models are stored, so tokenPostProcessor has an object
    // to return from the start.
    state_.tokens = std::make_shared<const TokenPostProcessor>(TdtVocabulary{}, config_);
    if (models) {
        storeModels(*models);
    }
}

AsrManager::~AsrManager() {
    const std::lock_guard lock(backgroundMutex_);
    for (std::future<void>& task : backgroundTasks_) {
        task.wait();
    }
}

std::unique_ptr<AsrManager> AsrManager::makeWorkerClone() const {
    // The set is copied out under the lock, so a later loadModels or cleanup on this manager does
    // not change which set the clone holds.
    std::optional<AsrModels> models = asrModels();
    if (!models) {
        return nullptr;
    }
    return std::unique_ptr<AsrManager>(new AsrManager(config_, std::move(models), WorkerTag{}));
}

void AsrManager::startBackgroundTask(std::function<void()> task) {
    const std::lock_guard lock(backgroundMutex_);
    // Finished tasks are dropped here so that the list does not grow with each reset. The futures
    // must be kept, because the destructor of a future from std::async blocks until its task ends.
    std::erase_if(backgroundTasks_, [](const std::future<void>& running) {
        return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // A failed prewarm or clearing only costs speed later; nothing to report.
    backgroundTasks_.push_back(std::async(std::launch::async, [task = std::move(task)] {
        try {
            task();
        } catch (...) {
        }
    }));
}

void AsrManager::storeModels(const AsrModels& models) {
    // The token table is built before the lock is taken. That keeps the lock short, and if
    // building throws, the former state stays whole.
    auto tokens =
        std::make_shared<const TokenPostProcessor>(tokenTexts(models.vocabulary()), config_);
    const std::lock_guard lock(stateMutex_);
    state_.asrModels = models;
    state_.preprocessorModel = models.preprocessor();
    state_.encoderModel = models.encoder();
    state_.decoderModel = models.decoder();
    state_.jointModel = models.joint();
    state_.tokens = std::move(tokens);
}

void AsrManager::loadModels(const AsrModels& models) {
    logger_.info("Loading AsrManager with provided models");
    storeModels(models);
    logger_.info("AsrManager loaded successfully with provided models");
}

void AsrManager::cleanup() {
    {
        const std::lock_guard lock(stateMutex_);
        state_.asrModels.reset();
        state_.preprocessorModel.reset();
        state_.encoderModel.reset();
        state_.decoderModel.reset();
        state_.jointModel.reset();
    }
    // The state lock is already released here, and the clearing itself runs on another thread.
    startBackgroundTask([] { ml::sharedMLArrayCache().clear(); });
    logger_.info("AsrManager resources cleaned up");
}

void AsrManager::reset() {
    startBackgroundTask([] { ml::sharedMLArrayCache().clear(); });
}

AsrManager::LoadedState AsrManager::snapshot() const {
    const std::lock_guard lock(stateMutex_);
    return state_;
}

bool AsrManager::isAvailable(const LoadedState& state) {
    // The encoder may be absent for tdtCtc110m, whose preprocessor model does the encoder's work
    // as well.
    return state.decoderModel && state.jointModel && state.preprocessorModel &&
           (!state.asrModels || state.asrModels->version() == AsrModelVersion::tdtCtc110m ||
            state.encoderModel);
}

bool AsrManager::isAvailable() const {
    return isAvailable(snapshot());
}

int AsrManager::decoderLayerCount() const {
    // Without a model set modelVersion is empty, which compares unequal to tdtCtc110m, so the
    // answer is then 2.
    return modelVersion() == AsrModelVersion::tdtCtc110m ? 1 : 2;
}

std::optional<AsrModels> AsrManager::asrModels() const {
    const std::lock_guard lock(stateMutex_);
    return state_.asrModels;
}

std::optional<AsrModelVersion> AsrManager::modelVersion() const {
    const std::lock_guard lock(stateMutex_);
    if (!state_.asrModels) {
        return std::nullopt;
    }
    return state_.asrModels->version();
}

TdtVocabulary AsrManager::vocabulary() const {
    return tokenPostProcessor()->vocabulary();
}

std::shared_ptr<const TokenPostProcessor> AsrManager::tokenPostProcessor() const {
    const std::lock_guard lock(stateMutex_);
    return state_.tokens;
}

ml::MLPredictionOptions AsrManager::predictionOptions() {
    const std::lock_guard lock(stateMutex_);
    // Creation happens under the lock, so callers that arrive together on first use do not each
    // build their own options.
    if (!predictionOptions_) {
        predictionOptions_.emplace();
        predictionOptions_->outputBackings.clear();
    }
    return *predictionOptions_;
}

Channel<double> AsrManager::transcriptionProgressStream() {
    return progressEmitter_->ensureSession();
}

AsrManager::ProgressHandler AsrManager::progressHandler() const {
    // The weak pointer lets a handler outlive the manager: once the emitter is gone, lock gives
    // null and the fraction is dropped.
    return [emitter = std::weak_ptr<ProgressEmitter>(progressEmitter_)](double fraction) {
        if (const std::shared_ptr<ProgressEmitter> alive = emitter.lock()) {
            alive->report(fraction);
        }
    };
}

} // namespace kestrune
