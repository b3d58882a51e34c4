/*
 * Turns a span of samples into CTC log-probability rows by chaining two models. run copies the
 * samples into a fixed-size array, feeds it to the mel model, hands the mel features and their
 * length to the encoder, and converts the chosen CTC head output into one row per frame. The
 * clipped sample count travels beside the padded array, because it decides at the end how many
 * rows are kept and how long each lasts. Settings come from the spotter, which is held by
 * reference, and no state is kept between calls.
 */
#include "CtcLogProbPass.h"

#include "CtcKeywordSpotter.h"
#include "CtcLogSoftmax.h"
#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/ML/Memory/MultiArrayCopy.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Text/FloatText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrune {

namespace {

// The caller supplies `holder` so that the feature value behind the returned pointer outlives this
// call; the pointer must not be used after the holder is gone or reassigned. Null means the output
// is absent or holds no array.
const ml::MLMultiArray* multiArrayOutput(const ml::MLFeatureProvider& outputs,
                                         std::string_view name,
                                         std::optional<ml::MLFeatureValue>& holder) {
    holder = outputs.featureValue(name);
    return holder ? holder->multiArrayValue() : nullptr;
}

std::string shapeText(const std::vector<std::int64_t>& shape) {
    return ShapeText::bracketed(shape);
}

} // namespace

CtcLogProbResult CtcLogProbPass::run(std::span<const float> samples) const {
    const AudioInput audio = prepareAudioArray(samples);
    if (spotter_.debugMode) {
        logAudioInput(samples, audio.length);
    }
    const ml::MLDictionaryFeatureProvider audioFeatures =
        makeAudioFeatureProvider(audio.array, audio.length);
    const ml::MLDictionaryFeatureProvider melOutputs =
        spotter_.models.melSpectrogram.prediction(audioFeatures);

    std::optional<ml::MLFeatureValue> melHolder;
    const ml::MLMultiArray* mel =
        multiArrayOutput(melOutputs, "melspectrogram_features", melHolder);
    if (mel == nullptr) {
        throw ASRError::processingFailed(
            "Missing melspectrogram_features from CTC MelSpectrogram model");
    }
    std::optional<std::int64_t> melLength;
    std::optional<ml::MLFeatureValue> lengthHolder;
    // The model's own mel_length is preferred, and the count check guards the read of element 0.
    // Without it the last axis of the features stands in. A shape with no axes leaves the length
    // empty, which makeEncoderInput rejects.
    if (const ml::MLMultiArray* length = multiArrayOutput(melOutputs, "mel_length", lengthHolder);
        length != nullptr && length->count() > 0) {
        melLength = static_cast<std::int64_t>(length->value(0));
    } else if (!mel->shape().empty()) {
        melLength = mel->shape().back();
    }
    // For rank 4 the axis at index 2 overrides both earlier choices, even a reported mel_length: a
    // shape of [1, 1, 1500, 80] gives 1500, where the last axis would give 80.
    if (mel->shape().size() == 4) {
        melLength = mel->shape()[2];
    }
    if (spotter_.debugMode) {
        spotter_.logger.debug("  Mel shape: " + shapeText(mel->shape()) + ", mel_length: " +
                              (melLength ? std::to_string(*melLength) : std::string("none")));
    }

    const ml::MLDictionaryFeatureProvider encoderInput = makeEncoderInput(*mel, melLength);
    const ml::MLDictionaryFeatureProvider encoderOutputs =
        spotter_.models.encoder.prediction(encoderInput);

    std::optional<ml::MLFeatureValue> rawHolder;
    std::optional<ml::MLFeatureValue> softmaxHolder;
    const ml::MLMultiArray* raw =
        multiArrayOutput(encoderOutputs, "ctc_head_raw_output", rawHolder);
    const ml::MLMultiArray* softmax =
        multiArrayOutput(encoderOutputs, "ctc_head_output", softmaxHolder);
    // The raw output wins when the encoder offers both; whichever is chosen goes through the same
    // makeLogProbs call.
    const ml::MLMultiArray* output = raw != nullptr ? raw : softmax;
    if (output == nullptr) {
        throw ASRError::processingFailed("Missing CTC head output from encoder model (expected "
                                         "ctc_head_raw_output or ctc_head_output)");
    }
    if (spotter_.debugMode) {
        spotter_.logger.debug(std::string("  Encoder outputs: ctc_head_raw_output=") +
                              (raw != nullptr ? "yes" : "no") + ", ctc_head_output=" +
                              (softmax != nullptr ? "yes" : "no") + "; using " +
                              (raw != nullptr ? "ctc_head_raw_output (raw logits)"
                                              : "ctc_head_output (post-softmax)"));
    }

    std::vector<std::vector<float>> frames =
        makeLogProbs(*output, spotter_.temperature, spotter_.blankBias, spotter_.blankId);
    // The count before trimming serves only the debug line; result.totalFrames is the number of
    // rows kept.
    const std::size_t totalFrames = frames.size();
    frames = trimLogProbs(std::move(frames), audio.length);

    CtcLogProbResult result;
    result.totalFrames = static_cast<std::int64_t>(frames.size());
    result.audioSamplesUsed = audio.length;
    // Spreads the samples used evenly over the rows kept, so rows times duration equals the length
    // of the audio. For 250 samples, 3 rows and a rate of 16000 this is 250 / 3 / 16000, about
    // 0.0052 seconds. The zero check avoids dividing by an empty result.
    result.frameDuration =
        result.totalFrames == 0
            ? 0.0
            : (static_cast<double>(audio.length) / static_cast<double>(result.totalFrames)) /
                  static_cast<double>(spotter_.sampleRate);
    if (spotter_.debugMode) {
        const std::size_t vocabularySize = frames.empty() ? 0 : frames.front().size();
        spotter_.logger.debug("  CTC frames kept: " + std::to_string(frames.size()) + "/" +
                              std::to_string(totalFrames) +
                              ", vocabulary size: " + std::to_string(vocabularySize));
    }
    // Moved last, because the debug line above still reads the rows.
    result.logProbs = std::move(frames);
    return result;
}

