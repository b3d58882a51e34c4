/*
 * Loads the engine's models from disk and hands them out, with one mutex guarding the model tables
 * and the folder path. loadIfNeeded() has the downloader provide the folder, remembers it, and
 * fills one slot per stage. A request by token count goes either to a default slot or to a bucket
 * map, which is filled on demand from the remembered folder. Hence loadIfNeeded() must run before
 * any model is requested.
 */
#include "StyleTTS2ModelStore.h"

#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"
#include "StyleTTS2ResourceDownloader.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace kestrune {

namespace {

using ml::MLComputeUnits;
using std::filesystem::path;
using Stage = StyleTTS2ModelStore::Stage;

// Must list the stages in enumerator order: loadIfNeeded() stores by position in this array, while
// model() reads by the enumerator's numeric value. A swap would hand out the wrong model under a
// stage's name.
constexpr std::array<Stage, StyleTTS2ModelStore::stageCount> allStages{
    Stage::textEncoder,       Stage::bert,
    Stage::refEncoder,        Stage::fusedDiffusionSampler,
    Stage::durationPredictor, Stage::fusedF0nHarSource,
    Stage::decoderPre,        Stage::decoderUpsample};

// Picks the bundle for one bucket and family; an empty name means the size has no bundle, which
// bucketedModel() turns into an error.
std::string_view bucketFile(bool bert, std::int64_t bucket) {
    namespace names = ModelNames::StyleTTS2;
    switch (bucket) {
    case 64:
        return bert ? names::bertT64File : names::fusedDiffusionSamplerT64File;
    case 128:
        return bert ? names::bertT128File : names::fusedDiffusionSamplerT128File;
    case 256:
        return bert ? names::bertT256File : names::fusedDiffusionSamplerT256File;
    default:
        return {};
    }
}

std::string secondsText(std::chrono::steady_clock::duration elapsed) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f", std::chrono::duration<double>(elapsed).count());
    return text.data();
}

} // namespace

std::string_view StyleTTS2ModelStore::fileName(Stage stage) {
    namespace names = ModelNames::StyleTTS2;
    switch (stage) {
    case Stage::textEncoder:
        return names::textEncoderFile;
    case Stage::bert:
        return names::bertFile;
    case Stage::refEncoder:
        return names::refEncoderFile;
    case Stage::fusedDiffusionSampler:
        return names::fusedDiffusionSamplerFile;
    case Stage::durationPredictor:
        return names::durationPredictorFile;
    case Stage::fusedF0nHarSource:
        return names::fusedF0nHarSourceFile;
    case Stage::decoderPre:
        return names::decoderPreFile;
    case Stage::decoderUpsample:
        return names::decoderUpsampleFile;
    }
    return {};
}

// Only a request for cpuOnly changes the outcome. With cpuAndGPU requested, for example,
// decoderPre still gets cpuAndNeuralEngine and textEncoder still gets cpuOnly.
MLComputeUnits StyleTTS2ModelStore::computeUnits(Stage stage, MLComputeUnits requested) {
    if (requested == MLComputeUnits::cpuOnly) {
        return MLComputeUnits::cpuOnly;
    }
    switch (stage) {
    case Stage::bert:
    case Stage::fusedDiffusionSampler:
        return MLComputeUnits::all;
    case Stage::refEncoder:
        return MLComputeUnits::cpuAndGPU;
    case Stage::decoderPre:
        return MLComputeUnits::cpuAndNeuralEngine;
    case Stage::textEncoder:
    case Stage::durationPredictor:
    case Stage::fusedF0nHarSource:
    case Stage::decoderUpsample:
        break;
    }
    return MLComputeUnits::cpuOnly;
}

StyleTTS2ModelStore::StyleTTS2ModelStore(std::optional<path> directory, MLComputeUnits computeUnits)
    : logger_("StyleTTS2ModelStore")
    , directory_(std::move(directory))
    , computeUnits_(computeUnits) {}

// Takes no lock itself; both callers already hold mutex_, which is not recursive. Checking for the
// bundle first keeps a missing one (modelFileNotFound) apart from one that is there but fails to
// load (corruptedModel).
ml::MLModel StyleTTS2ModelStore::loadBundle(const path& folder, std::string_view file,
                                            MLComputeUnits units) const {
    const std::string name(file);
    const path bundle = folder / name;
    if (!std::filesystem::exists(std::filesystem::symlink_status(bundle))) {
        throw StyleTTS2Error::modelFileNotFound(name);
    }
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = units;
    ml::MLModel model = [&] {
        try {
            return ml::MLModel::load(bundle, configuration);
        } catch (const std::exception& error) {
            throw StyleTTS2Error::corruptedModel(name, error.what());
        }
    }();
    logger_.info("Loaded " + name);
    return model;
}

