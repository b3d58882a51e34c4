#pragma once

#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "SortformerConfig.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

namespace ml {
class ANEMemoryOptimizer;
} // namespace ml

// The streaming Sortformer diarizer's combined model with its six input
// arrays, made once (64-byte aligned, zero-filled) and reused for every
// chunk. Copies share the model and the arrays, so steps on one value or
// its copies must not overlap.
class SortformerModels {
public:
    struct MainModelOutput {
        // Speaker probabilities, flattened row-major.
        std::vector<float> predictions;
        // The chunk's pre-encoder embeddings, flattened row-major.
        std::vector<float> chunkEmbeddings;
        // Valid pre-encoder frames of the chunk.
        int chunkLength = 0;
    };

    // Makes the arrays with the shapes `config` fixes. Throws
    // DiarizerError(memoryAllocationFailed) when one cannot be had.
    SortformerModels(const SortformerConfig& config, ml::MLModel main, double compilationDuration);

    // Compiles the source model folder at `mainModelPath` and loads it with
    // every compute unit, whatever `configuration` says. The compiler's and
    // loader's errors pass through.
    static SortformerModels load(const SortformerConfig& config,
                                 const std::filesystem::path& mainModelPath,
                                 const std::optional<ml::MLModelConfiguration>& configuration = {});

    // Fetches (when missing) and loads the configured variant's bundle from
    // the package's Sortformer repository, and nothing else. Throws
    // SortformerError(modelLoadFailed) before any disk or network access
    // when the configuration names no variant; the download layer's errors
    // pass through.
    static SortformerModels
    loadFromHuggingFace(const SortformerConfig& config,
                        const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
                        ml::MLComputeUnits computeUnits = ml::MLComputeUnits::all,
                        const DownloadProgressHandler& progressHandler = {});

    // One model step. Each source fills its array from the start, cut at the
    // array's size or padded with zeros; the lengths go in as 32-bit
    // integers. Throws SortformerError(inferenceFailed) for a missing
    // output; the model's own errors pass through.
    MainModelOutput runMainModel(std::span<const float> chunk, int chunkLength,
                                 std::span<const float> spkcache, int spkcacheLength,
                                 std::span<const float> fifo, int fifoLength,
                                 const SortformerConfig& config) const;

    const ml::MLModel& mainModel() const { return mainModel_; }
    // Seconds from the start of the load until the model was ready.
    double compilationDuration() const { return compilationDuration_; }

    const ml::MLMultiArray& chunkArray() const { return chunkArray_; }
    const ml::MLMultiArray& fifoArray() const { return fifoArray_; }
    const ml::MLMultiArray& spkcacheArray() const { return spkcacheArray_; }
    const ml::MLMultiArray& chunkLengthArray() const { return chunkLengthArray_; }
    const ml::MLMultiArray& fifoLengthArray() const { return fifoLengthArray_; }
    const ml::MLMultiArray& spkcacheLengthArray() const { return spkcacheLengthArray_; }

private:
    ml::MLModel mainModel_;
    double compilationDuration_;
    std::shared_ptr<const ml::ANEMemoryOptimizer> memoryOptimizer_;
    ml::MLMultiArray chunkArray_;
    ml::MLMultiArray fifoArray_;
    ml::MLMultiArray spkcacheArray_;
    ml::MLMultiArray chunkLengthArray_;
    ml::MLMultiArray fifoLengthArray_;
    ml::MLMultiArray spkcacheLengthArray_;
};

} // namespace kestrune
