/*
 * Gets a Sortformer model into memory, from a local source folder or a downloaded bundle, and runs
 * single inference steps on it. Both loaders end in the constructor, which allocates the input
 * arrays once from the configuration. runMainModel overwrites those shared arrays, predicts, and
 * copies the outputs into plain vectors, so a result stays valid when the next step refills the
 * inputs. Output lookups try several names or element types, and a step throws when none fits.
 */
#include "SortformerModels.h"

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"
#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ModelNamesDiarization.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "SortformerError.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace kestrune {

namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Built on first use; a function-local static is initialised once even when several threads arrive
// together.
const AppLogger& logger() {
    static const AppLogger instance(std::string(LoggerCategories::sortformerModels));
    return instance;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Two decimals are kept, so 1.234 becomes "1.23s"; snprintf cuts the text at the buffer's size
// instead of overrunning it.
std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return std::string(text) + "s";
}

MLMultiArray aligned(const ml::ANEMemoryOptimizer& optimizer, std::vector<std::int64_t> shape,
                     MLMultiArrayDataType dataType) {
    return optimizer.createAlignedArray(shape, dataType);
}

void storeLength(MLMultiArray& array, int length) {
    array.setValue(0, double(length));
}

// Copies the array out of the provider's value, which keeps it alive only
// as long as the value lives.
std::optional<MLMultiArray> outputArray(const ml::MLFeatureProvider& outputs, std::string_view name,
                                        MLMultiArrayDataType dataType) {
    const std::optional<ml::MLFeatureValue> value = outputs.featureValue(name);
    if (!value) {
        return std::nullopt;
    }
    const MLMultiArray* array = value->multiArrayValue();
    // A wrong element type counts as absent, which lets runMainModel move on to another name or
    // type instead of misreading the values.
    if (array == nullptr || array->dataType() != dataType) {
        return std::nullopt;
    }
    return *array;
}

std::vector<float> flattened(const MLMultiArray& array) {
    return ml::MultiArrayValues::floats(array, array.count());
}

} // namespace

// Members are initialised in declaration order, so memoryOptimizer_ has to stay declared ahead of
// the six arrays allocated through it. The arrays are never resized, so a configuration with other
// lengths needs a new object.
SortformerModels::SortformerModels(const SortformerConfig& config, ml::MLModel main,
                                   double compilationDuration)
    : mainModel_(std::move(main))
    , compilationDuration_(compilationDuration)
    , memoryOptimizer_(std::make_shared<const ml::ANEMemoryOptimizer>())
    , chunkArray_(aligned(*memoryOptimizer_, {1, config.chunkMelFrames(), config.melFeatures},
                          MLMultiArrayDataType::float32))
    , fifoArray_(aligned(*memoryOptimizer_, {1, config.fifoLen, config.preEncoderDims},
                         MLMultiArrayDataType::float32))
    , spkcacheArray_(aligned(*memoryOptimizer_, {1, config.spkcacheLen, config.preEncoderDims},
                             MLMultiArrayDataType::float32))
    , chunkLengthArray_(aligned(*memoryOptimizer_, {1}, MLMultiArrayDataType::int32))
    , fifoLengthArray_(aligned(*memoryOptimizer_, {1}, MLMultiArrayDataType::int32))
    , spkcacheLengthArray_(aligned(*memoryOptimizer_, {1}, MLMultiArrayDataType::int32)) {}

SortformerModels SortformerModels::load(const SortformerConfig& config,
                                        const std::filesystem::path& mainModelPath,
                                        const std::optional<ml::MLModelConfiguration>&) {
    logger().info("Loading Sortformer models from local paths (combined pipeline mode)");
    // The clock starts before compilation, so the reported duration covers both compiling and
    // loading.
    const auto start = std::chrono::steady_clock::now();
    logger().info("Compiling main model...");
    const std::filesystem::path compiled = ml::MLModel::compileModel(mainModelPath);
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = ml::MLComputeUnits::all;
    std::optional<ml::MLModel> main;
    // A failed load would otherwise leave the compiled copy on disk; after the removal the
    // exception goes on unchanged.
    try {
        main = ml::MLModel::load(compiled, configuration);
    } catch (...) {
        ml::MLModel::removeCompiledModel(compiled);
        throw;
    }
    // The module lives in memory once loaded; the compiled copy is not kept.
    ml::MLModel::removeCompiledModel(compiled);
    logger().info("Loaded main Sortformer model");
    const double elapsed = secondsSince(start);
    logger().info("Models loaded in " + seconds(elapsed));
    return SortformerModels(config, std::move(*main), elapsed);
}

