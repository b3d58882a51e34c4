/*
 * Runs a chain of models that turns token ids and a reference mel into audio samples. The text
 * encoder and BERT work per token, the reference encoder and the sampler give two style vectors
 * that are blended, and predicted durations stretch the token features to frames for the prosody
 * and decoder stages. Stages hand flat float vectors to one another, so channel counts are derived
 * from sizes and checked on the way, and a failed stage ends the run with an exception. The noise
 * source is local to a call, while the models come from the shared store.
 */
#include "StyleTTS2Synthesizer.h"

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2NoiseSource.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"
#include "StyleTTS2GlueOps.h"
#include "StyleTTS2MultiArray.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <string>

namespace kestrune {

namespace {

using ml::MLFeatureDictionary;
using ml::MLModel;
using ml::MLMultiArray;
using Floats = std::vector<float>;
using Shape = std::vector<std::int64_t>;

// The reference mel must have this many bands; it is also the third extent of the reference
// encoder's input.
constexpr std::int64_t referenceMelBands = 80;
// Channels of the decoder_pre output, used to check its size and again as the x_pre shape of the
// upsampling stage.
constexpr std::int64_t decoderPreChannels = 512;
// How many styleDim-sized blocks of noise go into noises_aux, besides the initial one.
constexpr std::int64_t auxNoiseBlocks = 4;

MLMultiArray floatInput(std::span<const float> values, const Shape& shape) {
    return StyleTTS2MultiArray::makeFloat32(values, shape);
}

MLMultiArray intInput(std::span<const std::int32_t> values, const Shape& shape) {
    return StyleTTS2MultiArray::makeInt32(values, shape);
}

ml::MLDictionaryFeatureProvider predictStage(const MLModel& model, MLFeatureDictionary inputs,
                                             const std::string& stage) {
    // Covers building the provider as well as the prediction, so both kinds of failure carry the
    // stage name. Input arrays are made by the caller before this point, so their shape errors
    // keep their own form.
    try {
        return model.prediction(ml::MLDictionaryFeatureProvider(std::move(inputs)));
    } catch (const std::exception& error) {
        throw StyleTTS2Error::inferenceFailed(stage, error.what());
    }
}

// The output names of the model, ascending.
std::vector<std::string> orderedOutputs(const MLModel& model) {
    std::vector<std::string> names;
    for (const ml::MLFeatureDescription& output : model.modelDescription().outputs) {
        names.push_back(output.name);
    }
    // Callers pick outputs by position, and sorting ties that position to the names alone, not to
    // the order in which the model lists them. Renaming a model output can therefore change which
    // value index 0 stands for.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a stage whose model has one output and returns that output.
Floats runSingle(const MLModel& model, MLFeatureDictionary inputs, const std::string& stage) {
    const ml::MLDictionaryFeatureProvider result = predictStage(model, std::move(inputs), stage);
    const std::vector<ml::MLFeatureDescription>& outputs = model.modelDescription().outputs;
    // The name is read from the model's description, so callers need not know what the single
    // output is called.
    const std::optional<MLMultiArray> output =
        outputs.empty() ? std::nullopt : result.multiArray(outputs.front().name);
    if (!output) {
        throw StyleTTS2Error::inferenceFailed(stage, "no output value");
    }
    return StyleTTS2MultiArray::extractFloats(*output);
}

// Runs a stage whose model has exactly `count` outputs and returns them by
// ascending name.
std::vector<MLMultiArray> runMultiple(const MLModel& model, MLFeatureDictionary inputs,
                                      const std::string& stage, std::size_t count) {
    const std::vector<std::string> names = orderedOutputs(model);
    // Checked before the prediction, so a model with other outputs fails without the cost of a
    // run, and callers may index the result up to count - 1.
    if (names.size() != count) {
        throw StyleTTS2Error::inferenceFailed(stage, "expected " + std::to_string(count) +
                                                         " outputs, got " +
                                                         std::to_string(names.size()));
    }
    const ml::MLDictionaryFeatureProvider result = predictStage(model, std::move(inputs), stage);
    std::vector<MLMultiArray> outputs;
    for (const std::string& name : names) {
        std::optional<MLMultiArray> output = result.multiArray(name);
        if (!output) {
            throw StyleTTS2Error::inferenceFailed(stage, "missing output value(s)");
        }
        outputs.push_back(std::move(*output));
    }
    return outputs;
}

// The channel count of a [channels, length] output; invalidTensorShape when
// its size is not a whole multiple of the length.
std::int64_t channelsAlong(const Floats& values, std::int64_t length, const std::string& stage) {
    const auto count = static_cast<std::int64_t>(values.size());
    // The length is tested first, because a remainder by 0 is undefined. 1536 values over a length
    // of 3 give 512 channels, while 1537 are refused.
    if (length <= 0 || count % length != 0) {
        throw StyleTTS2Error::invalidTensorShape(stage, "[C, " + std::to_string(length) + "]",
                                                 std::to_string(count) + " values");
    }
    return count / length;
}

void requireValueCount(const Floats& values, std::int64_t expected, const std::string& stage,
                       const std::string& expectedText) {
    // Only the total is compared, since flat values no longer carry their dimensions.
    if (static_cast<std::int64_t>(values.size()) != expected) {
        throw StyleTTS2Error::invalidTensorShape(stage, expectedText,
                                                 std::to_string(values.size()) + " values");
    }
}

// Makes the text_mask of the stages that take the n tokens without padding, so no position is
// marked differently from another.
Floats zeroValues(std::int64_t count) {
    return Floats(static_cast<std::size_t>(count), 0.0F);
}

} // namespace

// The store must not be null: synthesize dereferences it without a test.
StyleTTS2Synthesizer::StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store)
    : logger_("StyleTTS2Synthesizer"), store_(std::move(store)) {}

// The mel is band-major, 80 bands of referenceMelFrames values each. noiseSeed determines all the
// noise drawn here, and alpha and beta go unchanged to blendStyle.
std::vector<float> StyleTTS2Synthesizer::synthesize(std::span<const std::int32_t> tokenIds,
                                                    std::span<const float> referenceMel,
                                                    std::int64_t referenceMelFrames, float alpha,
                                                    float beta, std::uint64_t noiseSeed) const {
    using namespace StyleTTS2Constants;
    const auto n = static_cast<std::int64_t>(tokenIds.size());
    if (n == 0) {
        throw StyleTTS2Error::invalidTensorShape("tokens", "at least 1 token", "0");
    }
    // The length that BERT and the sampler's embedding are padded to. bertModel and samplerModel
    // are later asked for with the unpadded n, so the models they return have to accept this
    // length.
    const std::int64_t paddedT =
        n <= defaultBertTokens ? defaultBertTokens : StyleTTS2ModelStore::resolveBucket(n);
    // The upper bound is tested before bands and frames are multiplied, so the product in the last
    // comparison cannot overflow.
    if (referenceMelFrames < 0 ||
        referenceMelFrames > std::numeric_limits<std::int64_t>::max() / referenceMelBands ||
        static_cast<std::int64_t>(referenceMel.size()) != referenceMelBands * referenceMelFrames) {
        throw StyleTTS2Error::invalidTensorShape("ref_encoder",
                                                 "[80, " + std::to_string(referenceMelFrames) + "]",
                                                 std::to_string(referenceMel.size()) + " values");
    }

    // Text encoder.
    const Floats tEn = runSingle(
        store_->textEncoder(),
        {{"tokens", ml::MLFeatureValue(intInput(tokenIds, {1, n}))},
         {"input_lengths", ml::MLFeatureValue(intInput(
                               std::vector<std::int32_t>{static_cast<std::int32_t>(n)}, {1}))},
         {"text_mask", ml::MLFeatureValue(floatInput(zeroValues(n), {1, n}))}},
        "text_encoder");
    const std::int64_t teC = channelsAlong(tEn, n, "text_encoder");

    // BERT over the padded ids.
    std::vector<std::int32_t> paddedIds(static_cast<std::size_t>(paddedT), 0);
    // Positions past n keep id 0 and attention 0: 3 tokens padded to 5 get the mask 1, 1, 1, 0, 0.
    std::copy(tokenIds.begin(), tokenIds.end(), paddedIds.begin());
    std::vector<std::int32_t> attentionMask(static_cast<std::size_t>(paddedT), 0);
    std::fill_n(attentionMask.begin(), n, 1);
    const std::vector<MLMultiArray> bertOutputs =
        runMultiple(store_->bertModel(n),
                    {{"tokens", ml::MLFeatureValue(intInput(paddedIds, {1, paddedT}))},
                     {"attention_mask", ml::MLFeatureValue(intInput(attentionMask, {1, paddedT}))}},
                    "bert", 2);
    // In name order the first output is the embedding that conditions the sampler, the second the
    // channel-first features for the duration predictor.
    const Floats bertDur = StyleTTS2MultiArray::extractFloats(bertOutputs[0]);
    const Shape dEnShape = StyleTTS2MultiArray::shape(bertOutputs[1]);
    // The crop below steps through the values by paddedT, so the last extent has to be exactly
    // that.
    if (dEnShape.size() != 3 || dEnShape[2] != paddedT) {
        throw StyleTTS2Error::invalidTensorShape(
            "bert.d_en", "[1, C, " + std::to_string(paddedT) + "]", ShapeText::bracketed(dEnShape));
    }
    const std::int64_t dC = dEnShape[1];
    const Floats dEnFull = StyleTTS2MultiArray::extractFloats(bertOutputs[1]);
    // Keeps the first n positions of each channel and packs the channels anew, because the
    // duration predictor takes unpadded tokens. With paddedT 5 and n 3, channel 1 moves from
    // offset 5 to offset 3.
    Floats dEn(static_cast<std::size_t>(dC * n));
    for (std::int64_t channel = 0; channel < dC; ++channel) {
        std::copy_n(dEnFull.begin() + channel * paddedT, n, dEn.begin() + channel * n);
    }

    // Reference style.
    const Floats refS =
        runSingle(store_->refEncoder(),
                  {{"mel", ml::MLFeatureValue(floatInput(
                               referenceMel, {1, 1, referenceMelBands, referenceMelFrames}))}},
                  "ref_encoder");
    // Both the sampler's features input and blendStyle need exactly styleDim values.
    requireValueCount(refS, styleDim, "ref_encoder", "256 values");

    // Predicted style.
    const std::int64_t bdC = channelsAlong(bertDur, paddedT, "bert");
    StyleTTS2NoiseSource noise(noiseSeed);
    // The order of the two draws is part of the result: the initial noise takes the first styleDim
    // values of the sequence and the auxiliary blocks take the next ones. Swapping them would
    // change the sampler's input for a given seed.
    const Floats noiseInit = noise.nextGaussianArray(styleDim);
    const Floats noisesAux = noise.nextGaussianArray(auxNoiseBlocks * styleDim);
    const Floats sPred =
        runSingle(store_->samplerModel(n),
                  {{"noise_init", ml::MLFeatureValue(floatInput(noiseInit, {1, 1, styleDim}))},
                   {"noises_aux",
                    ml::MLFeatureValue(floatInput(noisesAux, {auxNoiseBlocks, 1, 1, styleDim}))},
                   {"embedding", ml::MLFeatureValue(floatInput(bertDur, {1, paddedT, bdC}))},
                   {"features", ml::MLFeatureValue(floatInput(refS, {1, styleDim}))}},
                  "fused_diffusion_sampler");
    requireValueCount(sPred, styleDim, "fused_diffusion_sampler", "256 values");
    const StyleTTS2GlueOps::BlendedStyle style =
        StyleTTS2GlueOps::blendStyle(sPred, refS, alpha, beta);

    // Durations and alignment.
    const std::vector<MLMultiArray> durationOutputs =
        runMultiple(store_->durationPredictor(),
                    {{"d_en", ml::MLFeatureValue(floatInput(dEn, {1, dC, n}))},
                     {"s", ml::MLFeatureValue(floatInput(style.s128, {1, refSplit}))},
                     {"text_mask", ml::MLFeatureValue(floatInput(zeroValues(n), {1, n}))}},
                    "duration_predictor", 2);
    const Floats d = StyleTTS2MultiArray::extractFloats(durationOutputs[0]);
    const std::vector<std::int64_t> durations =
        StyleTTS2GlueOps::roundDurations(durationOutputs[1]);
    // The alignment gets one row per duration and is multiplied by features of n tokens, so any
    // other count would not fit.
    if (static_cast<std::int64_t>(durations.size()) != n) {
        throw StyleTTS2Error::invalidTensorShape(
            "duration_logits", "[1, " + std::to_string(n) + ", C]",
            ShapeText::bracketed(StyleTTS2MultiArray::shape(durationOutputs[1])));
    }
    const StyleTTS2GlueOps::Alignment alignment = StyleTTS2GlueOps::buildAlignmentMatrix(durations);
    // Each duration is at least 1, so there are at least n frames and the shift below finds a
    // frame in every channel.
    const std::int64_t frames = alignment.totalFrames;
    logger_.info("StyleTTS2 alignment: " + std::to_string(n) + " tokens \u2192 " +
                 std::to_string(frames) + " frames");

    // Aligned prosody and text features, shifted by one frame.
    const std::int64_t dCh = channelsAlong(d, n, "duration_predictor");
    // d is laid out token by token as [n, dCh] and has to be transposed to put channels first,
    // whereas tEn is used as [teC, n] directly. Both products use the same alignment, so en and
    // asr agree frame by frame.
    Floats en = StyleTTS2GlueOps::matmulAligned(StyleTTS2GlueOps::transposeLast2D(d, n, dCh), dCh,
                                                n, alignment.matrix, frames);
    Floats asr = StyleTTS2GlueOps::matmulAligned(tEn, teC, n, alignment.matrix, frames);
    // Both tensors are shifted together; moving only one would put prosody and text features a
    // frame apart.
    if (applyHifiganAsrShift) {
        en = StyleTTS2GlueOps::hifiganShift(en, dCh, frames);
        asr = StyleTTS2GlueOps::hifiganShift(asr, teC, frames);
    }

    // F0, noise and harmonic source.
    const std::vector<MLMultiArray> prosody =
        runMultiple(store_->fusedF0nHarSource(),
                    {{"en", ml::MLFeatureValue(floatInput(en, {1, dCh, frames}))},
                     {"s", ml::MLFeatureValue(floatInput(style.s128, {1, refSplit}))}},
                    "fused_f0n_har_source", 3);
    // Sorted names decide the order here too: F0, then the values passed on as n_pred, then the
    // harmonic source. The input shapes below take the lengths of all three from their sizes.
    const Floats f0 = StyleTTS2MultiArray::extractFloats(prosody[0]);
    const Floats nPred = StyleTTS2MultiArray::extractFloats(prosody[1]);
    const Floats har = StyleTTS2MultiArray::extractFloats(prosody[2]);

    // Decoder.
    const Floats xPre = runSingle(
        store_->decoderPre(),
        {{"asr", ml::MLFeatureValue(floatInput(asr, {1, teC, frames}))},
         {"f0_pred", ml::MLFeatureValue(floatInput(f0, {1, static_cast<std::int64_t>(f0.size())}))},
         {"n_pred",
          ml::MLFeatureValue(floatInput(nPred, {1, static_cast<std::int64_t>(nPred.size())}))},
         {"ref", ml::MLFeatureValue(floatInput(style.ref128, {1, refSplit}))}},
        "decoder_pre");
    // The decoder works at two steps per alignment frame, so 100 frames need 512 × 200 = 102400
    // values. The next stage's x_pre shape relies on this.
    requireValueCount(xPre, decoderPreChannels * 2 * frames, "decoder_pre",
                      "[1, 512, " + std::to_string(2 * frames) + "]");
    Floats audio = runSingle(
        store_->decoderUpsample(),
        {{"x_pre", ml::MLFeatureValue(floatInput(xPre, {1, decoderPreChannels, 2 * frames}))},
         {"ref", ml::MLFeatureValue(floatInput(style.ref128, {1, refSplit}))},
         {"har_source",
          ml::MLFeatureValue(floatInput(har, {1, 1, static_cast<std::int64_t>(har.size())}))}},
        "decoder_upsample");

    // Cuts the last tailTrimSamples samples. Audio no longer than that becomes empty, and the
    // comparison keeps the unsigned subtraction from wrapping to a huge size.
    const auto trim = static_cast<std::size_t>(tailTrimSamples);
    audio.resize(audio.size() > trim ? audio.size() - trim : 0);
    return audio;
}

} // namespace kestrune
