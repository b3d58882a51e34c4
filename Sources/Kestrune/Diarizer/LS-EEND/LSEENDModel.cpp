/*
 * Loads an LS-EEND model from disk or the hub and runs single steps on it. Construction loads the
 * model first and then decodes and checks the "config" text in its metadata. Those sizes later
 * tell predict how many probability rows and columns to copy out. A step reads and writes arrays
 * owned by the LSEENDInput, so separate streams can share one model with separate inputs.
 */
#include "LSEENDModel.h"

#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "LSEENDError.h"

#include <algorithm>
#include <cstring>

namespace kestrune {

namespace {

const AppLogger& modelLogger() {
    static const AppLogger logger("LS-EEND Model");
    return logger;
}

ml::MLModel loadModel(const std::filesystem::path& url, ml::MLComputeUnits computeUnits) {
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = computeUnits;
    return ml::MLModel::load(url, configuration);
}

// The metadata counts as usable only after both steps: fromJson rejects missing or non-integer
// fields, and validate rejects sizes that cannot shape an array.
LSEENDMetadata readMetadata(const ml::MLModel& model) {
    const auto& metadata = model.modelDescription().metadata;
    const auto config = metadata.find("config");
    if (config == metadata.end()) {
        throw LSEENDError::initializationFailed("No `config` found in model metadata");
    }
    LSEENDMetadata result = LSEENDMetadata::fromJson(config->second);
    result.validate();
    return result;
}

std::string stridesText(const std::vector<std::int64_t>& strides) {
    std::string text = "[";
    for (std::size_t i = 0; i < strides.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(strides[i]);
    }
    return text + "]";
}

} // namespace

// Members are initialised in the order the class declares them, so model_ must stay declared
// before metadata_; otherwise readMetadata would read a model not yet constructed.
LSEENDModel::LSEENDModel(const std::filesystem::path& modelURL, ml::MLComputeUnits computeUnits)
    : model_(loadModel(modelURL, computeUnits)), metadata_(readMetadata(model_)) {}

std::unique_ptr<LSEENDModel> LSEENDModel::loadFromHuggingFace(
    ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
    const std::optional<std::filesystem::path>& cacheDirectory, ml::MLComputeUnits computeUnits,
    const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path base =
        cacheDirectory.value_or(ml::MLModelConfigurationUtils::defaultModelsDirectory());
    std::filesystem::create_directories(base);
    const Repo repo = ModelNames::LSEEND::repo(variant);
    const std::filesystem::path repoFolder = base / folderName(repo);
    const std::string relativePath =
        subPath(repo).value_or("") + "/" + ModelNames::LSEEND::fileName(variant, stepSize);
    const std::filesystem::path modelPath = repoFolder / relativePath;
    // Only existence is tested, so a bundle already at this path is loaded without any download.
    if (!std::filesystem::exists(modelPath)) {
        modelLogger().info("Models not found in cache at " + modelPath.string() + "; downloading " +
                           relativePath + "…");
        DownloadUtils::downloadSubdirectory(repo, relativePath, repoFolder, progressHandler, {});
        // The download can return without an error and still leave nothing at the expected path,
        // so the check is repeated before loading.
        if (!std::filesystem::exists(modelPath)) {
            throw LSEENDError::initializationFailed(
                "HF download completed but mlmodelc missing at " + modelPath.string() + ". " +
                "Expected HF path: " + relativePath);
        }
    }
    return std::make_unique<LSEENDModel>(modelPath, computeUnits);
}

std::vector<float> LSEENDModel::predict(LSEENDInput& input) const {
    // Held until the rows are copied out, so calls on one model run one after another.
    const std::lock_guard lock(mutex_);
    model_.prediction(input, input.predictionOptions());
    // A negative count would read before the first row; it drops nothing.
    const std::int64_t warmup = std::max<std::int64_t>(0, input.warmupFrames());
    // With chunkSize 10 and 3 warm-up frames, 7 rows remain, taken from rows 3 to 9.
    const std::int64_t valid = metadata_.chunkSize - warmup;
    const std::int64_t speakers = metadata_.maxSpeakers;
    // The prediction has already run here, so an input still in warm-up advances its state even
    // though no rows come back.
    if (valid < 1 || speakers < 1) {
        return {};
    }
    const ml::MLMultiArray& probs = input.outputProbs();
    const std::vector<std::int64_t>& strides = probs.strides();
    // Each row is copied below as one contiguous block, which is only right when neighbouring
    // speakers lie next to each other.
    if (strides.back() != 1) {
        throw LSEENDError::inferenceFailed(
            "Probs innermost stride must be 1. TorchScript model produced strides: " +
            stridesText(strides) + ".");
    }
    // Rows may be padded in memory, so the step between them comes from the array and not from the
    // speaker count; the result is packed without padding.
    const std::int64_t frameStride = strides[1];
    const auto* source = reinterpret_cast<const float*>(probs.dataPointer());
    std::vector<float> rows(static_cast<std::size_t>(valid * speakers));
    for (std::int64_t row = 0; row < valid; ++row) {
        std::memcpy(rows.data() + row * speakers, source + (warmup + row) * frameStride,
                    static_cast<std::size_t>(speakers) * sizeof(float));
    }
    return rows;
}

} // namespace kestrune