SortformerModels SortformerModels::loadFromHuggingFace(
    const SortformerConfig& config, const std::optional<std::filesystem::path>& cacheDirectory,
    ml::MLComputeUnits computeUnits, const DownloadProgressHandler& progressHandler) {
    logger().info("Loading Sortformer models from HuggingFace...");
    const auto start = std::chrono::steady_clock::now();
    // Checked first because the variant decides the bundle name, and without one there is nothing
    // to fetch.
    if (!config.modelVariant) {
        throw SortformerError::modelLoadFailed("Unsupported Sortformer configuration");
    }
    const std::filesystem::path directory =
        cacheDirectory ? *cacheDirectory : ml::MLModelConfigurationUtils::defaultModelsDirectory();
    // The same name is the one bundle requested and the key under which the loaded model is looked
    // up.
    const std::string bundle = ModelNames::Sortformer::fileName(*config.modelVariant);
    logger().info("Downloading Sortformer models from HuggingFace from bundle: " + bundle + "...");
    std::map<std::string, ml::MLModel> models = DownloadUtils::loadModels(
        Repo::sortformer, {bundle}, directory, computeUnits, bundle, progressHandler);
    const auto found = models.find(bundle);
    if (found == models.end()) {
        throw SortformerError::modelLoadFailed("Failed to load Sortformer models from HuggingFace");
    }
    // The span includes any download, so compilationDuration() measures more than compiling on
    // this path.
    const double elapsed = secondsSince(start);
    logger().info("Sortformer models loaded from HuggingFace in " + seconds(elapsed));
    return SortformerModels(config, std::move(found->second), elapsed);
}

SortformerModels::MainModelOutput
SortformerModels::runMainModel(std::span<const float> chunk, int chunkLength,
                               std::span<const float> spkcache, int spkcacheLength,
                               std::span<const float> fifo, int fifoLength,
                               const SortformerConfig&) const {
    // These locals are handles onto the members' storage, not separate buffers. Filling them fills
    // the arrays handed to the model below, and gives this const method something writable; deep
    // copies would leave the model reading old inputs.
    MLMultiArray chunkArray = chunkArray_;
    MLMultiArray fifoArray = fifoArray_;
    MLMultiArray spkcacheArray = spkcacheArray_;
    // Each source starts again at element 0, and the zero padding wipes what a longer earlier
    // input left behind. A FIFO of 10 frames after one of 40 would otherwise be followed by 30
    // stale frames.
    ml::ANEMemoryOptimizer::optimizedCopy(chunk, chunkArray, 0, true);
    ml::ANEMemoryOptimizer::optimizedCopy(fifo, fifoArray, 0, true);
    ml::ANEMemoryOptimizer::optimizedCopy(spkcache, spkcacheArray, 0, true);
    MLMultiArray chunkLengthArray = chunkLengthArray_;
    MLMultiArray fifoLengthArray = fifoLengthArray_;
    MLMultiArray spkcacheLengthArray = spkcacheLengthArray_;
    // The valid lengths go in separately because the array shapes are fixed and do not show where
    // the padding begins.
    storeLength(chunkLengthArray, chunkLength);
    storeLength(fifoLengthArray, fifoLength);
    storeLength(spkcacheLengthArray, spkcacheLength);

    const ml::MLDictionaryFeatureProvider inputs(ml::MLFeatureDictionary{
        {"chunk", ml::MLFeatureValue(chunkArray_)},
        {"chunk_lengths", ml::MLFeatureValue(chunkLengthArray_)},
        {"spkcache", ml::MLFeatureValue(spkcacheArray_)},
        {"spkcache_lengths", ml::MLFeatureValue(spkcacheLengthArray_)},
        {"fifo", ml::MLFeatureValue(fifoArray_)},
        {"fifo_lengths", ml::MLFeatureValue(fifoLengthArray_)},
    });
    const ml::MLDictionaryFeatureProvider outputs = mainModel_.prediction(inputs);

    MainModelOutput result;
    // The name ending in _out is preferred; the plain name is the fallback.
    std::optional<MLMultiArray> predictions =
        outputArray(outputs, "speaker_preds_out", MLMultiArrayDataType::float32);
    if (!predictions) {
        predictions = outputArray(outputs, "speaker_preds", MLMultiArrayDataType::float32);
    }
    if (!predictions) {
        throw SortformerError::inferenceFailed("Missing speaker_preds or speaker_preds_out");
    }
    result.predictions = flattened(*predictions);

    std::optional<MLMultiArray> lengths =
        outputArray(outputs, "chunk_pre_encoder_lengths_out", MLMultiArrayDataType::int32);
    // An empty array counts as missing too, because element 0 is read below.
    if (!lengths || lengths->count() == 0) {
        lengths = outputArray(outputs, "chunk_pre_encoder_lengths", MLMultiArrayDataType::int32);
    }
    if (!lengths || lengths->count() == 0) {
        throw SortformerError::inferenceFailed(
            "Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out");
    }
    result.chunkLength = int(lengths->value(0));

    std::optional<MLMultiArray> embeddings =
        outputArray(outputs, "chunk_pre_encoder_embs_out", MLMultiArrayDataType::float32);
    if (!embeddings) {
        embeddings = outputArray(outputs, "chunk_pre_encoder_embs", MLMultiArrayDataType::float32);
    }
    // Half precision comes last and is looked up under the _out name alone.
    if (!embeddings) {
        // Half-precision exports are widened element by element.
        embeddings =
            outputArray(outputs, "chunk_pre_encoder_embs_out", MLMultiArrayDataType::float16);
    }
    if (!embeddings) {
        throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_embs_out");
    }
    // The whole array is copied, whatever the valid length; result.chunkLength tells how many
    // frames count.
    result.chunkEmbeddings = flattened(*embeddings);
    return result;
}

} // namespace kestrune
