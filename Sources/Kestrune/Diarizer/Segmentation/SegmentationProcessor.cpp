/*
 * Takes one audio window through the model and on to speaker activity. getSegments builds the
 * input array, runs the prediction, has processSegmentsOptimized check the output's shape and copy
 * its first batch into nested vectors, and passes these to PowersetConversion. The shape checks
 * come before any value is read.
 */
#include "SegmentationProcessor.h"

#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Kestrune/Shared/Errors/DiarizerError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <string>

namespace kestrune {

namespace {
constexpr const char* inputName = "audio";
constexpr const char* outputName = "segments";
} // namespace

SegmentationProcessor::SegmentationProcessor()
    : logger_(std::string(LoggerCategories::segmentationProcessor))
    , memoryOptimizer_(std::make_shared<ml::ANEMemoryOptimizer>()) {}

SegmentationProcessor::Result
SegmentationProcessor::getSegments(std::span<const float> audioChunk,
                                   const ml::MLModel& segmentationModel,
                                   std::int64_t chunkSize) const {
    ml::MLMultiArray audio =
        memoryOptimizer_->createAlignedArray({1, 1, chunkSize}, ml::MLMultiArrayDataType::float32);
    ml::ANEMemoryOptimizer::optimizedCopy(audioChunk, audio, 0, false);

    const ml::ZeroCopyDiarizerFeatureProvider input(
        {{inputName, ml::MLFeatureValue(std::move(audio))}});
    ml::MLDictionaryFeatureProvider output = segmentationModel.prediction(input);

    const std::optional<ml::MLFeatureValue> value = output.featureValue(outputName);
    // Null both when the output is absent and when it is not an array. The pointer is obtained
    // from `value`, which therefore stays in scope until the scores have been copied.
    const ml::MLMultiArray* scores = value ? value->multiArrayValue() : nullptr;
    if (scores == nullptr) {
        throw DiarizerError::processingFailed("Missing segments output from segmentation model");
    }
    PowersetConversion::Scores batch = processSegmentsOptimized(*scores);
    // The scores are already copied into `batch`, so the raw outputs can be moved into the result
    // without another copy.
    return Result{PowersetConversion::powersetConversionOptimized(batch, *memoryOptimizer_),
                  std::move(output)};
}

PowersetConversion::Scores
SegmentationProcessor::processSegmentsOptimized(const ml::MLMultiArray& output) {
    const std::vector<std::int64_t>& shape = output.shape();
    if (shape.size() != 3) {
        throw DiarizerError::processingFailed("Segments output must have three dimensions, not " +
                                              std::to_string(shape.size()));
    }
    const std::int64_t frames = shape[1];
    const std::int64_t classes = shape[2];
    if (shape[0] < 1 || frames < 1) {
        throw DiarizerError::processingFailed("Segments output has no batch or no frames");
    }
    // argMax reads no more than seven scores, so a further class could never win and would be lost
    // silently. Fewer than seven are accepted and give shorter rows.
    if (classes > PowersetConversion::classCount) {
        throw DiarizerError::processingFailed("Segments output has " + std::to_string(classes) +
                                              " classes; the powerset has 7");
    }
    // Asks for one batch's worth of values: a [2, 100, 7] output needs 700, and frame 3 then
    // begins at value 21.
    const std::vector<float> values = ml::MultiArrayValues::floats(output, frames * classes);
    PowersetConversion::Scores result(1);
    result.front().reserve(std::size_t(frames));
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        const auto begin = values.begin() + frame * classes;
        result.front().emplace_back(begin, begin + classes);
    }
    return result;
}

} // namespace kestrune
