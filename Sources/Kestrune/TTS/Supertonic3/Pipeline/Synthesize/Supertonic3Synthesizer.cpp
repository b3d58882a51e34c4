/*
 * Turns one text into audio samples by running four models in sequence. infer encodes the text,
 * predicts durations, encodes the text for the estimator, refines random noise over totalSteps
 * passes of the vector estimator and hands the result to the vocoder. The durations, adjusted for
 * speed, fix the latent length, and that length in turn selects the estimator and its padding. The
 * helpers build and reshape tensors, while predict runs each model and reports a failure under the
 * name of its stage.
 */
#include "Supertonic3Synthesizer.h"

#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/TTS/Supertonic3/Assets/Supertonic3ModelStore.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"
#include "Supertonic3LatentSampler.h"
#include "Supertonic3MultiArray.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

namespace kestrune {

namespace {

using ml::MLFeatureValue;
using ml::MLMultiArray;
using Extents = std::vector<std::int64_t>;

// Lower bound for the divisor, so a speed of 0 or less cannot give an infinite or negative
// duration.
constexpr float minimumSpeakingRate = 0.05F;
constexpr float minimumChunkDuration = 0.05F;

std::string bracketedShape(const Extents& shape) {
    return ShapeText::bracketed(shape);
}

// The synthesizerTensor helpers with their failures told as the synthesizer's.
template <typename Value, typename Make>
MLMultiArray synthesizerTensor(const std::vector<Value>& values, const Extents& shape, Make make) {
    try {
        return make(values, shape);
    } catch (const std::exception& error) {
        // The cause is folded into the text, so the message carries the shape, the number of
        // values and the original reason. Any standard exception ends here, a failed allocation
        // included.
        throw Supertonic3Error::invalidTensorShape("tensor", bracketedShape(shape),
                                                   "len=" + std::to_string(values.size()) + " (" +
                                                       error.what() + ")");
    }
}

MLMultiArray floatTensor(const std::vector<float>& values, const Extents& shape) {
    return synthesizerTensor(values, shape, Supertonic3MultiArray::makeFloat32);
}

MLMultiArray intTensor(const std::vector<std::int32_t>& values, const Extents& shape) {
    return synthesizerTensor(values, shape, Supertonic3MultiArray::makeInt32);
}

// [1] followed by the style's dims without their first entry.
Extents styleTensorShape(const std::vector<int>& dims) {
    Extents shape{1};
    // With an empty list, begin() + 1 would point past the end. Dims {4, 8, 16} give {1, 8, 16},
    // so the style must then bring exactly 128 values; an empty or single-entry list gives {1}.
    if (dims.size() > 1) {
        shape.insert(shape.end(), dims.begin() + 1, dims.end());
    }
    return shape;
}

// Ids are 64-bit in the table but go to the models as 32-bit. Values out of range stop at the
// nearest limit instead of wrapping: 3000000000 becomes 2147483647, while -1 stays as it is.
std::vector<std::int32_t> clampedIds(const std::vector<std::int64_t>& ids) {
    std::vector<std::int32_t> clamped;
    clamped.reserve(ids.size());
    for (const std::int64_t id : ids) {
        clamped.push_back(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(id, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max())));
    }
    return clamped;
}

// Turns an absent output into an error that names both the stage and the output, so callers can
// use the result without a check.
MLMultiArray requiredArrayOutput(const ml::MLDictionaryFeatureProvider& outputs,
                                 const std::string& stage, const std::string& name) {
    std::optional<MLMultiArray> array = outputs.multiArray(name);
    if (!array) {
        throw Supertonic3Error::inferenceFailed(stage, "missing '" + name + "' output");
    }
    return *array;
}

// The array as a dense float32 array of `shape`, the array itself when it
// already is one.
MLMultiArray reshapedLatent(const MLMultiArray& array, const Extents& shape) {
    std::int64_t expected = 1;
    for (const std::int64_t extent : shape) {
        expected *= extent;
    }
    // Only the element count has to agree here. A differently arranged array with the same number
    // of elements is accepted and rebuilt below in row-major order.
    if (array.count() != expected) {
        throw Supertonic3Error::invalidTensorShape("vector_estimator", bracketedShape(shape),
                                                   "count=" + std::to_string(array.count()));
    }
    if (array.shape() == shape && array.dataType() == ml::MLMultiArrayDataType::float32) {
        return array;
    }
    return Supertonic3MultiArray::makeFloat32(Supertonic3MultiArray::extractFloats(array), shape);
}

// Each [channels][from] row cut or zero-padded to `to` frames.
std::vector<float> resizedFrames(const std::vector<float>& values, std::int64_t channels,
                                 std::int64_t from, std::int64_t to) {
    // With 2 channels, going from 3 to 5 frames turns a b c d e f into a b c 0 0 d e f 0 0. Each
    // row has to be moved separately, since appending zeros at the end would shift every channel
    // after the first. values must hold channels x from entries.
    std::vector<float> resized(static_cast<std::size_t>(channels * to), 0.0F);
    const std::int64_t kept = std::min(from, to);
    for (std::int64_t channel = 0; channel < channels; ++channel) {
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(channel * from),
                    static_cast<std::ptrdiff_t>(kept),
                    resized.begin() + static_cast<std::ptrdiff_t>(channel * to));
    }
    return resized;
}

