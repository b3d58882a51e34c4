/*
 * Checks the filter-bank and embedding models against the names and shapes this stage relies on,
 * then wraps their calls. The constructor fixes the input shapes once, and the methods that
 * prepare inputs or run models use them without changing the object. The public extraction calls
 * narrow step by step: raw samples become an audio source, a finished segmentation becomes a chunk
 * stream, and the last overload hands both to a new OfflineEmbeddingExtraction. That object calls
 * back here for warmup, input preparation and model runs.
 */
#include "OfflineEmbeddingExtractor.h"

#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Logging/ProfilingLogWriter.h"
#include "OfflineEmbeddingExtraction.h"

#include <algorithm>
#include <string>

namespace kestrune {
namespace {

constexpr const char* fbankInputName = "audio";
constexpr const char* fbankOutputName = "fbank_features";
// Same text as the output name above but a separate role: this one is the embedding model's input,
// fed with the filter-bank model's output.
constexpr const char* fbankFeatureName = "fbank_features";
constexpr const char* weightInputName = "weights";
constexpr const char* embeddingOutputName = "embedding";
// Used when the model's description of the weights input gives no usable extent.
constexpr std::int64_t defaultWeightFrameCount = 589;

// `dims` − 1 ones followed by `last`.
std::vector<std::int64_t> onesThen(std::int64_t dims, std::int64_t last) {
    // Needs dims of at least 1; the callers pass 2 or more. With dims 3 and last 160000 the shape
    // is {1, 1, 160000}.
    std::vector<std::int64_t> shape(static_cast<std::size_t>(dims - 1), 1);
    shape.push_back(last);
    return shape;
}

// Past the end of the fallback its last extent is repeated, so {1, 589} gives 589 for index 2 and
// beyond.
std::int64_t fallbackExtent(const std::vector<std::int64_t>& fallback, std::size_t index) {
    if (fallback.empty()) {
        return 1;
    }
    return index < fallback.size() ? fallback[index] : fallback.back();
}

// Keeps zero or negative extents, which models use for flexible dimensions, out of array
// allocation.
std::vector<std::int64_t> atLeastOne(std::vector<std::int64_t> shape) {
    for (std::int64_t& extent : shape) {
        extent = std::max<std::int64_t>(extent, 1);
    }
    return shape;
}

} // namespace

// Either finishes with usable shapes and the required inputs and outputs present, or throws an
// invalid-configuration error. Problems with the models thus show up here and not in the middle of
// a recording.
OfflineEmbeddingExtractor::OfflineEmbeddingExtractor(ml::MLModel fbankModel,
                                                     ml::MLModel embeddingModel,
                                                     PLDATransform pldaTransform,
                                                     OfflineDiarizerConfig config)
    : fbankModel_(std::move(fbankModel))
    , embeddingModel_(std::move(embeddingModel))
    , pldaTransform_(std::move(pldaTransform))
    , config_(std::move(config))
    , logger_("OfflineEmbedding")
    , memoryOptimizer_(std::make_shared<ml::ANEMemoryOptimizer>()) {
    // Always throws, which is why the pointers tested below can be used without a further null
    // check.
    const auto refuse = [this](const std::string& message) {
        logger_.error(message);
        throw OfflineDiarizationError::invalidConfiguration(message);
    };
    const ml::MLModelDescription& fbankDescription = fbankModel_.modelDescription();
    const ml::MLModelDescription& embeddingDescription = embeddingModel_.modelDescription();

    const ml::MLFeatureDescription* audio = fbankDescription.input(fbankInputName);
    if (audio == nullptr) {
        refuse("FBANK model is missing `audio` multiarray input; required for offline pipeline");
    }
    const auto expected = static_cast<std::int64_t>(config_.segmentation.windowDurationSeconds *
                                                    double(config_.segmentation.sampleRate));
    // Takes the smaller of the configured window and the model's own extent, but at least 1. A 10
    // s window at 16000 Hz asks for 160000 samples; a model fixed at 80000 lowers that to 80000.
    audioSampleCount_ =
        std::max<std::int64_t>(1, std::min(expected, resolveElementCount(audio, expected)));
    // The fallback shape has at least three dimensions, or more if the model describes more, with
    // the samples in the last one. It fills only the extents the model leaves open.
    fbankInputShape_ = sanitizedShape(
        audio, onesThen(std::max<std::int64_t>(3, dimensionHint(audio)), audioSampleCount_));

    if (fbankDescription.output(fbankOutputName) == nullptr) {
        refuse("FBANK model missing `fbank_features` multiarray output");
    }
    if (embeddingDescription.input(fbankFeatureName) == nullptr) {
        refuse("Embedding model missing `fbank_features` multiarray input");
    }
    const ml::MLFeatureDescription* weights = embeddingDescription.input(weightInputName);
    if (weights == nullptr) {
        refuse("Embedding model missing `weights` multiarray input");
    }
    // Masks are resampled to this length before they reach the model, so it has to agree with the
    // last extent of the fallback shape built next.
    weightFrameCount_ =
        std::max<std::int64_t>(1, resolveElementCount(weights, defaultWeightFrameCount));
    weightInputShape_ = sanitizedShape(
        weights, onesThen(std::max<std::int64_t>(2, dimensionHint(weights)), weightFrameCount_));
    // Held between 1 and 32 whatever the configuration says, so a batch size of 0 becomes 1 and
    // 100 becomes 32.
    modelBatchLimit_ =
        std::min<std::int64_t>(32, std::max<std::int64_t>(1, config_.embedding.batchSize));
    if (embeddingDescription.output(embeddingOutputName) == nullptr) {
        refuse("Embedding model missing `embedding` multiarray output");
    }

    logger_.debug(std::string("Offline embedding configured with FBANK input ") + fbankInputName +
                  "[" + ShapeText::multiplied(fbankInputShape_) + "] → " + fbankOutputName +
                  "; embedding consumes " + fbankFeatureName + " + " + weightInputName + "[" +
                  ShapeText::multiplied(weightInputShape_) +
                  "] (frames=" + std::to_string(weightFrameCount_) + "), maxBatch=" +
                  std::to_string(modelBatchLimit_) + ", output=" + embeddingOutputName);
}

// The source is a local object, which is enough because the extraction finishes before this call
// returns.
std::vector<TimedEmbedding>
OfflineEmbeddingExtractor::extractEmbeddings(std::vector<float> audio,
                                             const SegmentationOutput& segmentation,
                                             const std::stop_token& stopToken) const {
    const ArrayAudioSampleSource source(std::move(audio));
    return extractEmbeddings(source, segmentation, stopToken);
}

// The whole segmentation is put into the stream before extraction starts, so this path holds a
// second copy of the weights in memory.
std::vector<TimedEmbedding>
OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& audioSource,
                                             const SegmentationOutput& segmentation,
                                             const std::stop_token& stopToken) const {
    const SegmentationChunkStream stream =
        chunkStream(segmentation, config_.segmentation.windowDurationSeconds);
    return extractEmbeddings(audioSource, stream, stopToken);
}

