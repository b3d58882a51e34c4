#include "Supertonic3ModelStore.h"

#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"
#include "Supertonic3ResourceDownloader.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrune {

namespace {

namespace Names = ModelNames::Supertonic3;
using std::filesystem::path;
using Clock = std::chrono::steady_clock;

std::string readConfigText(const path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    if (!stream || std::filesystem::is_directory(file)) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::move(buffer).str();
}

std::string elapsedSeconds(Clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::chrono::duration<double>(elapsed).count());
    return text;
}

ml::MLModelConfiguration configurationWithUnits(ml::MLComputeUnits units) {
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = units;
    return configuration;
}

// Estimators other than the store's own choice run on CPU only when the
// store was made for CPU only, else on `preferred`.
ml::MLComputeUnits vectorEstimatorUnits(ml::MLComputeUnits storeUnits,
                                        ml::MLComputeUnits preferred) {
    return storeUnits == ml::MLComputeUnits::cpuOnly ? ml::MLComputeUnits::cpuOnly : preferred;
}

std::string vectorEstimatorVariantFile(const std::string& name) {
    return std::string(Names::variantsSubdir) + "/" + name + ".mlmodelc";
}

} // namespace

Supertonic3ModelStore::Supertonic3ModelStore(std::optional<path> directory,
                                             ml::MLComputeUnits computeUnits,
                                             Supertonic3VectorEstimator vectorEstimator)
    : logger_(std::string(LoggerCategories::supertonic3ModelStore))
    , directory_(std::move(directory))
    , computeUnits_(computeUnits)
    , veOption_(vectorEstimator) {}

Supertonic3Config Supertonic3ModelStore::config() const {
    const std::lock_guard lock(mutex_);
    return config_;
}

void Supertonic3ModelStore::loadIfNeeded() {
    {
        const std::lock_guard lock(mutex_);
        if (textEncoderModel_) {
            return;
        }
    }
    const path folder =
        Supertonic3ResourceDownloader::ensureModels(directory_, veOption_.downloadVariant(), {});
    const std::lock_guard lock(mutex_);
    repoDirectory_ = folder;
    if (const path configFile = folder / Names::configFile;
        std::filesystem::exists(std::filesystem::symlink_status(configFile))) {
        try {
            config_ = Supertonic3Config::decode(readConfigText(configFile));
        } catch (const std::exception& error) {
            logger_.warning(std::string("Failed to decode tts.json (") + error.what() +
                            "); using compile-time defaults");
        }
    }
    logger_.info("Loading Supertonic-3 TorchScript models from " + folder.string() + "\u2026");
    const Clock::time_point start = Clock::now();
    const ml::MLModelConfiguration configuration = configurationWithUnits(computeUnits_);
    textEncoderModel_ = loadModel(folder, std::string(Names::textEncoderFile), configuration);
    durationPredictorModel_ =
        loadModel(folder, std::string(Names::durationPredictorFile), configuration);
    vocoderModel_ = loadModel(folder, std::string(Names::vocoderFile), configuration);
    switch (veOption_.kind()) {
    case Supertonic3VectorEstimator::Kind::dynamic:
        vectorEstimatorModel_ = loadModel(folder,
                                          vectorEstimatorVariantFile(Names::vectorEstimatorName(
                                              toRawValue(*veOption_.quantization()), std::nullopt)),
                                          configurationWithUnits(vectorEstimatorUnits(
                                              computeUnits_, ml::MLComputeUnits::cpuAndGPU)));
        break;
    case Supertonic3VectorEstimator::Kind::fp16Dynamic:
        vectorEstimatorModel_ =
            loadModel(folder, std::string(Names::vectorEstimatorFile), configuration);
        break;
    case Supertonic3VectorEstimator::Kind::aneBucketed:
        break;
    }
    logger_.info("Supertonic-3 models loaded in " + elapsedSeconds(Clock::now() - start) + "s");
}

ml::MLModel Supertonic3ModelStore::loadModel(const path& repoDir, const std::string& fileName,
                                             const ml::MLModelConfiguration& configuration) const {
    const path bundle = repoDir / fileName;
    if (!std::filesystem::exists(std::filesystem::symlink_status(bundle))) {
        throw Supertonic3Error::modelFileNotFound(fileName);
    }
    try {
        ml::MLModel model = ml::MLModel::load(bundle, configuration);
        logger_.info("Loaded " + fileName);
        return model;
    } catch (const std::exception& error) {
        throw Supertonic3Error::corruptedModel(fileName, error.what());
    }
}

ml::MLModel Supertonic3ModelStore::loaded(const std::optional<ml::MLModel>& model) {
    if (!model) {
        throw Supertonic3Error::notInitialized();
    }
    return *model;
}

ml::MLModel Supertonic3ModelStore::textEncoder() const {
    const std::lock_guard lock(mutex_);
    return loaded(textEncoderModel_);
}

ml::MLModel Supertonic3ModelStore::durationPredictor() const {
    const std::lock_guard lock(mutex_);
    return loaded(durationPredictorModel_);
}

ml::MLModel Supertonic3ModelStore::vocoder() const {
    const std::lock_guard lock(mutex_);
    return loaded(vocoderModel_);
}

Supertonic3ModelStore::VectorEstimatorChoice
Supertonic3ModelStore::vectorEstimator(std::int64_t latentLength) {
    const std::lock_guard lock(mutex_);
    if (veOption_.kind() != Supertonic3VectorEstimator::Kind::aneBucketed) {
        return {loaded(vectorEstimatorModel_), latentLength};
    }
    const int largest = Names::aneBuckets.back();
    if (latentLength > largest) {
        throw Supertonic3Error::inferenceFailed(
            "vector_estimator", "latent length " + std::to_string(latentLength) +
                                    " exceeds largest ANE bucket " + std::to_string(largest) +
                                    "; use a dynamic VectorEstimator");
    }
    int bucket = largest;
    for (const int candidate : Names::aneBuckets) {
        if (candidate >= latentLength) {
            bucket = candidate;
            break;
        }
    }
    if (const auto found = bucketModels_.find(bucket); found != bucketModels_.end()) {
        return {found->second, bucket};
    }
    if (!repoDirectory_) {
        throw Supertonic3Error::notInitialized();
    }
    const ml::MLModel model =
        loadModel(*repoDirectory_,
                  vectorEstimatorVariantFile(
                      Names::vectorEstimatorName(toRawValue(*veOption_.quantization()), bucket)),
                  configurationWithUnits(
                      vectorEstimatorUnits(computeUnits_, ml::MLComputeUnits::cpuAndNeuralEngine)));
    bucketModels_.emplace(bucket, model);
    return {model, bucket};
}

path Supertonic3ModelStore::repoDir() const {
    const std::lock_guard lock(mutex_);
    if (!repoDirectory_) {
        throw Supertonic3Error::notInitialized();
    }
    return *repoDirectory_;
}

path Supertonic3ModelStore::unicodeIndexerURL() const {
    return repoDir() / Names::unicodeIndexerFile;
}

void Supertonic3ModelStore::unload() {
    const std::lock_guard lock(mutex_);
    textEncoderModel_.reset();
    durationPredictorModel_.reset();
    vocoderModel_.reset();
    vectorEstimatorModel_.reset();
    bucketModels_.clear();
}

} // namespace kestrune