void StyleTTS2ModelStore::loadIfNeeded() {
    // Held through download and loading, so a second caller waits here and then finds the first
    // slot filled instead of loading everything again.
    const std::lock_guard lock(mutex_);
    if (models_[0]) {
        return;
    }
    const path folder = StyleTTS2ResourceDownloader::ensureDefaultModels(directory_, {});
    // Set before any model loads, since bucketedModel() and repoDir() depend on the folder alone
    // and not on the stage slots.
    repoDirectory_ = folder;
    logger_.info("Loading StyleTTS2 TorchScript models from " + folder.string() + "\u2026");
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t index = 0; index < allStages.size(); ++index) {
        const Stage stage = allStages[index];
        models_[index] = loadBundle(folder, fileName(stage), computeUnits(stage, computeUnits_));
    }
    logger_.info("StyleTTS2 default models loaded in " +
                 secondsText(std::chrono::steady_clock::now() - start) + "s");
}

ml::MLModel StyleTTS2ModelStore::model(Stage stage) const {
    const std::lock_guard lock(mutex_);
    const std::optional<ml::MLModel>& loaded = models_[static_cast<std::size_t>(stage)];
    if (!loaded) {
        throw StyleTTS2Error::notInitialized();
    }
    return *loaded;
}

ml::MLModel StyleTTS2ModelStore::bertModel(std::int64_t tokenCount) {
    return bucketedModel(BucketFamily::bert, tokenCount);
}

ml::MLModel StyleTTS2ModelStore::samplerModel(std::int64_t tokenCount) {
    return bucketedModel(BucketFamily::sampler, tokenCount);
}

ml::MLModel StyleTTS2ModelStore::bucketedModel(BucketFamily family, std::int64_t tokenCount) {
    const bool isBert = family == BucketFamily::bert;
    // Short texts are served before the lock below is taken, because model() locks the same mutex
    // and would otherwise deadlock.
    if (tokenCount <= StyleTTS2Constants::defaultBertTokens) {
        return model(isBert ? Stage::bert : Stage::fusedDiffusionSampler);
    }
    const std::int64_t bucket = resolveBucket(tokenCount);
    // Kept during fetch and load, so two callers asking for the same bucket cannot both fetch it.
    // Other model requests wait meanwhile.
    const std::lock_guard lock(mutex_);
    std::map<std::int64_t, ml::MLModel>& loaded = isBert ? bucketBertModels_ : bucketSamplerModels_;
    if (const auto found = loaded.find(bucket); found != loaded.end()) {
        return found->second;
    }
    if (!repoDirectory_) {
        throw StyleTTS2Error::notInitialized();
    }
    // Covers both families of the bucket, so a later sampler request for the same size normally
    // finds its bundle on disk. Only the requested family is loaded here.
    StyleTTS2ResourceDownloader::ensureBucket(bucket, *repoDirectory_);
    const std::string_view file = bucketFile(isBert, bucket);
    if (file.empty()) {
        throw StyleTTS2Error::noBucketAvailable(tokenCount);
    }
    const MLComputeUnits units =
        computeUnits_ == MLComputeUnits::cpuOnly ? MLComputeUnits::cpuOnly : MLComputeUnits::all;
    ml::MLModel model = loadBundle(*repoDirectory_, file, units);
    // Reached only after a successful load; a failure caches nothing, and the next request tries
    // again.
    loaded.emplace(bucket, model);
    return model;
}

// Takes the first size that fits, so bucketTokenSizes has to be ascending. 64 tokens give 64, 65
// give 128, and 257 fit nowhere and throw.
std::int64_t StyleTTS2ModelStore::resolveBucket(std::int64_t tokenCount) {
    for (const std::int64_t bucket : StyleTTS2Constants::bucketTokenSizes) {
        if (bucket >= tokenCount) {
            return bucket;
        }
    }
    throw StyleTTS2Error::noBucketAvailable(tokenCount);
}

path StyleTTS2ModelStore::repoDir() const {
    const std::lock_guard lock(mutex_);
    if (!repoDirectory_) {
        throw StyleTTS2Error::notInitialized();
    }
    return *repoDirectory_;
}

// Since repoDirectory_ survives, bertModel(100) can afterwards reload bucket 128 by itself,
// whereas bertModel(40) throws notInitialized until loadIfNeeded() has run again.
void StyleTTS2ModelStore::unload() {
    const std::lock_guard lock(mutex_);
    for (std::optional<ml::MLModel>& loaded : models_) {
        loaded.reset();
    }
    bucketBertModels_.clear();
    bucketSamplerModels_.clear();
}

} // namespace kestrune