CtcLogProbPass::AudioInput CtcLogProbPass::prepareAudioArray(std::span<const float> samples) const {
    const std::int64_t passSize = spotter_.maxModelSamples;
    // Samples beyond the pass size are dropped here, so `length` is a valid bound for both the
    // array and the span in everything that follows.
    const std::int64_t length =
        std::min<std::int64_t>(passSize, static_cast<std::int64_t>(samples.size()));
    const ml::MLFeatureDescription* declared =
        spotter_.models.melSpectrogram.modelDescription().input("audio");
    // The array follows the rank and element type the model declares for "audio". With no such
    // declaration it falls back to one axis and 32-bit floats.
    const bool rankTwo = declared != nullptr && declared->shape.size() == 2;
    const bool halfPrecision =
        declared != nullptr && declared->dataType == ml::MLMultiArrayDataType::float16;
    std::vector<std::int64_t> shape =
        rankTwo ? std::vector<std::int64_t>{1, passSize} : std::vector<std::int64_t>{passSize};
    ml::MLMultiArray array(std::move(shape), halfPrecision ? ml::MLMultiArrayDataType::float16
                                                           : ml::MLMultiArrayDataType::float32);
    // Half-precision input needs its own buffer of converted bit patterns. In both branches only
    // the first `length` elements are written; the rest keep the array's initial contents, on
    // which the zero padding depends.
    if (halfPrecision) {
        std::vector<std::uint16_t> bits(static_cast<std::size_t>(length));
        std::transform(samples.begin(), samples.begin() + length, bits.begin(),
                       [](float sample) { return ml::float16Bits(sample); });
        ml::copyContiguousInto(array, 0, bits.data(), length);
    } else {
        ml::copyContiguousInto(array, 0, samples.data(), length);
    }
    return {std::move(array), length};
}

ml::MLDictionaryFeatureProvider
CtcLogProbPass::makeAudioFeatureProvider(const ml::MLMultiArray& array, std::int64_t length) {
    ml::MLMultiArray audioLength({1}, ml::MLMultiArrayDataType::int32);
    // Carries the unpadded count, since the array's shape shows only the pass size.
    audioLength.setValue(0, static_cast<double>(length));
    ml::MLFeatureDictionary features;
    features.emplace("audio", ml::MLFeatureValue(array));
    features.emplace("audio_length", ml::MLFeatureValue(std::move(audioLength)));
    return ml::MLDictionaryFeatureProvider(std::move(features));
}

ml::MLDictionaryFeatureProvider
CtcLogProbPass::makeEncoderInput(const ml::MLMultiArray& melFeatures,
                                 std::optional<std::int64_t> melLength) const {
    if (!melLength) {
        if (melFeatures.shape().empty()) {
            throw ASRError::processingFailed("Invalid mel_length for CTC encoder input");
        }
        melLength = melFeatures.shape().back();
    }
    // Stops a zero or negative length before the encoder runs.
    if (*melLength < 1) {
        throw ASRError::processingFailed("Invalid mel_length for CTC encoder input");
    }
    ml::MLMultiArray lengthArray({1}, ml::MLMultiArrayDataType::int32);
    lengthArray.setValue(0, static_cast<double>(*melLength));
    ml::MLFeatureDictionary features;
    features.emplace("melspectrogram_features", ml::MLFeatureValue(melFeatures));
    features.emplace("mel_length", ml::MLFeatureValue(std::move(lengthArray)));
    // Only a failed allocation is tolerated here; other exceptions still leave the method.
    try {
        ml::MLMultiArray one({1, 1, 1, 1}, ml::MLMultiArrayDataType::float16);
        one.setValue(0, 1.0);
        features.emplace("input_1", ml::MLFeatureValue(std::move(one)));
    } catch (const std::bad_alloc&) {
        // The encoders that take this input run without it as well.
    }
    return ml::MLDictionaryFeatureProvider(std::move(features));
}

