/*
 * Chains two model runs for one audio window: the preprocessor's mel arrays feed the encoder,
 * whose frames are returned with a count of how many of them are usable. Each stage's outputs are
 * checked before they are dereferenced.
 */
#include "UnifiedModelOutputs.h"

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace kestrune::UnifiedModelOutputs {
namespace {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureValue;
using ml::MLMultiArray;

} // namespace

Encoded encode(const ml::MLModel& preprocessor, const ml::MLModel& encoder,
               const MLMultiArray& audio, std::int64_t sampleCount) {
    // The length travels as a one-element int32 array beside the audio, so the model can tell the
    // real samples from the padding.
    MLMultiArray audioLength({1}, ml::MLMultiArrayDataType::int32);
    audioLength.setValue(0, static_cast<double>(sampleCount));
    const MLDictionaryFeatureProvider preprocessorInput(
        {{"audio_signal", MLFeatureValue(audio)}, {"audio_length", MLFeatureValue(audioLength)}});
    const MLDictionaryFeatureProvider mel = preprocessor.prediction(preprocessorInput);
    const std::optional<MLMultiArray> melValues = mel.multiArray("mel");
    const std::optional<MLMultiArray> melLength = mel.multiArray("mel_length");
    if (!melValues || !melLength) {
        throw ASRError::processingFailed("Unified preprocessor failed to produce mel output");
    }
    const MLDictionaryFeatureProvider encoderInput(
        {{"mel", MLFeatureValue(*melValues)}, {"mel_length", MLFeatureValue(*melLength)}});
    const MLDictionaryFeatureProvider encoded = encoder.prediction(encoderInput);
    std::optional<MLMultiArray> frames = encoded.multiArray("encoder");
    const std::optional<MLMultiArray> length = encoded.multiArray("encoder_length");
    // The rank must be 3 because the frame count is read from shape()[2], and the length array
    // needs an element for value(0).
    if (!frames || !length || frames->shape().size() != 3 || length->count() < 1) {
        throw ASRError::processingFailed("Unified encoder failed to produce output");
    }
    // Keeps the count inside the array: with T = 188, a reported length of 150 gives 150, while
    // 200 gives 188. It is computed before the array is moved into the result.
    const std::int64_t valid =
        std::min(frames->shape()[2], static_cast<std::int64_t>(length->value(0)));
    return {std::move(*frames), valid};
}

} // namespace kestrune::UnifiedModelOutputs