// Each call gets its own extraction object, so queues, reuse cache and statistics are not shared
// between calls.
std::vector<TimedEmbedding>
OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& audioSource,
                                             const SegmentationChunkStream& segmentationStream,
                                             const std::stop_token& stopToken) const {
    OfflineEmbeddingExtraction extraction(*this, audioSource, stopToken);
    return extraction.run(segmentationStream);
}

// Replays a finished segmentation as a stream. Windows without speaker weights are left out, but
// the others keep their original index, so chunk indices may have gaps.
SegmentationChunkStream
OfflineEmbeddingExtractor::chunkStream(const SegmentationOutput& segmentation,
                                       double windowDurationSeconds) {
    const SegmentationChunkStream stream;
    for (std::int64_t i = 0; i < segmentation.numChunks; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // numChunks is not trusted to match the vectors, so each one is checked against its own
        // size before it is read.
        if (index >= segmentation.speakerWeights.size() ||
            segmentation.speakerWeights[index].empty()) {
            continue;
        }
        SegmentationChunk chunk;
        chunk.chunkIndex = i;
        // A missing offset is derived from the index, as if windows followed each other without
        // overlap: index 2 with 10 s windows gives 20 s.
        chunk.chunkOffsetSeconds = index < segmentation.chunkOffsets.size()
                                       ? segmentation.chunkOffsets[index]
                                       : windowDurationSeconds * double(i);
        chunk.frameDuration = segmentation.frameDuration;
        if (index < segmentation.logProbs.size()) {
            chunk.logProbs = segmentation.logProbs[index];
        }
        chunk.speakerWeights = segmentation.speakerWeights[index];
        stream.yield(std::move(chunk));
    }
    // Marks the end of the stream, which the reading loop in run() relies on to stop.
    stream.finish();
    return stream;
}