std::vector<std::vector<float>> CtcLogProbPass::makeLogProbs(const ml::MLMultiArray& output,
                                                             float temperature, float blankBias,
                                                             std::int64_t blankId) {
    const std::vector<std::int64_t>& shape = output.shape();
    std::int64_t frameCount = 0;
    std::int64_t vocabularySize = 0;
    // Linear-index steps between frames and between vocabulary entries.
    std::int64_t frameStep = 0;
    std::int64_t entryStep = 0;
    // Both layouts reduce to one formula, t * frameStep + v * entryStep. Take 2 frames and 3
    // entries, and read frame 1, entry 2: shape [1, 2, 3] gives 1 * 3 + 2 * 1 = 5, and shape [1,
    // 3, 1, 2] gives 1 * 1 + 2 * 2 = 5. Only the first item of the leading axis is read.
    if (shape.size() == 3) {
        frameCount = shape[1];
        vocabularySize = shape[2];
        frameStep = vocabularySize;
        entryStep = 1;
    } else if (shape.size() == 4) {
        vocabularySize = shape[1];
        frameCount = shape[3];
        frameStep = 1;
        entryStep = frameCount * shape[2];
    } else {
        throw ASRError::processingFailed("Unexpected CTC output rank: " + shapeText(shape));
    }
    std::vector<std::vector<float>> frames;
    // An output without frames, entries or a leading item yields no rows rather than an error; run
    // then reports a frame duration of 0.
    if (frameCount < 1 || vocabularySize < 1 || shape[0] < 1) {
        return frames;
    }
    frames.reserve(static_cast<std::size_t>(frameCount));
    std::vector<float> logits(static_cast<std::size_t>(vocabularySize));
    for (std::int64_t t = 0; t < frameCount; ++t) {
        for (std::int64_t v = 0; v < vocabularySize; ++v) {
            logits[static_cast<std::size_t>(v)] =
                static_cast<float>(output.value(t * frameStep + v * entryStep));
        }
        // logSoftmax works on its own copy, so `logits` can be refilled for the next frame. The
        // bias must come after it: applied earlier, the normalisation would spread its effect over
        // the other entries.
        std::vector<float> row = CtcLogSoftmax::logSoftmax(logits, temperature);
        CtcLogSoftmax::applyBlankBias(row, blankId, blankBias);
        frames.push_back(std::move(row));
    }
    return frames;
}

std::vector<std::vector<float>> CtcLogProbPass::trimLogProbs(std::vector<std::vector<float>> frames,
                                                             std::int64_t audioSampleCount) const {
    const auto frameCount = static_cast<std::int64_t>(frames.size());
    const std::int64_t passSize = spotter_.maxModelSamples;
    // Audio that fills the pass has no padding to cut.
    if (frameCount == 0 || audioSampleCount >= passSize) {
        return frames;
    }
    // Assumes the frames divide the whole padded pass evenly. With a pass of 1000 samples and 10
    // frames, each covers 100 samples, so 250 samples need ceil(2.5) = 3 frames; rounding up keeps
    // the frame that is only partly audio.
    const double samplesPerFrame = static_cast<double>(passSize) / static_cast<double>(frameCount);
    const auto validFrames = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(audioSampleCount) / samplesPerFrame));
    // At least one row survives, even for empty audio, where validFrames is 0.
    const std::int64_t kept = std::max<std::int64_t>(1, std::min(frameCount, validFrames));
    if (spotter_.debugMode) {
        spotter_.logger.debug(
            "[DEBUG] Trimming CTC frames: total=" + std::to_string(frameCount) +
            ", samples=" + std::to_string(audioSampleCount) + "/" + std::to_string(passSize) +
            ", samplesPerFrame=" + FloatText::fixed(samplesPerFrame, 2) +
            ", validFrames=" + std::to_string(validFrames) + ", kept=" + std::to_string(kept));
    }
    frames.resize(static_cast<std::size_t>(kept));
    return frames;
}

// Expects `length` already clipped to the span, as prepareAudioArray returns it.
void CtcLogProbPass::logAudioInput(std::span<const float> samples, std::int64_t length) const {
    float absMax = 0.0f;
    double sum = 0.0;
    for (std::int64_t i = 0; i < length; ++i) {
        absMax = std::max(absMax, std::abs(samples[static_cast<std::size_t>(i)]));
        sum += samples[static_cast<std::size_t>(i)];
    }
    const double mean = length > 0 ? sum / static_cast<double>(length) : 0.0;
    spotter_.logger.debug("  Audio input: count=" + std::to_string(length) + "/" +
                          std::to_string(spotter_.maxModelSamples) + ", abs_max=" +
                          FloatText::fixed(absMax, 4) + ", mean=" + FloatText::fixed(mean, 6));
    std::string middle = "  Samples from " + std::to_string(length / 2) + ":";
    // Prints up to five samples from the midpoint on: indices 5 to 9 for a length of 10, indices 1
    // and 2 for a length of 3, none for empty audio.
    for (std::int64_t i = length / 2; i < std::min(length, length / 2 + 5); ++i) {
        middle += " " + FloatText::fixed(samples[static_cast<std::size_t>(i)], 6);
    }
    spotter_.logger.debug(middle);
}

} // namespace kestrune
