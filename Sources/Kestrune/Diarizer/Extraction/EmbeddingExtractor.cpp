/*
 * Turns a window of audio and a set of speaker masks into embeddings, running the model once for
 * each mask that is active enough. The waveform is written once and serves all the runs, while a
 * single mask array is refilled before each. Only the first row carries a mask, so only row 0 of
 * the output is read. Short audio and its mask are both repeated, so that the weights keep
 * following the speech they belong to.
 */
#include "EmbeddingExtractor.h"

#include "Kestrune/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace kestrune {

namespace {

constexpr std::int64_t rows = 3;

// Repeats the first `filled` values from `start` on until `length` are
// filled, each pass copying what is there so far.
void tile(float* start, std::int64_t filled, std::int64_t length) {
    // With nothing to copy from, the loop below would add zero each time and never end.
    if (filled <= 0) {
        return;
    }
    // The filled part doubles until the remainder is smaller: 3 values reach 10 as 3, 6, 10. The
    // count never exceeds what is filled, so source and target cannot overlap as memcpy requires.
    while (filled < length) {
        const std::int64_t count = std::min(filled, length - filled);
        std::memcpy(start + filled, start, std::size_t(count) * sizeof(float));
        filled += count;
    }
}

} // namespace

EmbeddingExtractor::EmbeddingExtractor(ml::MLModel embeddingModel)
    : wespeakerModel_(std::move(embeddingModel))
    , logger_(std::string(LoggerCategories::embeddingExtractor)) {
    logger_.info("EmbeddingExtractor ready with ANE memory optimizer");
}

std::vector<std::vector<float>>
EmbeddingExtractor::getEmbeddings(std::span<const float> audio,
                                  const std::vector<std::vector<float>>& masks,
                                  float minActivityThreshold) {
    std::vector<std::vector<float>> embeddings;
    // front() below needs at least one mask.
    if (masks.empty()) {
        return embeddings;
    }
    const auto frames = static_cast<std::int64_t>(masks.front().size());
    ml::MLMultiArray waveform = memoryOptimizer_.createAlignedArray(
        {rows, windowSamples}, ml::MLMultiArrayDataType::float32);
    ml::MLMultiArray maskArray =
        memoryOptimizer_.createAlignedArray({rows, frames}, ml::MLMultiArrayDataType::float32);
    fillWaveformBuffer(audio, waveform);

    const auto samples = static_cast<std::int64_t>(audio.size());
    // The audio's share of the window in mask frames, rounded to nearest and capped at the full
    // row: 80000 samples with 589 frames give 47200000 / 160000 = 295. Multiplying before dividing
    // keeps the fraction that integer division would drop.
    const std::int64_t coveredFrames =
        std::min(frames, (frames * samples + windowSamples / 2) / windowSamples);

    embeddings.reserve(masks.size());
    for (const std::vector<float>& mask : masks) {
        const float activity = std::accumulate(mask.begin(), mask.end(), 0.0f);
        // Zeros stand in for a skipped mask so that result i still belongs to mask i. A sum equal
        // to the threshold does run the model.
        if (activity < minActivityThreshold) {
            embeddings.emplace_back(std::size_t(embeddingSize), 0.0f);
            continue;
        }
        fillMaskBuffer(mask, coveredFrames, maskArray);
        const ml::ZeroCopyDiarizerFeatureProvider input({
            {"waveform", ml::MLFeatureValue(waveform)},
            {"mask", ml::MLFeatureValue(maskArray)},
        });
        const ml::MLDictionaryFeatureProvider output = wespeakerModel_.prediction(input);
        const std::optional<ml::MLFeatureValue> value = output.featureValue("embedding");
        const ml::MLMultiArray* embedding = value ? value->multiArrayValue() : nullptr;
        if (embedding == nullptr) {
            embeddings.emplace_back(std::size_t(embeddingSize), 0.0f);
            continue;
        }
        embeddings.push_back(extractEmbeddingOptimized(*embedding, 0));
    }
    return embeddings;
}

void EmbeddingExtractor::fillWaveformBuffer(std::span<const float> audio,
                                            ml::MLMultiArray& buffer) {
    ml::ANEMemoryOptimizer::optimizedCopy(audio, buffer, 0, false);
    if (!audio.empty() && static_cast<std::int64_t>(audio.size()) < windowSamples) {
        tile(reinterpret_cast<float*>(buffer.dataPointer()),
             static_cast<std::int64_t>(audio.size()), windowSamples);
    }
}

void EmbeddingExtractor::fillMaskBuffer(const std::vector<float>& mask, std::int64_t coveredFrames,
                                        ml::MLMultiArray& buffer) {
    // The array is reused from speaker to speaker, so weights of the previous mask must be cleared
    // first.
    buffer.reset(0.0);
    const std::int64_t length = buffer.shape()[1];
    const std::int64_t copied =
        std::min({coveredFrames, static_cast<std::int64_t>(mask.size()), length});
    auto* firstRow = reinterpret_cast<float*>(buffer.dataPointer());
    std::copy_n(mask.begin(), copied, firstRow);
    tile(firstRow, copied, length);
}

std::vector<float> EmbeddingExtractor::extractEmbeddingOptimized(const ml::MLMultiArray& output,
                                                                 std::int64_t speakerIndex) {
    // The view starts at a value offset, not a row number: speaker 2 would begin at 512.
    const ml::MLMultiArray view = ml::ANEMemoryOptimizer::createZeroCopyView(
        output, {embeddingSize}, embeddingSize * speakerIndex);
    std::vector<float> values(static_cast<std::size_t>(embeddingSize));
    for (std::int64_t index = 0; index < embeddingSize; ++index) {
        values[std::size_t(index)] = static_cast<float>(view.value(index));
    }
    return values;
}

} // namespace kestrune