// Built on first use and kept for the life of the process; the language makes this initialization
// thread-safe.
const AppLogger& OfflineEmbeddingExtractor::profilingLogger() {
    static const AppLogger logger("OfflineEmbedding");
    return logger;
}

// Reads the length from the last extent, or from the one before it when the last is flexible: {1,
// 1, 160000} gives 160000 and {1, 589, 0} gives 589. Extents further forward are not considered.
std::int64_t
OfflineEmbeddingExtractor::resolveElementCount(const ml::MLFeatureDescription* constraint,
                                               std::int64_t fallback) {
    if (constraint == nullptr || constraint->shape.empty()) {
        return fallback;
    }
    const std::vector<std::int64_t>& shape = constraint->shape;
    if (shape.back() >= 1) {
        return shape.back();
    }
    if (shape.size() >= 2 && shape[shape.size() - 2] >= 1) {
        return shape[shape.size() - 2];
    }
    return fallback;
}

// Number of dimensions according to the first source that has any: enumerated shapes, then the
// plain shape, then the range. A result of 0 means nothing is known, and the constructor raises it
// to its own minimum.
std::int64_t OfflineEmbeddingExtractor::dimensionHint(const ml::MLFeatureDescription* constraint) {
    if (constraint == nullptr) {
        return 0;
    }
    if (!constraint->enumeratedShapes.empty() && !constraint->enumeratedShapes.front().empty()) {
        return std::int64_t(constraint->enumeratedShapes.front().size());
    }
    if (!constraint->shape.empty()) {
        return std::int64_t(constraint->shape.size());
    }
    return std::int64_t(constraint->shapeRange.size());
}

// Picks one concrete shape from what the model allows, in order of preference: the first non-empty
// enumerated shape, the plain shape, then the lower bounds of the range. Open extents come from
// the fallback and each result extent is at least 1.
std::vector<std::int64_t>
OfflineEmbeddingExtractor::sanitizedShape(const ml::MLFeatureDescription* constraint,
                                          const std::vector<std::int64_t>& fallback) {
    if (constraint == nullptr) {
        return atLeastOne(fallback);
    }
    for (const std::vector<std::int64_t>& shape : constraint->enumeratedShapes) {
        if (!shape.empty()) {
            return sanitizedShape(shape, fallback);
        }
    }
    if (!constraint->shape.empty()) {
        return sanitizedShape(constraint->shape, fallback);
    }
    if (constraint->shapeRange.empty()) {
        return atLeastOne(fallback);
    }
    std::vector<std::int64_t> shape;
    for (std::size_t i = 0; i < constraint->shapeRange.size(); ++i) {
        // The smallest permitted size is used where it is a real one; a lower bound of 0 means the
        // dimension is open and takes the fallback.
        const std::int64_t lower = constraint->shapeRange[i].lower;
        shape.push_back(lower >= 1 ? lower : fallbackExtent(fallback, i));
    }
    return atLeastOne(std::move(shape));
}

// Replaces only the open extents: {1, -1} with the fallback {1, 589} becomes {1, 589}. The rank of
// the given shape is kept, even if the fallback has another.
std::vector<std::int64_t>
OfflineEmbeddingExtractor::sanitizedShape(const std::vector<std::int64_t>& shape,
                                          const std::vector<std::int64_t>& fallback) {
    if (shape.empty()) {
        return atLeastOne(fallback);
    }
    std::vector<std::int64_t> result;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        result.push_back(shape[i] >= 1 ? shape[i] : fallbackExtent(fallback, i));
    }
    return atLeastOne(std::move(result));
}

// Runs both models once with arrays of the real input shapes and discards the result. Errors pass
// to the caller; run() logs them and continues.
void OfflineEmbeddingExtractor::performEmbeddingWarmup() const {
    const ml::MLMultiArray audio =
        memoryOptimizer_->createAlignedArray(fbankInputShape_, ml::MLMultiArrayDataType::float32);
    const std::vector<ml::MLMultiArray> features = runFbankBatch({audio});
    if (features.empty()) {
        throw OfflineDiarizationError::processingFailed("FBANK model produced no output");
    }
    const ml::MLMultiArray weights =
        memoryOptimizer_->createAlignedArray(weightInputShape_, ml::MLMultiArrayDataType::float32);
    [[maybe_unused]] const std::vector<float> ignored =
        runEmbeddingModel(features.front(), weights);
}

