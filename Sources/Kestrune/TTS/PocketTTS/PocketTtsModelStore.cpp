/*
 * Loads the models, output keys and constants of one PocketTTS configuration and hands them out
 * under a single mutex. Loading first asks the downloader for the language folder, then fills
 * either the separate-model members or the stateful-model member, depending on the placement, and
 * finishes with the constants. Accessors return copies of what is stored and throw when it is
 * absent. Voices and the Mimi encoder are fetched later, on request, with the lock released during
 * the download. The private loading helpers expect the caller to hold the mutex already.
 */
#include "PocketTtsModelStore.h"

#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ModelNames.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "PocketTTSError.h"
#include "PocketTtsConstantsLoader.h"
#include "PocketTtsResourceDownloader.h"
#include "PocketTtsVoiceCloner.h"

#include <chrono>
#include <cstdio>
#include <system_error>

namespace kestrune {

namespace {

namespace Names = ModelNames::PocketTTS;
using Clock = std::chrono::steady_clock;

// Shared by mimiEncoder() and both cloneVoice() overloads, so the three fail with the same text.
constexpr const char* mimiEncoderMissing =
    "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first.";

const AppLogger& logger() {
    static const AppLogger instance(std::string(LoggerCategories::ttsSubsystem),
                                    std::string(LoggerCategories::pocketTtsModelStore));
    return instance;
}

// Uses the steady clock, so a change of the system time cannot distort the result. Two decimals
// are kept: 1.236 seconds gives "1.24".
std::string secondsSince(Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// Turns an empty optional into modelNotFound with the given text. It returns by value, so the
// caller's copy is made while the accessor still holds the lock and no reference to a guarded
// member escapes.
template <typename Value>
Value require(const std::optional<Value>& value, const char* missing) {
    if (!value) {
        throw PocketTTSError::modelNotFound(missing);
    }
    return *value;
}

// The files of the four separate models for a placement and precision.
struct SeparateModelFiles {
    std::string_view conditioning;
    std::string_view flowlmStep;
};

// The ane placement has its own pair of files and ignores the precision; otherwise only the
// flow-model step varies with precision, while the conditioning file stays the same.
SeparateModelFiles separateModelFiles(PocketTtsModelPlacement placement,
                                      PocketTtsPrecision precision) {
    if (placement == PocketTtsModelPlacement::ane) {
        return {Names::condPrefillAneFile, Names::flowlmStepAneFile};
    }
    return {Names::condPrefillFile, Names::flowlmStepFileFor(precision)};
}

} // namespace

PocketTtsModelStore::PocketTtsModelStore(PocketTtsLanguage language,
                                         std::optional<std::filesystem::path> directory,
                                         PocketTtsPrecision precision,
                                         PocketTtsModelPlacement placement)
    : directory_(std::move(directory))
    , language_(language)
    , precision_(precision)
    , placement_(placement) {}

bool PocketTtsModelStore::runtimeSupportsStatefulModels() {
    // The TorchScript back end keeps model state and runs named functions.
    return true;
}

// The mutex is taken twice: briefly for the check, then again for loading, with the download
// between them so that accessors are not blocked by network time.
void PocketTtsModelStore::loadIfNeeded() {
    {
        const std::lock_guard lock(mutex_);
        // Each placement fills exactly one of these two members, so either one being set means
        // that models are already loaded.
        if (condStepModel_ || stateModelsStore_) {
            return;
        }
    }
    const std::filesystem::path languageRoot =
        PocketTtsResourceDownloader::ensureModels(language_, directory_, precision_, placement_);
    // Held until the constants are in, so another thread's accessor waits here instead of seeing a
    // half-loaded store.
    const std::lock_guard lock(mutex_);
    // Stored before any model loads, so repoDir() and voiceData() have their folder even if a
    // later step throws.
    languageRootDirectory_ = languageRoot;
    logger().info(
        "Loading PocketTTS TorchScript models (language=" + std::string(toRawValue(language_)) +
        ", precision=" + std::string(name(precision_)) + ")...");
    if (placement_ == PocketTtsModelPlacement::aneState) {
        if (!runtimeSupportsStatefulModels()) {
            throw PocketTTSError::processingFailed(
                "PocketTTS `.aneState` placement needs a runtime with model state (MLState and "
                "multifunction TorchScript models).");
        }
        loadStatePipeline(languageRoot);
    } else {
        loadSeparateModels(languageRoot);
    }
    constantsBundle_ = PocketTtsConstantsLoader::load(languageRoot);
    logger().info("PocketTTS constants loaded");
}

// Reads no guarded member and takes no lock. The mutex is not recursive, so locking here would
// deadlock, as loadIfNeeded() already holds it.
ml::MLModel PocketTtsModelStore::loadModel(const std::filesystem::path& folder,
                                           ml::MLComputeUnits units) const {
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = units;
    ml::MLModel model = ml::MLModel::load(folder, configuration);
    logger().info("Loaded " + folder.filename().string() +
                  " (computeUnits=" + std::to_string(static_cast<int>(units)) + ")");
    return model;
}

// Runs with the mutex held, so it must use the members directly and not the public accessors,
// which would lock again.
void PocketTtsModelStore::loadSeparateModels(const std::filesystem::path& languageRoot) {
    const SeparateModelFiles files = separateModelFiles(placement_, precision_);
    // Only the flow-model step changes its compute units with the placement; the other three
    // models below use fixed ones.
    const ml::MLComputeUnits flowUnits = placement_ == PocketTtsModelPlacement::ane
                                             ? ml::MLComputeUnits::cpuAndNeuralEngine
                                             : ml::MLComputeUnits::all;
    const Clock::time_point start = Clock::now();
    // All four models go into locals first. If one fails to load, the exception leaves before any
    // member is assigned, and the next loadIfNeeded() tries again.
    ml::MLModel conditioning =
        loadModel(languageRoot / files.conditioning, ml::MLComputeUnits::all);
    ml::MLModel flowlm = loadModel(languageRoot / files.flowlmStep, flowUnits);
    ml::MLModel decoder =
        loadModel(languageRoot / Names::flowDecoderFusedFile, ml::MLComputeUnits::all);
    ml::MLModel mimi =
        loadModel(languageRoot / Names::mimiDecoderFile, ml::MLComputeUnits::cpuOnly);
    // One conditioning model serves both roles, so condStep() and condPrefill() return the same
    // model, and the layer keys are shared in the same way further down.
    condStepModel_ = conditioning;
    condPrefillModel_ = conditioning;
    flowlmStepModel_ = flowlm;
    flowDecoderModel_ = decoder;
    mimiDecoderModel_ = mimi;

    const std::int64_t layers = transformerLayers(language_);
    using Kind = PocketTtsLayerKeys::ModelKind;
    // For gpu the keys are found by inspecting the loaded models. For ane they are built from the
    // layer count and model kind alone, without looking at the model.
    if (placement_ == PocketTtsModelPlacement::gpu) {
        condLayerKeys_ = PocketTtsLayerKeys::discover(conditioning, Kind::cond, layers,
                                                      std::string(Names::condPrefill));
        flowlmLayerKeys_ = PocketTtsLayerKeys::discover(flowlm, Kind::flowLM, layers,
                                                        std::string(Names::flowlmStep));
    } else {
        condLayerKeys_ = PocketTtsLayerKeys::aneKeys(layers, Kind::cond);
        flowlmLayerKeys_ = PocketTtsLayerKeys::aneKeys(layers, Kind::flowLM);
    }
    condPrefillLayerKeys_ = condLayerKeys_;
    // The Mimi decoder's keys are discovered from the model for both placements that reach this
    // point.
    mimiDecoderKeysCache_ = PocketTtsMimiKeys::discover(mimi);
    logger().info("All PocketTTS models loaded in " + secondsSince(start) + "s");
}

// Fills only the stateful models and the Mimi decoder. In this placement condStep(), flowlmStep(),
// flowDecoder() and the required layer keys therefore throw, and hasCondPrefill() is false. The
// mutex must be held by the caller.
void PocketTtsModelStore::loadStatePipeline(const std::filesystem::path& languageRoot) {
    const Clock::time_point start = Clock::now();
    const std::filesystem::path stateful = languageRoot / Names::pocketStateFile;
    ml::MLModelConfiguration prefill;
    prefill.computeUnits = ml::MLComputeUnits::cpuAndNeuralEngine;
    prefill.functionName = "prefill";
    // Copied from the prefill configuration so that the two differ in function name only; the same
    // folder is then loaded once for each function.
    ml::MLModelConfiguration generate = prefill;
    generate.functionName = "generate";
    PocketTtsStateModels models{ml::MLModel::load(stateful, prefill),
                                ml::MLModel::load(stateful, generate)};
    stateModelsStore_ = std::move(models);
    logger().info("Loaded " + std::string(Names::pocketStateFile) +
                  " (functions: prefill, generate; computeUnits=cpuAndNeuralEngine)");

    ml::MLModelConfiguration mimi;
    mimi.computeUnits = ml::MLComputeUnits::cpuOnly;
    mimiDecoderModel_ = ml::MLModel::load(languageRoot / Names::mimiDecoderFile, mimi);
    mimiDecoderKeysCache_ = PocketTtsMimiKeys::discover(*mimiDecoderModel_);
    logger().info("Loaded " + std::string(Names::mimiDecoderFile) + " (computeUnits=cpuOnly)");
    logger().info("PocketTTS state-pipeline models loaded in " + secondsSince(start) + "s");
}

PocketTtsStateModels PocketTtsModelStore::stateModels() const {
    const std::lock_guard lock(mutex_);
    return require(stateModelsStore_, "PocketTTS state models not loaded");
}

ml::MLModel PocketTtsModelStore::condStep() const {
    const std::lock_guard lock(mutex_);
    return require(condStepModel_, "PocketTTS cond_step model not loaded");
}

ml::MLModel PocketTtsModelStore::condPrefill() const {
    const std::lock_guard lock(mutex_);
    return require(condPrefillModel_, "PocketTTS cond_prefill model not loaded");
}

// Lets a caller test for the prefill model without catching the exception that condPrefill()
// throws when it is absent.
bool PocketTtsModelStore::hasCondPrefill() const {
    const std::lock_guard lock(mutex_);
    return condPrefillModel_.has_value();
}

// Unlike the other key accessors, this one returns an empty optional when nothing is loaded and
// does not throw.
std::optional<PocketTtsLayerKeys> PocketTtsModelStore::condPrefillStepLayerKeys() const {
    const std::lock_guard lock(mutex_);
    return condPrefillLayerKeys_;
}

ml::MLModel PocketTtsModelStore::flowlmStep() const {
    const std::lock_guard lock(mutex_);
    return require(flowlmStepModel_, "PocketTTS flowlm_step model not loaded");
}

ml::MLModel PocketTtsModelStore::flowDecoder() const {
    const std::lock_guard lock(mutex_);
    return require(flowDecoderModel_, "PocketTTS flow_decoder model not loaded");
}

ml::MLModel PocketTtsModelStore::mimiDecoder() const {
    const std::lock_guard lock(mutex_);
    return require(mimiDecoderModel_, "PocketTTS mimi_decoder model not loaded");
}

PocketTtsConstantsBundle PocketTtsModelStore::constants() const {
    const std::lock_guard lock(mutex_);
    return require(constantsBundle_, "PocketTTS constants not loaded");
}

PocketTtsLayerKeys PocketTtsModelStore::condStepLayerKeys() const {
    const std::lock_guard lock(mutex_);
    return require(condLayerKeys_, "PocketTTS cond_step layer keys not discovered");
}

PocketTtsLayerKeys PocketTtsModelStore::flowLMStepLayerKeys() const {
    const std::lock_guard lock(mutex_);
    return require(flowlmLayerKeys_, "PocketTTS flowlm_step layer keys not discovered");
}

PocketTtsMimiKeys PocketTtsModelStore::mimiDecoderKeys() const {
    const std::lock_guard lock(mutex_);
    return require(mimiDecoderKeysCache_, "PocketTTS mimi_decoder keys not discovered");
}

std::filesystem::path PocketTtsModelStore::repoDir() const {
    const std::lock_guard lock(mutex_);
    return require(languageRootDirectory_, "PocketTTS repository not loaded");
}

// Looks in the cache under the lock, fetches and parses without it, then locks again to store. The
// cache key is the name exactly as passed, so two spellings that sanitize to the same file get
// separate entries.
PocketTtsVoiceData PocketTtsModelStore::voiceData(const std::string& voice) {
    std::filesystem::path languageRoot;
    {
        const std::lock_guard lock(mutex_);
        if (const auto cached = voiceCache_.find(voice); cached != voiceCache_.end()) {
            return cached->second;
        }
        // The language folder is known only once loadIfNeeded() has got past its download; before
        // that an uncached voice throws modelNotFound.
        languageRoot = require(languageRootDirectory_, "PocketTTS repository not loaded");
    }
    PocketTtsVoiceData data =
        PocketTtsResourceDownloader::ensureVoice(voice, language_, languageRoot);
    const std::lock_guard lock(mutex_);
    voiceCache_.insert_or_assign(voice, data);
    return data;
}

// Works from the configured directory, not the language folder, so it does not depend on
// loadIfNeeded() having run. The download happens between the two locks.
void PocketTtsModelStore::loadMimiEncoderIfNeeded() {
    {
        const std::lock_guard lock(mutex_);
        if (mimiEncoderModel_) {
            return;
        }
    }
    const std::filesystem::path encoder =
        PocketTtsResourceDownloader::ensureMimiEncoder(directory_);
    const std::lock_guard lock(mutex_);
    logger().info("Loading Mimi encoder for voice cloning...");
    const Clock::time_point start = Clock::now();
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = ml::MLComputeUnits::cpuAndGPU;
    mimiEncoderModel_ = ml::MLModel::load(encoder, configuration);
    logger().info("Mimi encoder loaded in " + secondsSince(start) + "s");
}

ml::MLModel PocketTtsModelStore::mimiEncoder() const {
    const std::lock_guard lock(mutex_);
    return require(mimiEncoderModel_, mimiEncoderMissing);
}

// The lock stays held through the whole cloning run, so other threads' accessors wait until it
// ends. It never loads the encoder itself: loadMimiEncoderIfNeeded() has to come first.
PocketTtsVoiceData PocketTtsModelStore::cloneVoice(const std::filesystem::path& audioFile) const {
    const std::lock_guard lock(mutex_);
    const ml::MLModel encoder = require(mimiEncoderModel_, mimiEncoderMissing);
    return PocketTtsVoiceCloner::cloneVoice(audioFile, encoder);
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoice(const std::vector<float>& samples) const {
    const std::lock_guard lock(mutex_);
    const ml::MLModel encoder = require(mimiEncoderModel_, mimiEncoderMissing);
    return PocketTtsVoiceCloner::cloneVoice(samples, encoder);
}

bool PocketTtsModelStore::isMimiEncoderAvailable() const {
    const std::lock_guard lock(mutex_);
    if (!languageRootDirectory_) {
        return false;
    }
    // With an error code, a file system failure reads as "not available" and does not throw.
    std::error_code error;
    return std::filesystem::exists(
        languageRootDirectory_->parent_path().parent_path() / Names::mimiEncoderFile, error);
}

} // namespace kestrune
