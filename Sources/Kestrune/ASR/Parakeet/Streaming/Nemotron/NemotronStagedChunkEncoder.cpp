/*
 * Runs the preprocessor and the encoder for a chunk in the background and hands over the outputs
 * together with the caches for the chunk after it. The constructor filters the inputs through
 * accepts() and starts prepare() on its own thread; take() collects the result, and the destructor
 * ends a task that was never collected. The future is the only state that tells these cases apart:
 * it is valid from a successful start until take().
 */
#include "NemotronStagedChunkEncoder.h"

#include "Kestrune/ML/MLFixedFeatureProvider.h"
#include "NemotronEnergyGate.h"
#include "NemotronMultilingualMelCache.h"

#include <cstdlib>
#include <utility>

namespace kestrune {
namespace {

using ml::MLFeatureValue;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

MLMultiArray int32Scalar(std::int64_t value) {
    MLMultiArray array({1}, MLMultiArrayDataType::int32);
    // setValue() is given a double, which holds each int32 value exactly.
    array.setValue(0, static_cast<double>(value));
    return array;
}

} // namespace

NemotronStagedChunkEncoder::NemotronStagedChunkEncoder(std::optional<Inputs> inputs) {
    if (!accepts(inputs)) {
        return;
    }
    // The task owns its inputs and a copy of the stop token, so it needs no reference to this
    // object. Only async launch guarantees a thread; a deferred task would not run until take().
    auto task = [stop = stop_.get_token(), staged = std::move(*inputs)]() {
        return prepare(staged, stop);
    };
    future_ = std::async(std::launch::async, std::move(task));
}

NemotronStagedChunkEncoder::~NemotronStagedChunkEncoder() {
    if (future_.valid()) {
        stop_.request_stop();
        // wait() leaves an exception of the task inside the future, where get() would throw it out
        // of the destructor.
        future_.wait();
    }
}

std::optional<NemotronStagedChunkEncoder::Result> NemotronStagedChunkEncoder::take() {
    if (!future_.valid()) {
        return std::nullopt;
    }
    // get() also makes the future invalid, so the destructor has nothing left to stop.
    return future_.get();
}

bool NemotronStagedChunkEncoder::accepts(const std::optional<Inputs>& inputs) {
    if (!inputs || std::getenv(disableVariable) != nullptr) {
        return false;
    }
    if (!inputs->cacheChannel || !inputs->cacheTime || !inputs->cacheLen) {
        return false;
    }
    // A threshold of 0 or less skips the energy measurement altogether.
    return inputs->vadRmsThreshold <= 0 ||
           !NemotronEnergyGate::isLow(inputs->samples, inputs->vadRmsThreshold);
}

ml::MLDictionaryFeatureProvider NemotronStagedChunkEncoder::runEncoder(
    const ml::MLModel& encoder, const MLMultiArray& mel, const MLMultiArray& cacheChannel,
    const MLMultiArray& cacheTime, const MLMultiArray& cacheLen, std::int32_t promptId,
    std::int64_t totalMelFrames, const ml::MLPredictionOptions& options) {
    const MLMultiArray melLength = int32Scalar(totalMelFrames);
    const MLMultiArray prompt = int32Scalar(promptId);
    const ml::MLFixedFeatureProvider<6> input({{
        {"mel", MLFeatureValue(mel)},
        {"mel_length", MLFeatureValue(melLength)},
        {"cache_channel", MLFeatureValue(cacheChannel)},
        {"cache_time", MLFeatureValue(cacheTime)},
        {"cache_len", MLFeatureValue(cacheLen)},
        {"prompt_id", MLFeatureValue(prompt)},
    }});
    return encoder.prediction(input, options);
}

std::optional<NemotronStagedChunkEncoder::Result>
NemotronStagedChunkEncoder::prepare(const Inputs& inputs, std::stop_token stop) {
    if (stop.stop_requested()) {
        return std::nullopt;
    }
    const std::optional<MLMultiArray> rawMel = NemotronMultilingualMelCache::runPreprocessorPure(
        inputs.samples, inputs.preprocessor, inputs.audioInputBuf, inputs.audioLenBuf);
    // A stop raised during a model run takes effect only after that run; once the encoder has
    // started, it finishes.
    if (!rawMel || stop.stop_requested()) {
        return std::nullopt;
    }
    const MLMultiArray mel = NemotronMultilingualMelCache::prependMelCachePure(
        inputs.melCache, *rawMel, inputs.totalMelFrames, inputs.melFeatures, inputs.preEncodeCache);
    const ml::MLPredictionOptions options;
    // The three caches are dereferenced unchecked, so a caller that skips accepts() must make sure
    // they are present.
    const ml::MLDictionaryFeatureProvider output =
        runEncoder(inputs.encoder, mel, *inputs.cacheChannel, *inputs.cacheTime, *inputs.cacheLen,
                   inputs.promptId, inputs.totalMelFrames, options);
    std::optional<MLMultiArray> encoded = output.multiArray("encoded");
    std::optional<MLMultiArray> cacheChannel = output.multiArray("cache_channel_out");
    std::optional<MLMultiArray> cacheTime = output.multiArray("cache_time_out");
    std::optional<MLMultiArray> cacheLen = output.multiArray("cache_len_out");
    // These four outputs are required. "encoder_proj" is not, and is passed on empty if the
    // encoder lacks it.
    if (!encoded || !cacheChannel || !cacheTime || !cacheLen) {
        return std::nullopt;
    }
    // The next mel cache is cut from this chunk's own mel, not from the array with the old cache
    // prepended.
    MLMultiArray newMelCache = NemotronMultilingualMelCache::extractMelCachePure(
        *rawMel, inputs.melFeatures, inputs.preEncodeCache);
    return Result{std::move(*encoded),      output.multiArray("encoder_proj"),
                  std::move(*cacheChannel), std::move(*cacheTime),
                  std::move(*cacheLen),     std::move(newMelCache)};
}

} // namespace kestrune