// A step number as a tensor of shape [1], which is the form in which the estimator receives both
// the current step and the total.
MLMultiArray stepTensor(float value) {
    return Supertonic3MultiArray::makeFloat32({value}, {1});
}

} // namespace

// store must not be null, because infer calls through it without a check.
Supertonic3Synthesizer::Supertonic3Synthesizer(AppLogger logger,
                                               std::shared_ptr<Supertonic3ModelStore> store,
                                               Supertonic3UnicodeProcessor processor)
    : logger_(std::move(logger)), store_(std::move(store)), processor_(std::move(processor)) {}

ml::MLDictionaryFeatureProvider
Supertonic3Synthesizer::predict(const std::string& stage, const ml::MLModel& model,
                                ml::MLFeatureDictionary inputs) const {
    // Named and kept outside the try block so that the inputs stay alive for the whole prediction.
    const ml::MLDictionaryFeatureProvider provider(std::move(inputs));
    try {
        return model.prediction(provider);
    } catch (const std::exception& error) {
        throw Supertonic3Error::inferenceFailed(stage, error.what());
    }
}

Supertonic3Synthesizer::Result Supertonic3Synthesizer::infer(const std::string& text,
                                                             const std::string& language,
                                                             const Supertonic3VoiceStyle& style,
                                                             int totalSteps, float speed) const {
    // Refused before any model runs. Zero is allowed: the loop below is then skipped and the
    // vocoder receives the plain noise.
    if (totalSteps < 0) {
        throw Supertonic3Error::inferenceFailed(
            "vector_estimator", "total steps " + std::to_string(totalSteps) + " is negative");
    }
    const Supertonic3UnicodeProcessor::Encoded encoded = processor_.encode({text}, {language});
    // Guards the front() calls that follow, which are undefined on empty vectors.
    if (encoded.ids.empty() || encoded.mask.empty() || encoded.mask.front().empty()) {
        throw Supertonic3Error::emptyText();
    }
    // ids and mask refer into encoded, which therefore has to stay in scope while they are used.
    const std::vector<std::int64_t>& ids = encoded.ids.front();
    const std::vector<float>& mask = encoded.mask.front().front();
    const auto idCount = static_cast<std::int64_t>(ids.size());
    const MLFeatureValue textIds(intTensor(clampedIds(ids), {1, idCount}));
    const MLFeatureValue textMask(
        floatTensor(mask, {1, 1, static_cast<std::int64_t>(mask.size())}));
    // The two style tensors go to different models: style_dp to the duration predictor, style_ttl
    // to the text encoder and to every estimator step.
    const MLFeatureValue styleTtl(floatTensor(style.ttlValues, styleTensorShape(style.ttlDims)));
    const MLFeatureValue styleDp(floatTensor(style.dpValues, styleTensorShape(style.dpDims)));

    const ml::MLDictionaryFeatureProvider durationOutputs =
        predict("duration_predictor", store_->durationPredictor(),
                {{"text_ids", textIds}, {"text_mask", textMask}, {"style_dp", styleDp}});
    std::vector<float> durations = Supertonic3MultiArray::extractFloats(
        requiredArrayOutput(durationOutputs, "duration_predictor", "duration"));
    // fmax returns the other argument when one is NaN, so a speed that is not a number becomes
    // 0.05 as well.
    const float effectiveSpeed = std::fmax(speed, minimumSpeakingRate);
    for (float& duration : durations) {
        // Dividing makes faster speech shorter: 2 seconds at speed 0.5 become 4, and at speed 0
        // they become 40. A NaN prediction turns into the minimum here, so the check that follows
        // catches positive infinity.
        duration = std::fmax(duration / effectiveSpeed, minimumChunkDuration);
        if (!std::isfinite(duration)) {
            throw Supertonic3Error::inferenceFailed("duration_predictor",
                                                    "predicted duration is not finite");
        }
    }

    const ml::MLDictionaryFeatureProvider encoderOutputs =
        predict("text_encoder", store_->textEncoder(),
                {{"text_ids", textIds}, {"text_mask", textMask}, {"style_ttl", styleTtl}});
    const MLFeatureValue textEmb(requiredArrayOutput(encoderOutputs, "text_encoder", "text_emb"));

    const Supertonic3Config config = store_->config();
    std::int64_t latentLength = 0;
    try {
        // Computed before sampling because the choice of estimator depends on it. The sampler
        // later gets the same durations and geometry, so it arrives at the same length.
        latentLength = Supertonic3LatentSampler::latentLength(durations, config.ae.sampleRate,
                                                              config.ae.baseChunkSize,
                                                              config.ttl.chunkCompressFactor);
    } catch (const std::invalid_argument& error) {
        throw Supertonic3Error::inferenceFailed("duration_predictor", error.what());
    }
    const Supertonic3ModelStore::VectorEstimatorChoice estimator =
        store_->vectorEstimator(latentLength);

    Supertonic3LatentSampler::Sample sample;
    // A duration refused above is blamed on the duration predictor. What fails from here on, such
    // as a latent that is too large, is reported for the vector estimator.
    try {
        sample = Supertonic3LatentSampler::sampleNoisyLatent(
            durations, config.ae.sampleRate, config.ae.baseChunkSize,
            config.ttl.chunkCompressFactor, config.ttl.latentDim);
    } catch (const std::invalid_argument& error) {
        throw Supertonic3Error::inferenceFailed("vector_estimator", error.what());
    } catch (const std::length_error& error) {
        throw Supertonic3Error::inferenceFailed("vector_estimator", error.what());
    } catch (const std::bad_alloc&) {
        throw Supertonic3Error::inferenceFailed("vector_estimator",
                                                "the latent does not fit in memory");
    }
    const auto [batch, channels, length] = sample.dims;
    // The larger value wins, so an estimator with a smaller padded length never cuts frames off. A
    // length of 37 with a padded length of 64 gives 64; with 0 it stays 37.
    const std::int64_t padded = std::max(estimator.paddedLength, length);
    std::vector<float> noise = std::move(sample.noisyLatent);
    std::vector<float> latentMask = std::move(sample.latentMask);
    // Noise and mask are widened together, and the added frames hold 0 in both, so the mask marks
    // them as lying outside the utterance. Batch and channels are merged into one row count, since
    // each row is padded alike.
    if (padded > length) {
        noise = resizedFrames(noise, batch * channels, length, padded);
        latentMask = resizedFrames(latentMask, batch, length, padded);
    }
    const Extents latentShape{batch, channels, padded};
    MLMultiArray latent = floatTensor(noise, latentShape);
    const MLFeatureValue paddedMask(floatTensor(latentMask, {batch, 1, padded}));
    const MLFeatureValue totalStep(stepTensor(static_cast<float>(totalSteps)));
    // The output of one step is the noisy input of the next, while the other tensors except the
    // step number stay the same. With 5 steps current_step runs from 0 to 4.
    for (int step = 0; step < totalSteps; ++step) {
        const ml::MLDictionaryFeatureProvider outputs =
            predict("vector_estimator", estimator.model,
                    {{"noisy_latent", MLFeatureValue(latent)},
                     {"text_emb", textEmb},
                     {"style_ttl", styleTtl},
                     {"latent_mask", paddedMask},
                     {"text_mask", textMask},
                     {"current_step", MLFeatureValue(stepTensor(static_cast<float>(step)))},
                     {"total_step", totalStep}});
        // Brought back to the same shape and to float32 at each pass, so the next step and the
        // trimming below can rely on the layout.
        latent = reshapedLatent(requiredArrayOutput(outputs, "vector_estimator", "denoised_latent"),
                                latentShape);
    }
    // Undoes the padding, so the vocoder does not turn the added frames into sound.
    if (padded > length) {
        latent = floatTensor(resizedFrames(Supertonic3MultiArray::extractFloats(latent),
                                           batch * channels, padded, length),
                             {batch, channels, length});
    }

    const ml::MLDictionaryFeatureProvider vocoderOutputs =
        predict("vocoder", store_->vocoder(), {{"latent", MLFeatureValue(latent)}});
    std::vector<float> wav =
        Supertonic3MultiArray::extractFloats(requiredArrayOutput(vocoderOutputs, "vocoder", "wav"));

    const float duration = durations.empty() ? 0.0F : durations.front();
    // Frames are rounded up to whole chunks, so the audio may run longer than the duration; this
    // is the exact sample count, truncated. The cast stays in range because latentLength has
    // already refused durations whose product with the sample rate is too large.
    const auto wanted =
        static_cast<std::int64_t>(duration * static_cast<float>(config.ae.sampleRate));
    // The smaller count makes sure the resize shortens the audio and never appends silence.
    const std::int64_t kept = std::min(static_cast<std::int64_t>(wav.size()), wanted);
    // When the count is 0 the audio is returned uncut.
    if (kept >= 1) {
        wav.resize(static_cast<std::size_t>(kept));
    }
    // The duration returned is the one after speed and minimum were applied, not one measured from
    // the samples.
    return {std::move(wav), duration};
}

} // namespace kestrune