// Copies a window's samples to the start of a new input array. Each window needs its own array
// because several of them wait in the batch queue together.
ml::MLMultiArray OfflineEmbeddingExtractor::prepareFbankInput(std::span<const float> chunk) const {
    ml::MLMultiArray array =
        memoryOptimizer_->createAlignedArray(fbankInputShape_, ml::MLMultiArrayDataType::float32);
    // The smallest of the three sizes bounds the copy, so a long chunk is cut off and a short one,
    // say 68000 of 160000, fills only the front of the array.
    const std::size_t count = static_cast<std::size_t>(
        std::min({std::int64_t(chunk.size()), audioSampleCount_, array.count()}));
    ml::ANEMemoryOptimizer::optimizedCopy(chunk.first(count), array, 0, false);
    return array;
}

// Returns one feature array per input, in input order, which processFbankBatch depends on to match
// features with windows. A missing output fails the whole batch rather than leaving a gap that
// would shift later entries.
std::vector<ml::MLMultiArray>
OfflineEmbeddingExtractor::runFbankBatch(const std::vector<ml::MLMultiArray>& audioArrays) const {
    std::vector<ml::MLDictionaryFeatureProvider> inputs;
    inputs.reserve(audioArrays.size());
    for (const ml::MLMultiArray& array : audioArrays) {
        inputs.emplace_back(ml::MLFeatureDictionary{{fbankInputName, ml::MLFeatureValue(array)}});
    }
    const std::vector<ml::MLDictionaryFeatureProvider> results = fbankModel_.predictions(inputs);
    if (results.size() != inputs.size()) {
        throw OfflineDiarizationError::processingFailed(
            "FBANK batch produced " + std::to_string(results.size()) + " outputs for " +
            std::to_string(inputs.size()) + " inputs");
    }
    std::vector<ml::MLMultiArray> features;
    features.reserve(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto value = results[i].featureValue(fbankOutputName);
        // Two cases end here: no output under that name, and an output that is not a multiarray.
        if (!value || value->multiArrayValue() == nullptr) {
            throw OfflineDiarizationError::processingFailed(
                std::string("FBANK model missing ") + fbankOutputName + " output at batch index " +
                std::to_string(i));
        }
        features.push_back(*value->multiArrayValue());
    }
    return features;
}

// Copies a mask into a new array of the model's weights shape. The mask normally has
// weightFrameCount_ values already after resampling; the minimum below keeps any other length
// within the array.
ml::MLMultiArray
OfflineEmbeddingExtractor::prepareWeightsInput(std::span<const float> weights) const {
    ml::MLMultiArray array =
        memoryOptimizer_->createAlignedArray(weightInputShape_, ml::MLMultiArrayDataType::float32);
    const std::size_t count = static_cast<std::size_t>(
        std::min({std::int64_t(weights.size()), weightFrameCount_, array.count()}));
    ml::ANEMemoryOptimizer::optimizedCopy(weights.first(count), array, 0, false);
    return array;
}

// Pools the window's features under one speaker's mask and returns the output flattened to floats.
// The length is whatever the model delivers; it is not checked against an expected size here.
std::vector<float>
OfflineEmbeddingExtractor::runEmbeddingModel(const ml::MLMultiArray& fbankFeatures,
                                             const ml::MLMultiArray& weightsArray) const {
    const ml::ZeroCopyDiarizerFeatureProvider input({
        {fbankFeatureName, ml::MLFeatureValue(fbankFeatures)},
        {weightInputName, ml::MLFeatureValue(weightsArray)},
    });
    const ml::MLDictionaryFeatureProvider outputs = embeddingModel_.prediction(input);
    const auto value = outputs.featureValue(embeddingOutputName);
    if (!value || value->multiArrayValue() == nullptr) {
        throw OfflineDiarizationError::processingFailed(std::string("Embedding model missing ") +
                                                        embeddingOutputName + " output");
    }
    const ml::MLMultiArray& embedding = *value->multiArrayValue();
    return ml::MultiArrayValues::floats(embedding, embedding.count());
}

void OfflineEmbeddingExtractor::emitProfileLog(const std::string& message) const {
    ProfilingLogWriter::write(message, profilingLogger());
}

} // namespace kestrune
